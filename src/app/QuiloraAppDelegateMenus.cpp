// The menu refresh before a menu opens, the commands that need no undoable command of their own,
// and the shared colour and font panels.

#include "QuiloraAppDelegate.h"

#include "FocusReturn.h"
#include "ListCommands.h"
#include "MainInterface.h"
#include "QuiloraVersion.h"
#include "TodoCommands.h"
#include "TodoMenuValidation.h"
#include "TodoPasteConversion.h"
#include "TodoUIController.h"
#include "listwindow/TodoItemRow.h"
#include "listwindow/TodoItemTextView.h"
#include "listwindow/TodoItemView.h"
#include "listwindow/TodoWindow.h"
#include "listwindow/TodoWindowRows.h"
#include "listwindow/TodoWindowTopPanel.h"
#include "model/TodoData.h"
#include "model/TodoListData.h"
#include "model/SecurityBookmarks.h"
#include "model/TodoPreferences.h"
#include "panels/ColorNames.h"
#include "panels/ColorSelectMenuItemView.h"
#include "platform/Alert.h"
#include "platform/FileDialogs.h"
#include "platform/Rtf.h"
#include "platform/UrlOpener.h"

#include <QApplication>
#include <QClipboard>
#include <QColorDialog>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QFontDialog>
#include <QMessageBox>
#include <QMimeData>
#include <QPainter>
#include <QPixmap>
#include <QStandardPaths>
#include <QUrl>
#include <QUrlQuery>
#include <QWidgetAction>

namespace {

// Gives a null pointer both when there is no window and when the window holds no list, so the
// commands below need a single check before they touch either one.
std::shared_ptr<TodoListData> listOf(TodoListWindow *window)
{
    return window ? window->data() : nullptr;
}

// A dynamic_cast of a null pointer gives null, so having no window and having a window without
// rows both end as an empty selection, not as an error.
TodoData::List selectionOf(TodoListWindow *window)
{
    const auto *rows = dynamic_cast<const TodoWindowRows *>(window);
    return rows ? rows->selectedTodos() : TodoData::List();
}

// The todo whose row is being edited or was last activated.
std::shared_ptr<TodoData> currentTodo(const TodoUIController *ui)
{
    const auto *row = ui ? dynamic_cast<const TodoItemRow *>(ui->currentTodoItem()) : nullptr;
    return row ? row->data() : nullptr;
}

// The current window's text editor when it has the keyboard.
TodoItemTextView *editingTextView(TodoListWindow *window)
{
    auto *todoWindow = dynamic_cast<TodoWindow *>(window);
    TodoItemTextView *editor = todoWindow ? todoWindow->textEditor() : nullptr;
    return editor && editor->hasFocus() ? editor : nullptr;
}

// Keeps the order of the windows given, so the caller decides the sorting.
QList<MenuListEntry> entriesFor(const TodoUIController &ui, const QList<TodoListWindow *> &windows)
{
    QList<MenuListEntry> entries;
    for (TodoListWindow *window : windows) {
        const auto list = window->data();
        // The index is the controller's own, not the position in the given order. If "Work" has
        // index 0 and "Home" index 1, sorting by title puts "Home" first, yet its entry still
        // carries 1. A window without a list gets an empty title and counts as not visible.
        entries.append({int(ui.indexOfListWindow(window)), list ? list->title() : QString(),
                        list && list->isVisible()});
    }
    return entries;
}

// Compares lower-case titles, so "Alpha" and "alpha" are equal and both come before "beta".
// Windows without a list compare as an empty title and come first.
QList<TodoListWindow *> windowsSortedByTitle(const TodoUIController &ui)
{
    QList<TodoListWindow *> windows = ui.listWindows();
    const auto title = [](TodoListWindow *w) {
        const auto list = w->data();
        return list ? list->title().toLower() : QString();
    };
    // The stable sort keeps windows with equal titles in the controller's order, so that their
    // entries do not swap places between two openings of a menu.
    std::stable_sort(windows.begin(), windows.end(),
                     [&title](TodoListWindow *a, TodoListWindow *b) { return title(a).compare(title(b)) < 0; });
    return windows;
}

// Null when the item carries no view or a view of another class; callers test the result before
// using it.
ColorSelectMenuItemView *gridOf(const QAction *item)
{
    return qobject_cast<ColorSelectMenuItemView *>(MainInterface::menuItemView(item));
}

// Falls back to the default colours both without preferences and when the stored list is empty, so
// that an empty preference does not empty the grids.
QList<QColor> textColorPalette()
{
    const TodoPreferences *prefs = TodoPreferences::prefs();
    const QList<QColor> colors = prefs ? prefs->textColors() : QList<QColor>();
    return colors.isEmpty() ? TodoPreferences::defaultTextColors() : colors;
}

// Accepts null, so a refresh can pass the result of a tag lookup straight in, even for a menu that
// lacks the item.
void setChecked(QAction *item, bool on)
{
    if (!item)
        return;
    // An action that is not checkable shows no tick, so it is made checkable before the state is
    // set. setChecked emits toggled but not triggered.
    item->setCheckable(true);
    item->setChecked(on);
}

void setEnabled(QAction *item, bool on)
{
    if (item)
        item->setEnabled(on);
}

// Disabling also clears the ticks, so a menu without a list shows no state left from an earlier
// one. Enabling leaves the ticks as they are, and the caller sets them afterwards.
void setAllItems(QMenu *menu, bool enabled)
{
    for (QAction *item : menu->actions()) {
        if (item->isSeparator())
            continue;
        if (!enabled && item->isCheckable())
            item->setChecked(false);
        item->setEnabled(enabled);
    }
}

} // namespace

// ---- Refresh

void QuiloraAppDelegate::refreshMenu(QMenu *menu)
{
    // Identifies the menu by comparing pointers and updates just that one; a menu that matches no
    // branch is left alone. The state is read afresh from the current window at each call, so
    // nothing has to be kept in step between two openings.
    if (!menu)
        return;
    TodoUIController *ui = m_uiController;
    TodoListWindow *window = ui ? ui->currentWindow() : nullptr;
    const auto list = listOf(window);
    const auto todo = currentTodo(ui);
    // Searches the menu being refreshed. Entries inside a submenu, such as the background swatches
    // of the list's context menu, are looked up in that submenu instead.
    const auto tag = [menu](int t) { return MainInterface::actionWithTag(menu, t); };

    // Background swatches of the List menu or the list context menu's submenu.
    const auto refreshSwatches = [&](QMenu *swatchMenu, QAction *customItem) {
        // The list check also covers the controller: a list is found through the controller's
        // current window, so ui is not null once list is set.
        if (!swatchMenu || !list)
            return;
        const TodoPreferences *prefs = TodoPreferences::prefs();
        const int n = TodoUIController::amountOfColorsInSet;
        const auto samples = ui->backgroundColorSamples();
        QList<ColorInt> searched;
        // In mode 5 the list's colour is looked up among all background colours, not just the
        // samples on show, so the match can lie beyond the last swatch. Otherwise the samples
        // themselves are searched, and without samples nothing matches.
        if (prefs && prefs->backgroundColorsMode() == 5)
            searched = TodoUIController::allBackgroundColors();
        else if (samples)
            for (const QColor &c : *samples)
                searched.append(intRepresentation(c));
        // Icons and names are renewed first, so the swatches agree with the samples against which
        // the ticks are worked out.
        if (samples)
            setupMenuWithColors(swatchMenu, *samples);
        const qsizetype match = searched.indexOf(list->backgroundColor());
        for (int i = 0; i < n; ++i) {
            QAction *swatch = MainInterface::actionWithTag(swatchMenu, MainInterface::TagFirstBackgroundSwatch + i);
            // A match inside the set ticks the swatch at the same index: a match of 2 ticks the
            // third swatch and clears the others.
            const bool ticked = (match >= 0 && match < n) ? i == match : i == 0;
            setChecked(swatch, ticked);
            setEnabled(swatch, true);
        }
        // The custom entry is ticked when the list's colour was not found among the searched
        // colours.
        setChecked(customItem, match < 0);
        setEnabled(customItem, true);
    };
    // Reads the list without a check, so it may be called only after the branch has returned for a
    // missing list.
    const auto refreshListToggles = [&] {
        setChecked(tag(MainInterface::TagTranslucent), list->isTranslucent());
        setChecked(tag(MainInterface::TagFloating), list->isFloating());
        setChecked(tag(MainInterface::TagRolledUp), list->isRolledUp());
        for (int t : {MainInterface::TagTranslucent, MainInterface::TagFloating, MainInterface::TagRolledUp})
            setEnabled(tag(t), true);
    };

    if (menu == m_mainMenuWindow) {
        if (!ui)
            return;
        // The window entries are rebuilt at each opening, so renamed, added, removed and hidden
        // lists appear without any other notification.
        if (m_mainInterface)
            m_mainInterface->rebuildWindowMenuEntries(entriesFor(*ui, windowsSortedByTitle(*ui)));
        QAction *makeDefault = tag(MainInterface::TagDefaultList);
        QAction *remove = tag(MainInterface::TagDeleteList);
        QAction *hide = tag(MainInterface::TagHideList);
        if (list) {
            // The same entry serves as a statement and as a command: on the default list it is
            // ticked and names the state, on another list it offers to make that one the default.
            const bool isDefault = ui->defaultListWindow() == window;
            if (makeDefault) {
                makeDefault->setText(isDefault ? tr("Default To-do List") : tr("Make List Default"));
                setChecked(makeDefault, isDefault);
            }
            if (remove)
                remove->setText(tr("Delete \"%1\"").arg(MainInterface::menuText(list->title())));
            if (hide)
                hide->setText(tr("Hide \"%1\"").arg(MainInterface::menuText(list->title())));
        } else {
            if (makeDefault)
                makeDefault->setText(tr("Make Window Default"));
            if (remove)
                remove->setText(tr("Delete To-do List"));
            if (hide)
                hide->setText(tr("Hide To-do List"));
        }
        // Without a list the three entries are both disabled and hidden. Both states are set in
        // either case, so the entries come back once there is a list again.
        for (QAction *item : {makeDefault, remove, hide}) {
            if (item) {
                item->setEnabled(list != nullptr);
                item->setVisible(list != nullptr);
            }
        }
    } else if (menu == m_mainMenuFormatFont) {
        // Strike-through is read from the focused editor alone, which matches its command: that
        // one does nothing when no text is being edited.
        const TodoItemTextView *editor = editingTextView(window);
        setChecked(tag(MainInterface::TagStrikeThrough), editor && editor->isStrikeThrough());
        // The styles of the edited text, else of the first selected todo.
        using TodoAttributedString::FontStyle;
        const TodoData::List selected = editor ? TodoData::List() : selectionOf(window);
        const std::pair<int, FontStyle> styles[] = {{MainInterface::TagBold, FontStyle::Bold},
                                                    {MainInterface::TagItalic, FontStyle::Italic},
                                                    {MainInterface::TagUnderline, FontStyle::Underline}};
        for (const auto &[styleTag, style] : styles)
            setChecked(tag(styleTag), editor ? editor->hasFontStyle(style)
                                             : !selected.isEmpty()
                                                   && TodoAttributedString::hasFontStyle(selected.first()->text(), style));
    } else if (menu == m_mainMenuTodo) {
        if (!list) {
            setAllItems(menu, false);
            return;
        }
        // Everything is enabled first and then narrowed below, so an entry disabled at an earlier
        // opening does not stay disabled.
        setAllItems(menu, true);
        if (todo) {
            setChecked(tag(MainInterface::TagUrgent), todo->isUrgent());
            setChecked(tag(MainInterface::TagCompleted), todo->isCompleted());
            setEnabled(tag(MainInterface::TagTodoOptions), !todo->isCompleted());
        } else {
            setChecked(tag(MainInterface::TagUrgent), false);
            setChecked(tag(MainInterface::TagCompleted), false);
            setEnabled(tag(MainInterface::TagUrgent), false);
            setEnabled(tag(MainInterface::TagCompleted), false);
            setEnabled(tag(MainInterface::TagTodoOptions), false);
        }
        if (ColorSelectMenuItemView *grid = gridOf(m_menuItemMainTodoTextColorSelect))
            grid->selectColor(colorFromInt(todo && todo->fontColor() != kColorNotSet ? todo->fontColor()
                                                                                       : list->fontColor()));
    } else if (menu == m_mainMenuList) {
        if (!list) {
            setAllItems(menu, false);
            return;
        }
        setAllItems(menu, true);
        refreshListToggles();
        refreshSwatches(menu, tag(MainInterface::TagCustomBackgroundColor));
        setEnabled(tag(MainInterface::TagListTextColorPanel), true);
        if (ColorSelectMenuItemView *grid = gridOf(m_menuItemMainListTextColorSelect))
            grid->selectColor(colorFromInt(list->fontColor()));
        setChecked(tag(MainInterface::TagListBackgroundImage), list->backgroundImage().has_value());
    } else if (menu == m_mainMenuFileOpenRecent) {
        if (m_mainInterface)
            m_mainInterface->rebuildOpenRecentEntries(recentBackups());
    } else if (menu == m_trayMenu) {
        // The tray menu gets the same windows twice, once by title and once in the controller's
        // open/close order. Both sets of entries carry controller indexes, so the differing orders
        // do not matter for finding the window.
        if (ui && m_mainInterface)
            m_mainInterface->rebuildTrayMenuEntries(entriesFor(*ui, windowsSortedByTitle(*ui)),
                                                      entriesFor(*ui, ui->windowsSortedByOpenCloseAZ()));
    } else if (menu == m_taskbarMenu) {
        if (ui && m_mainInterface)
            m_mainInterface->rebuildTaskbarMenuEntries(entriesFor(*ui, ui->windowsSortedByOpenCloseAZ()));
    } else if (menu == m_todoPopupMenu) {
        if (todo) {
            setChecked(tag(MainInterface::TagUrgent), todo->isUrgent());
            setChecked(tag(MainInterface::TagCompleted), todo->isCompleted());
        }
        setEnabled(tag(MainInterface::TagUrgent), true);
        setEnabled(tag(MainInterface::TagCompleted), true);
        setEnabled(tag(MainInterface::TagTodoOptions), todo && !todo->isCompleted());
        // A selection of none or one gives the singular text, two or more the plural.
        if (QAction *remove = tag(MainInterface::TagRemoveTodo))
            remove->setText(selectionOf(window).size() < 2 ? tr("Remove To-do") : tr("Remove To-do's"));
        if (ColorSelectMenuItemView *grid = gridOf(m_menuItemTodoTextColorSelect)) {
            const ColorInt color = todo && todo->fontColor() != kColorNotSet ? todo->fontColor()
                                   : list                                    ? list->fontColor()
                                                                             : kColorNotSet;
            if (color == kColorNotSet)
                grid->setSelectedColor(-1);
            else
                grid->selectColor(colorFromInt(color));
        }
    } else if (menu == m_todoListPopupMenu) {
        // Without a list the menu is left as it is, not disabled. The return also protects the
        // uses of ui and list below.
        if (!list)
            return;
        refreshListToggles();
        setChecked(tag(MainInterface::TagDefaultList), ui->defaultListWindow() == window);
        setEnabled(tag(MainInterface::TagDefaultList), true);
        // The swatches and the custom colour entry live in the submenu, so their tags are searched
        // there and not in the context menu itself.
        if (QAction *background = tag(MainInterface::TagBackgroundSubmenu); background && background->menu()) {
            QMenu *swatches = background->menu();
            refreshSwatches(swatches, MainInterface::actionWithTag(swatches, MainInterface::TagCustomBackgroundColor));
            setChecked(MainInterface::actionWithTag(swatches, MainInterface::TagSwatchBackgroundImage),
                       list->backgroundImage().has_value());
        }
        if (ColorSelectMenuItemView *grid = gridOf(m_menuItemListTextColorSelect))
            grid->selectColor(colorFromInt(list->fontColor()));
    } else if (menu == m_todoListSettingsMenu) {
        if (!list)
            return;
        setChecked(tag(MainInterface::TagHideCompleted), list->hideCompleted());
        setChecked(tag(MainInterface::TagShowRepeating), list->showRepeating());
    }
}

bool QuiloraAppDelegate::refreshAction(QAction *item)
{
    const QString command = MainInterface::commandOf(item);
    const bool isUndo = command == QLatin1String("undo");
    if (isUndo || command == QLatin1String("redo")) {
        const UndoManager *manager = undoManager();
        const bool can = manager && (isUndo ? manager->canUndo() : manager->canRedo());
        // The manager's title is used while there is something to undo or redo. Otherwise the
        // plain word is put back, so that the title of an earlier step does not remain.
        if (can)
            item->setText(isUndo ? manager->undoMenuItemTitle() : manager->redoMenuItemTitle());
        else
            item->setText(isUndo ? tr("Undo") : tr("Redo"));
        return can;
    }

    TodoListWindow *window = m_uiController ? m_uiController->currentWindow() : nullptr;
    const auto list = listOf(window);
    TodoMenuValidation::State state;
    state.hasCurrentWindow = list != nullptr;
    // Without a list the remaining fields keep their defaults, since they are all read from the
    // list, its window or the clipboard in connection with it.
    if (list) {
        state.listHasCompletedTodos = list->hasCompletedTodos();
        state.hasSelectedRow = !selectionOf(window).isEmpty();
        state.listHideCompleted = list->hideCompleted();
        state.windowHasRows = window->rowCount() > 0;
        state.editingText = editingTextView(window) != nullptr;
        // The clipboard's data may be null, so it is tested before its content is judged. The
        // object belongs to the clipboard and is not kept beyond this call.
        const QMimeData *data = QGuiApplication::clipboard() ? QGuiApplication::clipboard()->mimeData() : nullptr;
        state.clipboardHasContent = data && TodoPasteConversion::offersContent(*data);
    }
    QObject *owner = item->parent();
    const TodoMenuValidation::Menu kind = owner == m_mainMenuList.data() ? TodoMenuValidation::Menu::List
                                        : owner == m_mainMenuTodo.data() ? TodoMenuValidation::Menu::Todo
                                                                         : TodoMenuValidation::Menu::Other;
    const TodoMenuValidation::Result result = TodoMenuValidation::validate(command, kind, state);
    // The tick is optional: a command for which validation gives no tick state keeps the one it
    // has.
    if (result.checked) {
        item->setCheckable(true);
        item->setChecked(*result.checked);
    }
    return result.enabled;
}

// ---- Colour swatches and grids

void QuiloraAppDelegate::setupMenuImages()
{
    // Gives the four text-colour items a grid of their own. Items that do not exist are skipped,
    // so this works when only some of the menus were built.
    for (QAction *item : {m_menuItemTodoTextColorSelect.data(), m_menuItemMainTodoTextColorSelect.data(),
                          m_menuItemMainListTextColorSelect.data(), m_menuItemListTextColorSelect.data()}) {
        if (!item)
            continue;
        auto *grid = new ColorSelectMenuItemView(4, 3);
        grid->setColors(textColorPalette());
        grid->setSelectedColor(0);
        grid->setOwner(item);
        MainInterface::setMenuItemView(item, grid);
    }
    // Also fills in the background swatches, which the loop above does not touch.
    refreshColorMenuItems();
}

void QuiloraAppDelegate::refreshColorMenuItems()
{
    // Without a controller or without samples the swatches keep their looks, while the text colour
    // grids below are still updated.
    const auto samples = m_uiController ? m_uiController->backgroundColorSamples() : std::nullopt;
    if (samples) {
        if (QAction *background = MainInterface::actionWithTag(m_todoListPopupMenu, MainInterface::TagBackgroundSubmenu))
            setupMenuWithColors(background->menu(), *samples);
        setupMenuWithColors(m_mainMenuList, *samples);
    }
    const QList<QColor> colors = textColorPalette();
    for (QAction *item : {m_menuItemTodoTextColorSelect.data(), m_menuItemMainTodoTextColorSelect.data(),
                          m_menuItemMainListTextColorSelect.data(), m_menuItemListTextColorSelect.data()})
        if (ColorSelectMenuItemView *grid = gridOf(item))
            grid->setColors(colors);
}

// Pairs colours and entries by tag: the colour at index 2 goes to the entry tagged
// TagFirstBackgroundSwatch + 2. Colours without an entry are skipped, and entries beyond the last
// colour keep their former icon and name.
void QuiloraAppDelegate::setupMenuWithColors(QMenu *menu, const QList<QColor> &colors)
{
    if (!menu)
        return;
    for (qsizetype i = 0; i < colors.size(); ++i) {
        QAction *item = MainInterface::actionWithTag(menu, MainInterface::TagFirstBackgroundSwatch + int(i));
        if (!item)
            continue;
        // A square the menu shows at its icon size, outlined so that white shows too, and the
        // colour's name beside it.
        QPixmap swatch(32, 32);
        // A new pixmap has undefined content, so it is cleared before the painting starts.
        swatch.fill(Qt::transparent);
        QPainter painter(&swatch);
        painter.setPen(QPen(QColor(0x80, 0x80, 0x80), 2));
        painter.setBrush(colors.at(i));
        // The pen is 2 wide and centred on the edge, so a rectangle from 1 to 31 gives an outline
        // reaching from 0 to 32, which fits the pixmap without being cut off.
        painter.drawRect(QRectF(1, 1, 30, 30));
        // The painter must be finished before the pixmap is copied into the icon.
        painter.end();
        item->setIcon(QIcon(swatch));
        item->setText(ColorNames::nameOf(colors.at(i)));
    }
}

// ---- Windows

void QuiloraAppDelegate::hideAllTriggered(QAction *)
{
    if (m_uiController)
        m_uiController->hideAllListWindows(false);
}

void QuiloraAppDelegate::showAllTriggered(QAction *)
{
    if (!m_uiController)
        return;
    // With every list closed, showing all would show nothing: the closed lists come back.
    const QList<TodoListWindow *> windows = m_uiController->listWindows();
    const bool anyOpen = std::any_of(windows.cbegin(), windows.cend(), [](TodoListWindow *window) {
        const auto list = window->data();
        return list && list->isVisible();
    });
    if (!anyOpen) {
        for (TodoListWindow *window : windows)
            window->activateWindow(false);
        // The badge is brought up to date here because lists were just reopened; when one was
        // already open this step is skipped.
        m_uiController->setupBadgeNumber();
    }
    m_uiController->showAllListWindows();
}

void QuiloraAppDelegate::todoWindowTriggered(QAction *sender)
{
    if (!m_uiController)
        return;
    // Taking the base off the tag leaves the controller's index: a tag of TagWindowListBase + 3
    // asks for index 3. The tray uses another base, so its entries need the handler below.
    TodoListWindow *window = m_uiController->listWindow(MainInterface::tagOf(sender) - MainInterface::TagWindowListBase);
    if (!window)
        return;
    window->activateWindow(true);
    m_uiController->setupBadgeNumber();
}

void QuiloraAppDelegate::activateWindowTriggered(QAction *sender)
{
    if (!m_uiController)
        return;
    if (TodoListWindow *window = m_uiController->listWindow(MainInterface::tagOf(sender) - MainInterface::TagTrayListBase)) {
        window->activateWindow(true);
        // A list brought back from being closed counts again.
        m_uiController->setupBadgeNumber();
    }
}

// ---- Help

QUrl QuiloraAppDelegate::faqUrl()
{
    QUrl url(QStringLiteral("https://quilora.app/faq"));
    QUrlQuery query;
    // The program's version goes along as a query item, so the page's address differs from one
    // version to the next.
    query.addQueryItem(QStringLiteral("version"), quiloraVersion());
    url.setQuery(query);
    return url;
}

QUrl QuiloraAppDelegate::mobileUrl()
{
    return QUrl(QStringLiteral("https://quilora.app/mobile"));
}

QUrl QuiloraAppDelegate::supportUrl()
{
    return QUrl(QStringLiteral("https://quilora.app/"));
}

void QuiloraAppDelegate::quiloraFAQTriggered(QAction *)
{
    urlopener::openOrAlert(faqUrl(), tr("The web page could not be opened"));
}

void QuiloraAppDelegate::quiloraMobileTriggered(QAction *)
{
    urlopener::openOrAlert(mobileUrl(), tr("The web page could not be opened"));
}

void QuiloraAppDelegate::contactSupportTriggered(QAction *)
{
    urlopener::openOrAlert(supportUrl(), tr("The web page could not be opened"));
}

void QuiloraAppDelegate::helpTriggered(QAction *)
{
    // The help page lives in the program's resources; the browser opens a copy of it.
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::CacheLocation);
    const QString path = QDir(folder).filePath(QStringLiteral("Quilora Help.html"));
    // The cache folder may not exist yet, and the copy below does not create it.
    QDir().mkpath(folder);
    // QFile::copy does not overwrite, so the former copy is removed first. Without this a second
    // call would fail, or an older help text would remain after an update.
    QFile::remove(path);
    if (!QFile::copy(QStringLiteral(":/help.html"), path)) {
        qWarning("Warning! Cannot write the help document to %s", qUtf8Printable(path));
        return;
    }
    // A file copied out of the resources is read-only. Making it writable lets the next call
    // remove it, also on systems that refuse to delete read-only files.
    QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    urlopener::openOrAlert(QUrl::fromLocalFile(path), tr("The help could not be opened"));
}

void QuiloraAppDelegate::aboutTriggered(QAction *)
{
    // Without a tray, whose tool tip names the version, this is where the version is found.
    const QString text = tr("<p><b>Quilora %1</b></p>"
                            "<p>To-do lists on sticky notes.</p>"
                            "<p>Proprietary software; all rights reserved.</p>"
                            "<p><a href=\"%2\">%2</a><br><a href=\"%3\">Frequently Asked Questions</a></p>")
                             .arg(quiloraVersion().toHtmlEscaped(), supportUrl().toString().toHtmlEscaped(),
                                  faqUrl().toString().toHtmlEscaped());
    // Lives until the end of the method and so spans the modal box below, which returns only after
    // it was closed.
    const FocusReturn focusReturn;
    QMessageBox::about(nullptr, tr("About Quilora"), text);
}

// ---- Lists

void QuiloraAppDelegate::renameListTriggered(QAction *)
{
    auto *window = m_uiController ? dynamic_cast<TodoWindow *>(m_uiController->currentWindow()) : nullptr;
    if (window && window->topPanel())
        window->topPanel()->makeTitleEditable();
}

void QuiloraAppDelegate::rolledUpWindowTriggered(QAction *)
{
    TodoListWindow *window = m_uiController ? m_uiController->currentWindow() : nullptr;
    const auto list = listOf(window);
    if (!list)
        return;
    // The list is changed first, because the window is then set up anew and the list reported as
    // changed; both steps should find the new state.
    list->setIsRolledUp(!list->isRolledUp());
    window->setupRolledUp();
    m_uiController->markListChanged(*list);
}

void QuiloraAppDelegate::copyAllTodosTriggered(QAction *)
{
    TodoListWindow *window = m_uiController ? m_uiController->currentWindow() : nullptr;
    if (!listOf(window))
        return;
    // The list's export text (numbering, prefix, suffix, completed todos and empty lines as the
    // export preferences say), as RTF and as plain text.
    const TodoPreferences *prefs = TodoPreferences::prefs();
    // The title is included unless the preferences exist and turn it off.
    const RichText text = window->exportTasks(!prefs || prefs->taskExportAddTitle());
    auto *data = new QMimeData;
    // Both formats go into one object, so the receiving program can take the one it supports.
    data->setData(QStringLiteral("text/rtf"), rtf::write(text));
    data->setText(text.text());
    // The clipboard takes ownership of the data, so it must not be deleted here.
    QGuiApplication::clipboard()->setMimeData(data);
}

void QuiloraAppDelegate::strikeoutFontTriggered(QAction *)
{
    if (TodoItemTextView *editor = editingTextView(m_uiController ? m_uiController->currentWindow() : nullptr))
        editor->switchStrikeThrough();
}

void QuiloraAppDelegate::boldFontTriggered(QAction *)
{
    switchFontStyle(TodoAttributedString::FontStyle::Bold);
}

void QuiloraAppDelegate::italicFontTriggered(QAction *)
{
    switchFontStyle(TodoAttributedString::FontStyle::Italic);
}

void QuiloraAppDelegate::underlineFontTriggered(QAction *)
{
    switchFontStyle(TodoAttributedString::FontStyle::Underline);
}

void QuiloraAppDelegate::switchFontStyle(TodoAttributedString::FontStyle style)
{
    TodoListWindow *window = m_uiController ? m_uiController->currentWindow() : nullptr;
    if (TodoItemTextView *editor = editingTextView(window))
        editor->switchFontStyle(style);
    else if (m_uiController)
        m_uiController->todoCommands().userSwitchFontStyle(selectionOf(window), style);
}

// ---- Colour panel

QColorDialog *QuiloraAppDelegate::colorPanel() const
{
    // Reports the panel only while it has a purpose. colorPanelColorChanged relies on this: with
    // the action at None it compares the sender with null and ignores the change.
    return m_colorPanelAction == ColorPanelAction::None ? nullptr : m_colorPanel.data();
}

void QuiloraAppDelegate::openColorPanel(ColorPanelAction action, const QColor &preset)
{
    TodoListWindow *window = m_uiController ? m_uiController->currentWindow() : nullptr;
    if (!window)
        return;
    // The panel is created at the first use and kept, so the connections below are made once and
    // later calls just give it a new purpose.
    if (!m_colorPanel) {
        m_colorPanel = new QColorDialog;
        m_colorPanel->setAttribute(Qt::WA_DeleteOnClose, false);
        // Without buttons there is nothing to confirm; colours take effect as they are picked,
        // through currentColorChanged.
        m_colorPanel->setOption(QColorDialog::NoButtons);
        m_colorPanel->setWindowTitle(tr("Colors"));
        connect(m_colorPanel, &QColorDialog::currentColorChanged, this, [this](const QColor &color) {
            colorPanelColorChanged(m_colorPanel, color);
        });
        // However the panel was closed, its purpose and its list are forgotten, so a later colour
        // change cannot reach the former list.
        connect(m_colorPanel, &QDialog::finished, this, [this] {
            m_colorPanelAction = ColorPanelAction::None;
            m_colorPanelWindow = nullptr;
        });
    }
    // Setting the preset must not recolour anything.
    m_colorPanelAction = ColorPanelAction::None;
    m_colorPanel->setCurrentColor(preset);
    // Set only after the preset: setCurrentColor can emit currentColorChanged at once, and the
    // handler drops that signal while the action is None.
    m_colorPanelAction = action;
    m_colorPanelWindow = window->object();
    m_colorPanel->show();
    m_colorPanel->raise();
    m_colorPanel->activateWindow();
}

void QuiloraAppDelegate::closeColorPanel()
{
    // Rejecting the dialog emits finished, which also clears the action and the list.
    if (m_colorPanel && m_colorPanel->isVisible())
        m_colorPanel->reject();
}

void QuiloraAppDelegate::colorPanelColorChanged(QObject *sender, const QColor &color)
{
    if (!sender || sender != colorPanel() || !m_uiController)
        return;
    // The panel belongs to the list it was opened for; once that list is gone it changes nothing.
    TodoListWindow *window = m_uiController->currentWindow();
    // The list must also still be the current one. If the panel was opened for list A and list B
    // is now current, picks are ignored until A is current again.
    if (!window || !m_colorPanelWindow || window->object() != m_colorPanelWindow.data() || !window->data())
        return;
    const ColorInt value = intRepresentation(color);
    switch (m_colorPanelAction) {
    case ColorPanelAction::ListTextColor: m_uiController->listCommands().userChangeTodoListTextColor(window, value); break;
    case ColorPanelAction::ListBackgroundColor: m_uiController->listCommands().userChangeTodoListBackgroundColor(window, value); break;
    case ColorPanelAction::TodoTextColor:
        if (const TodoData::List selected = selectionOf(window); !selected.isEmpty())
            m_uiController->todoCommands().userChangeTodosColor(selected, value);
        break;
    case ColorPanelAction::None: break;
    }
}

void QuiloraAppDelegate::textColorWindowTriggered(QAction *)
{
    const auto list = listOf(m_uiController ? m_uiController->currentWindow() : nullptr);
    // The list's present colour is the preset, so the panel starts from what the user sees.
    if (list)
        openColorPanel(ColorPanelAction::ListTextColor, colorFromInt(list->fontColor()));
}

void QuiloraAppDelegate::showColorPanelForCurrentListBackgroundSelection(QAction *)
{
    const auto list = listOf(m_uiController ? m_uiController->currentWindow() : nullptr);
    if (list)
        openColorPanel(ColorPanelAction::ListBackgroundColor, colorFromInt(list->backgroundColor()));
}

void QuiloraAppDelegate::textColorSelected(QAction *sender)
{
    TodoListWindow *window = m_uiController ? m_uiController->currentWindow() : nullptr;
    if (!window || !sender)
        return;
    // Only the program's own list text-colour grids choose a colour here; anything else (a
    // panel the program did not open) changes nothing.
    if (sender != m_menuItemListTextColorSelect.data() && sender != m_menuItemMainListTextColorSelect.data())
        return;
    const ColorSelectMenuItemView *grid = gridOf(sender);
    // An invalid colour stands for both a missing grid and a grid without a choice, and changes
    // nothing.
    const QColor color = grid ? grid->selectedColorValue() : QColor();
    if (color.isValid())
        m_uiController->listCommands().userChangeTodoListTextColor(window, intRepresentation(color));
}

// ---- Font panel

void QuiloraAppDelegate::ensureFontPanel()
{
    // One panel serves both the lists and the default font preference, so this does nothing once
    // it exists. Both openers call it before they use m_fontPanel.
    if (m_fontPanel)
        return;
    m_fontPanel = new QFontDialog;
    m_fontPanel->setWindowTitle(tr("Fonts"));
    // Unlike the colour panel, which acts on each change, fontSelected comes when the user accepts
    // a font, so browsing through fonts changes nothing.
    connect(m_fontPanel, &QFontDialog::fontSelected, this,
            [this](const QFont &font) { fontPanelFontSelected(m_fontPanel, font); });
    // Closing the panel gives it back to the list windows.
    connect(m_fontPanel, &QDialog::finished, this, [this] { m_fontPanelForDefaultFont = false; });
}

void QuiloraAppDelegate::showFontsTriggered(QAction *)
{
    TodoListWindow *window = m_uiController ? m_uiController->currentWindow() : nullptr;
    const auto list = listOf(window);
    if (!list)
        return;
    ensureFontPanel();
    // Cleared explicitly because the shared panel may still be open for the default font; the
    // accepted font would otherwise go to the preferences.
    m_fontPanelForDefaultFont = false;
    m_fontPanelWindow = window->object();
    m_fontPanel->setCurrentFont(list->currentFont());
    m_fontPanel->show();
    m_fontPanel->raise();
    m_fontPanel->activateWindow();
}

// Needs neither a controller nor a list, since the font goes to the preferences. The window is
// cleared so that no list remains as the target.
void QuiloraAppDelegate::showFontPanelForDefaultFont()
{
    ensureFontPanel();
    m_fontPanelForDefaultFont = true;
    m_fontPanelWindow = nullptr;
    m_fontPanel->setCurrentFont(TodoPreferences::defaultFont());
    m_fontPanel->show();
    m_fontPanel->raise();
    m_fontPanel->activateWindow();
}

void QuiloraAppDelegate::fontPanelFontSelected(QObject *sender, const QFont &font)
{
    if (!sender || sender != m_fontPanel.data())
        return;
    if (m_fontPanelForDefaultFont) {
        TodoPreferences *prefs = TodoPreferences::prefs();
        const QFont current = TodoPreferences::defaultFont();
        // Stores the font only if family, style name or size differs, so accepting the panel
        // unchanged does not turn the built-in default into a user-defined one. Other attributes
        // do not count as a change.
        if (prefs && !(font.family() == current.family() && font.styleName() == current.styleName()
                       && font.pointSizeF() == current.pointSizeF()))
            prefs->setUserDefinedDefaultFont(font);
        return;
    }
    if (!m_uiController || !m_fontPanelWindow)
        return;
    // The list the panel was opened for; once it is gone the panel changes nothing.
    for (TodoListWindow *window : m_uiController->listWindows()) {
        // Searches all list windows, not just the current one, so the font reaches the list the
        // panel was opened for even when another has become current since.
        if (window->object() == m_fontPanelWindow.data() && window->data()) {
            m_uiController->userChangeFont(font, window);
            return;
        }
    }
}

// ---- Background image

void QuiloraAppDelegate::windowBackgroundImageSelected(QAction *)
{
    TodoListWindow *window = m_uiController ? m_uiController->currentWindow() : nullptr;
    const auto list = listOf(window);
    if (!list)
        return;
    // Shared by setting and removing. The list gets the new value before the window loads and
    // redraws from it, and is reported as changed last. A missing path means no image.
    const auto apply = [&](const std::optional<QString> &path) {
        list->setBackgroundImage(path);
        window->setupBackgroundImage();
        if (auto *todoWindow = dynamic_cast<TodoWindow *>(window))
            todoWindow->redrawBackground();
        m_uiController->markListChanged(*list);
    };
    // The command works as a switch: with an image present it is removed without showing the file
    // dialog, so replacing an image takes two calls.
    if (list->backgroundImage()) {
        apply(std::nullopt);
        return;
    }
    filedialog::Request request;
    request.kind = filedialog::Kind::Open;
    request.allowedTypes = {QStringLiteral("png"), QStringLiteral("jpg"), QStringLiteral("gif"), QStringLiteral("tiff")};
    request.allowsOtherTypes = true;
    const std::optional<QString> path = filedialog::run(request);
    // No path means that no file was chosen, and the present state is kept.
    if (!path)
        return;
    // Other file types are allowed in the dialog, so the choice need not be an image. It is loaded
    // here as a trial, before the list is touched, and a failure leaves the background as it was.
    if (QImage(*path).isNull()) {
        alert::Request failure;
        failure.style = alert::Style::Warning;
        failure.message = tr("Cannot load image");
        failure.informativeText = tr("Failed to load specified image. Please check if file is not corrupted or try another one.");
        failure.buttons = {tr("Ok")};
        alert::run(failure);
        return;
    }
    // Stored only for a file that proved loadable, and before the window is asked to set up the
    // image from that path.
    SecurityBookmarks::store(*path);
    apply(*path);
}
