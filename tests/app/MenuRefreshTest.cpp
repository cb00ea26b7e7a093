// The menus brought up to date before they open, the commands they carry, and the colour panel.

#include "CommandTestSupport.h"

#include "app/ListCommands.h"
#include "app/MainInterface.h"
#include "app/MenuAreas.h"
#include "app/TodoPreferencesWindowHost.h"
#include "panels/ColorNames.h"
#include "panels/ColorSelectMenuItemView.h"

#include <QColorDialog>
#include <QWidgetAction>

namespace {

using namespace commandtest;

class MenuRefreshTest : public MenuTest
{
protected:
    const MainMenus &m() const { return mainInterface->menus(); }
    // Emitting the signal directly runs whatever is connected to it, as a real opening would, but
    // does not enter a popup loop. Nothing emits aboutToHide afterwards; a test that depends on
    // closing has to emit that itself.
    static void open(QMenu *menu)
    {
        emit menu->aboutToShow();
    }
    static QAction *tagged(QMenu *menu, int tag) { return MainInterface::actionWithTag(menu, tag); }
    // Collects the list entries by tag, in menu order. There is no upper bound, so an item of this
    // menu that is not a list entry has to keep its tag below TagWindowListBase or it would be
    // counted here.
    QList<QAction *> windowEntries() const
    {
        QList<QAction *> entries;
        for (QAction *item : m().mainMenuWindow->actions())
            if (MainInterface::tagOf(item) >= MainInterface::TagWindowListBase)
                entries.append(item);
        return entries;
    }
    // Gives null when the item carries no view or one of another class, so callers assert on the
    // result before relying on it.
    ColorSelectMenuItemView *grid(QAction *item) const
    {
        return qobject_cast<ColorSelectMenuItemView *>(MainInterface::menuItemView(item));
    }
};

TEST_F(MenuRefreshTest, AClosedListStaysInTheWindowMenuAndComesBackFromIt)
{
    ui->listCommands().userHideTodoList(window("Work"));
    ASSERT_FALSE(list("Work")->isVisible());

    open(m().mainMenuWindow);
    const QList<QAction *> entries = windowEntries();
    // Three entries means the hidden list is still counted. The assertion also ends the test
    // before last() could be called on an empty list.
    ASSERT_EQ(entries.size(), 3);
    QStringList titles;
    for (QAction *entry : entries)
        titles.append(entry->text());
    EXPECT_EQ(titles, (QStringList{"Errands", "Home", "Work"}));
    // Each entry keeps the tag of its window's place in the registry, whatever the order shown.
    for (QAction *entry : entries) {
        // The tag minus the base is the index for listWindow(): an entry tagged base + 1 stands
        // for window 1. The entries are sorted by title, so their position in the menu cannot be
        // used for this.
        TodoListWindow *w = ui->listWindow(MainInterface::tagOf(entry) - MainInterface::TagWindowListBase);
        ASSERT_NE(w, nullptr);
        EXPECT_EQ(w->data()->title(), entry->text());
        EXPECT_EQ(entry->isChecked(), w->data()->isVisible());
    }

    // The titles were just checked to end with "Work", so the last entry is the list hidden above,
    // and triggering it has to show that list again.
    entries.last()->trigger();
    EXPECT_TRUE(list("Work")->isVisible());

    // The tray's menu lists every list too, and ends with Quit.
    open(m().trayMenu);
    QStringList statusEntries;
    for (QAction *item : m().trayMenu->actions())
        if (MainInterface::tagOf(item) >= MainInterface::TagTrayListBase
            && MainInterface::tagOf(item) < MainInterface::TagWindowListBase)
            statusEntries.append(item->text());
    EXPECT_EQ(statusEntries, (QStringList{"Errands", "Home", "Work"}));
    EXPECT_EQ(MainInterface::tagOf(m().trayMenu->actions().last()), int(MainInterface::TagTrayQuit));
}

TEST_F(MenuRefreshTest, TitlesWithAnAmpersandShowAsTheyAreInEveryMenu)
{
    ui->setCurrentWindow(window("Work"));
    list("Work")->setTitle(QStringLiteral("Home & Work"));
    // What a menu shows of an item's text: "&&" stands for "&", a lone "&" marks a mnemonic.
    const auto shown = [](const QAction *item) { return item ? item->iconText() : QStringLiteral("<none>"); };
    const auto entryFor = [](QMenu *menu, int base) -> QAction * {
        for (QAction *item : menu->actions())
            if (MainInterface::tagOf(item) >= base && MainInterface::tagOf(item) < base + 56
                && item->text().contains(QLatin1String("Work")))
                return item;
        return nullptr;
    };

    open(m().mainMenuWindow);
    // The raw text has to hold the doubled ampersand. With a single one Qt would take it as a
    // mnemonic mark, and iconText() on the next line would lose it.
    EXPECT_EQ(entryFor(m().mainMenuWindow, MainInterface::TagWindowListBase)->text(), QStringLiteral("Home && Work"));
    EXPECT_EQ(shown(entryFor(m().mainMenuWindow, MainInterface::TagWindowListBase)), QStringLiteral("Home & Work"));
    EXPECT_EQ(shown(tagged(m().mainMenuWindow, MainInterface::TagDeleteList)), QStringLiteral("Delete \"Home & Work\""));
    EXPECT_EQ(shown(tagged(m().mainMenuWindow, MainInterface::TagHideList)), QStringLiteral("Hide \"Home & Work\""));

    open(m().trayMenu);
    EXPECT_EQ(shown(entryFor(m().trayMenu, MainInterface::TagTrayListBase)), QStringLiteral("Home & Work"));
    // This list of lists sits in a submenu with its own tag base, so it is filled and escaped
    // separately from the entries of the tray menu itself. Opening the tray menu is enough to fill
    // it.
    QMenu *addTo = tagged(m().trayMenu, MainInterface::TagAddToListSubmenu)->menu();
    EXPECT_EQ(shown(entryFor(addTo, MainInterface::TagAddToListBase)), QStringLiteral("Home & Work"));

    // A recent backup's file name too.
    const QString backup = path(QStringLiteral("Tom & Jerry.qdb"));
    ASSERT_TRUE(shelltest::writeFile(backup, QByteArray("x")));
    delegate->addBackupFileToRecent(backup);
    open(m().mainMenuFileOpenRecent);
    // Stops the test before first() could be called on an empty menu.
    ASSERT_FALSE(m().mainMenuFileOpenRecent->actions().isEmpty());
    EXPECT_EQ(shown(m().mainMenuFileOpenRecent->actions().first()), QStringLiteral("Tom & Jerry.qdb"));
}

TEST_F(MenuRefreshTest, ShowAllBringsBackListsWhenEveryListIsClosed)
{
    for (const QString title : {"Home", "Work", "Errands"})
        ui->listCommands().userHideTodoList(window(title));
    delegate->showAllTriggered(nullptr);
    for (const QString title : {"Home", "Work", "Errands"})
        EXPECT_TRUE(list(title)->isVisible()) << qPrintable(title);

    // With one list open, the closed ones stay closed.
    ui->listCommands().userHideTodoList(window("Work"));
    // Home and Errands are still showing at this point, so the call has nothing to bring back.
    // Lists return only when none is visible, as in the first half of the test.
    delegate->showAllTriggered(nullptr);
    EXPECT_FALSE(list("Work")->isVisible());
}

TEST_F(MenuRefreshTest, WindowMenuItemsFollowTheCurrentList)
{
    ui->setCurrentWindow(nullptr);
    open(m().mainMenuWindow);
    // The texts checked further down show which items these are: 80 deletes the current list, 81
    // hides it and 83 makes it the default. Without a current list they have to be both hidden and
    // disabled.
    for (int tag : {80, 81, 83}) {
        EXPECT_FALSE(tagged(m().mainMenuWindow, tag)->isVisible()) << tag;
        EXPECT_FALSE(tagged(m().mainMenuWindow, tag)->isEnabled()) << tag;
    }

    ui->setCurrentWindow(window("Home"));
    open(m().mainMenuWindow);
    EXPECT_EQ(tagged(m().mainMenuWindow, 80)->text(), QStringLiteral("Delete \"Home\""));
    EXPECT_EQ(tagged(m().mainMenuWindow, 81)->text(), QStringLiteral("Hide \"Home\""));
    EXPECT_EQ(tagged(m().mainMenuWindow, 83)->text(), QStringLiteral("Default To-do List"));
    // Home is the default list in the test data, so item 83 is a ticked statement about it. For
    // Work, below, the same item turns into an unticked offer.
    EXPECT_TRUE(tagged(m().mainMenuWindow, 83)->isChecked());

    ui->setCurrentWindow(window("Work"));
    open(m().mainMenuWindow);
    EXPECT_EQ(tagged(m().mainMenuWindow, 83)->text(), QStringLiteral("Make List Default"));
    EXPECT_FALSE(tagged(m().mainMenuWindow, 83)->isChecked());
}

TEST_F(MenuRefreshTest, ContextMenuTicksFollowTheCurrentTodo)
{
    ui->setCurrentWindow(window("Home"));
    shelltest::FakeRow bread(todo("Bread"), window("Home"));
    shelltest::FakeRow callMum(todo("Call mum"), window("Home"));

    ui->setCurrentTodoItem(&bread);
    window("Home")->selection = {todo("Bread")};
    open(m().todoPopupMenu);
    EXPECT_TRUE(tagged(m().todoPopupMenu, MainInterface::TagCompleted)->isChecked());
    EXPECT_FALSE(tagged(m().todoPopupMenu, MainInterface::TagUrgent)->isChecked());
    // The refresh disables the options of a completed todo; validation (which runs next in a menu
    // that enables its items itself) then decides by the selection.
    delegate->refreshMenu(m().todoPopupMenu);
    EXPECT_FALSE(tagged(m().todoPopupMenu, MainInterface::TagTodoOptions)->isEnabled());
    EXPECT_EQ(tagged(m().todoPopupMenu, MainInterface::TagRemoveTodo)->text(), QStringLiteral("Remove To-do"));

    // Choosing the item (which flips a checkable item's tick) and opening the menu on another todo
    // shows that todo's state, not the flipped one.
    tagged(m().todoPopupMenu, MainInterface::TagCompleted)->trigger();
    ui->setCurrentTodoItem(&callMum);
    window("Home")->selection = {todo("Call mum"), todo("Pay rent")};
    open(m().todoPopupMenu);
    EXPECT_FALSE(tagged(m().todoPopupMenu, MainInterface::TagCompleted)->isChecked());
    EXPECT_TRUE(tagged(m().todoPopupMenu, MainInterface::TagUrgent)->isChecked());
    EXPECT_EQ(tagged(m().todoPopupMenu, MainInterface::TagRemoveTodo)->text(), QStringLiteral("Remove To-do's"));
    // The rows are locals of this test and the interface was given a pointer to one, so it has to
    // let go before they are destroyed.
    ui->setCurrentTodoItem(nullptr);
}

TEST_F(MenuRefreshTest, TextColourGridsShowThePaletteAndColourTheSelection)
{
    // The same palette is offered in four places, the two popup menus' grids and the two main menu
    // ones. Each view also has to name its own menu item as owner.
    for (QAction *item : {m().menuItemTodoTextColorSelect, m().menuItemListTextColorSelect,
                          m().menuItemMainTodoTextColorSelect, m().menuItemMainListTextColorSelect}) {
        ASSERT_NE(grid(item), nullptr);
        EXPECT_EQ(grid(item)->colors(), TodoPreferences::defaultTextColors());
        EXPECT_EQ(grid(item)->owner(), item);
    }

    ui->setCurrentWindow(window("Home"));
    window("Home")->selection = {todo("Milk")};
    ColorSelectMenuItemView *todoGrid = grid(m().menuItemTodoTextColorSelect);
    // The swatch in the second column of the top row.
    const QRectF swatch = ColorSelectMenuItemView::swatchRect(1, 4, 3);
    ASSERT_TRUE(todoGrid->clickAt(swatch.center()));
    EXPECT_EQ(todo("Milk")->fontColor(), intRepresentation(TodoPreferences::defaultTextColors().at(1)));

    ColorSelectMenuItemView *listGrid = grid(m().menuItemListTextColorSelect);
    ASSERT_TRUE(listGrid->clickAt(ColorSelectMenuItemView::swatchRect(11, 4, 3).center()));
    EXPECT_EQ(list("Home")->fontColor(), ColorInt(0xFFFFFF));

    // Opening the list menu selects the list's colour in its grid.
    open(m().mainMenuList);
    // This is not the grid that was clicked. It finds position 11 by looking up the list's stored
    // 0xFFFFFF when the menu opens.
    EXPECT_EQ(grid(m().menuItemMainListTextColorSelect)->selectedColor(), 11);
}

TEST_F(MenuRefreshTest, ColoursFromAnythingButTheProgramsOwnPanelAndGridsChangeNothing)
{
    ui->setCurrentWindow(window("Home"));
    const QByteArray before = digest();

    // An item that is not one of the list grids.
    QAction stranger;
    delegate->textColorSelected(&stranger);
    // This item belongs to the List menu and has a tag, but it opens the colour panel and has no
    // grid, so no colour can be read from it.
    delegate->textColorSelected(tagged(m().mainMenuList, MainInterface::TagListTextColorPanel));
    // A colour panel the program did not open.
    QColorDialog foreign;
    delegate->colorPanelColorChanged(&foreign, Qt::red);
    EXPECT_EQ(digest(), before) << qPrintable(differences(QVariant(), QVariant()));
    // The refused calls must not have created a panel or adopted the foreign one either.
    EXPECT_EQ(delegate->colorPanel(), nullptr);

    // The program's own panel does change the list it was opened for.
    delegate->textColorWindowTriggered(nullptr);
    ASSERT_NE(delegate->colorPanel(), nullptr);
    // QRgb keeps alpha in its top byte, so an opaque colour reads 0xFF2B2B2B; the mask leaves
    // 0x2B2B2B to compare.
    EXPECT_EQ(delegate->colorPanel()->currentColor().rgb() & 0xFFFFFF, QRgb(0x2B2B2B));
    // Setting the colour makes the dialog announce the change, as picking one would. The parts
    // 0x12, 0x34 and 0x56 pack into 0x123456, and the list takes them while the panel is still
    // open.
    delegate->colorPanel()->setCurrentColor(QColor(0x12, 0x34, 0x56));
    EXPECT_EQ(list("Home")->fontColor(), ColorInt(0x123456));
    delegate->colorPanel()->reject();
    EXPECT_EQ(delegate->colorPanel(), nullptr);
}

TEST_F(MenuRefreshTest, ClosingThePreferencesClosesTheSharedColourPanel)
{
    ui->setCurrentWindow(window("Home"));
    delegate->showColorPanelForCurrentListBackgroundSelection(nullptr);
    ASSERT_NE(delegate->colorPanel(), nullptr);
    // Kept in a local because the delegate forgets the panel once it is closed. The visibility
    // check below needs the dialog object to outlive closeColorPanel().
    QColorDialog *panel = delegate->colorPanel();
    EXPECT_TRUE(panel->isVisible());
    TodoPreferencesWindowHost host(delegate.get());
    host.closeColorPanel();
    EXPECT_FALSE(panel->isVisible());
    EXPECT_EQ(delegate->colorPanel(), nullptr) << "no longer the program's panel: its colours change nothing";
    host.closeColorPanel(); // closed already: nothing happens
}

TEST_F(MenuRefreshTest, PanelsLeftOpenWhileTheirListIsDeletedChangeNothing)
{
    ui->setCurrentWindow(window("Work"));
    delegate->showColorPanelForCurrentListBackgroundSelection(nullptr);
    QColorDialog *panel = delegate->colorPanel();
    ASSERT_NE(panel, nullptr);
    delegate->showFontsTriggered(nullptr);
    ASSERT_NE(delegate->fontPanel(), nullptr);

    ui->listCommands().userDeleteTodoList(window("Work"));
    // Another list is made current on purpose: a panel that wrote to whichever list is current,
    // and not to the one it was opened for, would now change Home and be caught.
    ui->setCurrentWindow(window("Home"));
    // Taken after the deletion, which changes the data itself, so that the comparison covers only
    // what the two panels do.
    const QByteArray before = digest();
    panel->setCurrentColor(QColor(0x65, 0x43, 0x21));
    emit delegate->fontPanel()->fontSelected(QFont(QStringLiteral("Liberation Serif"), 20));
    EXPECT_EQ(digest(), before);
    panel->reject();
    delegate->fontPanel()->reject();
}

TEST_F(MenuRefreshTest, FontPanelChangesItsListWithUndo)
{
    ui->setCurrentWindow(window("Errands"));
    delegate->showFontsTriggered(nullptr);
    ASSERT_NE(delegate->fontPanel(), nullptr);
    // Stands in for the user confirming a font. The change goes to the list that was current when
    // the panel was opened, and is registered for undo under the name checked below.
    emit delegate->fontPanel()->fontSelected(QFont(QStringLiteral("Liberation Serif"), 20));
    ASSERT_TRUE(list("Errands")->customFont().has_value());
    EXPECT_EQ(list("Errands")->customFont()->family(), QStringLiteral("Liberation Serif"));
    EXPECT_EQ(undo()->undoActionName(), QStringLiteral("To-do List Font Change"));
    delegate->fontPanel()->reject();

    // Opened from the preferences, the panel sets the default font instead.
    delegate->showFontPanelForDefaultFont();
    // The same signal now ends up in the preferences although Errands is still the current list.
    // Family and size differ from the first font, so a leftover value cannot satisfy the checks.
    emit delegate->fontPanel()->fontSelected(QFont(QStringLiteral("Liberation Sans"), 15));
    ASSERT_TRUE(prefs()->userDefinedDefaultFont().has_value());
    EXPECT_EQ(prefs()->userDefinedDefaultFont()->pointSize(), 15);
    delegate->fontPanel()->reject();
}

TEST_F(MenuRefreshTest, ShortcutsAreEnabledAgainOnceTheirMenuCloses)
{
    ui->setCurrentWindow(nullptr);
    open(m().mainMenuTodo);
    QAction *newTodo = nullptr;
    // The item is looked up by the command it carries, since this test has no tag for it.
    for (QAction *item : m().mainMenuTodo->actions())
        if (MainInterface::commandOf(item) == QLatin1String("addTaskTriggered"))
            newTodo = item;
    ASSERT_NE(newTodo, nullptr);
    EXPECT_FALSE(newTodo->isEnabled());
    // A disabled action ignores its shortcut, and the state worked out on opening may be out of
    // date by the next key press. Closing therefore enables the item again, even though there is
    // still no current window here.
    emit m().mainMenuTodo->aboutToHide();
    EXPECT_TRUE(newTodo->isEnabled());
}

TEST_F(MenuRefreshTest, ListMenuTicksSwatchesAndTheCustomColour)
{
    ui->setCurrentWindow(window("Home"));
    open(m().mainMenuList);
    EXPECT_TRUE(tagged(m().mainMenuList, MainInterface::TagFirstBackgroundSwatch)->isChecked());
    EXPECT_FALSE(tagged(m().mainMenuList, MainInterface::TagCustomBackgroundColor)->isChecked());
    EXPECT_FALSE(tagged(m().mainMenuList, MainInterface::TagFirstBackgroundSwatch)->icon().isNull());

    list("Home")->setBackgroundColor(0x010203);
    open(m().mainMenuList);
    EXPECT_TRUE(tagged(m().mainMenuList, MainInterface::TagCustomBackgroundColor)->isChecked());
    // A custom colour does not take the tick from the swatch: both are ticked, and the second
    // swatch shows that the others are not ticked along with them.
    EXPECT_TRUE(tagged(m().mainMenuList, MainInterface::TagFirstBackgroundSwatch)->isChecked());
    EXPECT_FALSE(tagged(m().mainMenuList, MainInterface::TagFirstBackgroundSwatch + 1)->isChecked());

    // Without a current list every item of the List menu is off.
    ui->setCurrentWindow(nullptr);
    open(m().mainMenuList);
    EXPECT_FALSE(tagged(m().mainMenuList, MainInterface::TagFloating)->isEnabled());
}

// Every swatch can be told apart: the background items carry their colour's name and a square of
// it at the menu's icon size, and each grid of text colours sits under its own heading, its
// swatches named as tool tips and to screen readers.
TEST_F(MenuRefreshTest, ColourSwatchesAreNamedAndTheirGridsHeaded)
{
    ui->setCurrentWindow(window("Home"));
    const QList<QColor> samples = *ui->backgroundColorSamples();
    QAction *backgroundSubmenu = tagged(m().todoListPopupMenu, MainInterface::TagBackgroundSubmenu);
    ASSERT_NE(backgroundSubmenu, nullptr);
    // The swatches appear both in the main List menu and in a submenu of the list's popup menu.
    // Both have to follow the same tag order, where sample i has the tag TagFirstBackgroundSwatch
    // + i.
    for (QMenu *menu : {m().mainMenuList, backgroundSubmenu->menu()}) {
        open(menu);
        for (qsizetype i = 0; i < samples.size(); ++i) {
            QAction *swatch = tagged(menu, MainInterface::TagFirstBackgroundSwatch + int(i));
            ASSERT_NE(swatch, nullptr);
            EXPECT_EQ(swatch->text(), ColorNames::nameOf(samples.at(i)));
            EXPECT_FALSE(swatch->text().isEmpty());
            // QIcon may return a pixmap smaller than the size asked for when its image is smaller
            // or has another shape, so getting exactly 16 by 16 shows that the icon fills the
            // square.
            const QPixmap shown = swatch->icon().pixmap(16, 16);
            EXPECT_EQ(shown.size(), QSize(16, 16)) << "a square, not a line";
        }
    }
    for (QAction *item : {m().menuItemTodoTextColorSelect, m().menuItemListTextColorSelect,
                          m().menuItemMainTodoTextColorSelect, m().menuItemMainListTextColorSelect}) {
        // The menu is reached from the item through the objects it was added to. An item in no
        // menu gives an empty list, so indexOf() returns -1 and the assertion below fails without
        // reading out of range.
        const QList<QAction *> items = item->associatedObjects().isEmpty()
            ? QList<QAction *>()
            : qobject_cast<QMenu *>(item->associatedObjects().first())->actions();
        const qsizetype at = items.indexOf(item);
        // Position 0 is refused as well, because the heading is read from the place just before
        // the grid.
        ASSERT_GT(at, 0);
        EXPECT_EQ(items.at(at - 1)->text(), QStringLiteral("Text Color")) << "the grid's heading";
        EXPECT_TRUE(MainInterface::commandOf(items.at(at - 1)).isEmpty()) << "a heading does nothing";
        ColorSelectMenuItemView *swatches = grid(item);
        ASSERT_NE(swatches, nullptr);
        const QRectF second = ColorSelectMenuItemView::swatchRect(1, 4, 3);
        EXPECT_EQ(swatches->colorNameAt(second.center()), QStringLiteral("Red"));
        EXPECT_TRUE(swatches->accessibleDescription().startsWith(QStringLiteral("Dark Red, Red, Orange")))
            << qPrintable(swatches->accessibleDescription());
    }
}

TEST_F(MenuRefreshTest, HelpLinksCarryTheVersion)
{
    // The whole query is compared, so this text has to change together with the version the
    // program puts in the link. The other two links are checked only for being well formed.
    EXPECT_EQ(QuiloraAppDelegate::faqUrl().query(), QStringLiteral("version=2.0.3"));
    EXPECT_TRUE(QuiloraAppDelegate::supportUrl().isValid());
    EXPECT_TRUE(QuiloraAppDelegate::mobileUrl().isValid());
}

} // namespace
