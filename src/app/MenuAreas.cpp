/*
 * Defines the contents of the application's main menus. Each area's constructor registers its
 * commands with QUILORA_MENU_COMMAND, and its fill later adds items that refer to those commands
 * by name, given as a string. What a command does is left to the binder handed to the
 * constructors; delegateBinder makes one that forwards each command, with the QAction that sent
 * it, to a QuiloraAppDelegate method. Items that share a command are told apart by their tag.
 * MenuAreas owns one object per area and passes the same binder to all of them.
 */
#include "MenuAreas.h"

#include "MainInterface.h"
#include "QuiloraAppDelegate.h"

#include <QMenu>

using Tag = MainInterface::Tag;

// ---- Quilora

AppMenuActions::AppMenuActions(const Binder &binder)
    : MenuArea("Quilora", binder)
{
    // The names here are identifiers, but fill repeats them as string literals, which the compiler
    // does not compare. Renaming a command therefore means changing both places in step; the same
    // holds for every area below.
    QUILORA_MENU_COMMAND(preferencesTriggered);
    QUILORA_MENU_COMMAND(quitTriggered);
}

void AppMenuActions::fill(QMenu *menu)
{
    // The shortcuts of all areas have to stay distinct. Qt treats a key sequence shared by two
    // enabled actions in the same context as ambiguous and triggers neither. On macOS, Qt::CTRL
    // stands for the Command key.
    addItem(menu, "preferencesTriggered", "Preferences...", keyed(QKeySequence(Qt::CTRL | Qt::Key_Comma)));
    addSeparator(menu);
    addItem(menu, "quitTriggered", "Quit Quilora", keyed(QKeySequence(Qt::CTRL | Qt::Key_Q)));
}

// ---- File

FileMenuActions::FileMenuActions(const Binder &binder)
    : MenuArea("File", binder)
{
    QUILORA_MENU_COMMAND(newWindowTriggered);
    QUILORA_MENU_COMMAND(openBackupTriggered);
    // Has no item in fill, because its entries belong to the Open Recent submenu, which is rebuilt
    // separately before it opens.
    QUILORA_MENU_COMMAND(recentBackupFileTriggered);
    QUILORA_MENU_COMMAND(saveBackupAsTriggered);
    QUILORA_MENU_COMMAND(importTodosTriggered);
    QUILORA_MENU_COMMAND(exportTodosTriggered);
    QUILORA_MENU_COMMAND(mailTodosTriggered);
    QUILORA_MENU_COMMAND(printTodosTriggered);
}

void FileMenuActions::fill(QMenu *menu)
{
    addItem(menu, "newWindowTriggered", "New To-do List", keyed(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_N)));
    addSeparator(menu);
    addItem(menu, "openBackupTriggered", "Open Backup...", keyed(QKeySequence(Qt::CTRL | Qt::Key_O)));
    // Kept so that openRecentMenu() can hand the submenu to whoever rebuilds its entries. Until
    // fill has run, that getter returns null.
    m_openRecent = addSubmenu(menu, "Open Recent");
    addItem(menu, "saveBackupAsTriggered", "Save Backup As...",
            keyed(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S)));
    addSeparator(menu);
    addItem(menu, "importTodosTriggered", "Import...", keyed(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_I)));
    // The list window answers the keys of these three itself.
    addItem(menu, "exportTodosTriggered", "Export...");
    addItem(menu, "mailTodosTriggered", "Mail...");
    addItem(menu, "printTodosTriggered", "Print...");
}

// ---- Edit

EditMenuActions::EditMenuActions(const Binder &binder)
    : MenuArea("Edit", binder)
{
    QUILORA_MENU_COMMAND(undo);
    QUILORA_MENU_COMMAND(redo);
    QUILORA_MENU_COMMAND(copyAllTodosTriggered);
    QUILORA_MENU_COMMAND(pasteTodosTriggered);
}

void EditMenuActions::fill(QMenu *menu)
{
    ItemOptions undo;
    // keyBindings returns the platform's whole list of sequences for the action, so every
    // customary key works, not just one. That is why the options are filled by hand here instead
    // of through keyed, which is given a single sequence elsewhere.
    undo.keys = QKeySequence::keyBindings(QKeySequence::Undo);
    addItem(menu, "undo", "Undo", undo);
    ItemOptions redo;
    redo.keys = QKeySequence::keyBindings(QKeySequence::Redo);
    addItem(menu, "redo", "Redo", redo);
    addSeparator(menu);
    // Takes Shift so that plain Ctrl+C stays free for copying selected text.
    addItem(menu, "copyAllTodosTriggered", "Copy All To-dos", keyed(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_C)));
    // The usual paste key when no text field has the keyboard (a field takes it first).
    ItemOptions paste;
    // Ctrl+Shift+V mirrors the Ctrl+Shift+C of Copy All To-dos, and gives a paste key that differs
    // from the one a text field takes for itself.
    paste.keys = {QKeySequence(Qt::CTRL | Qt::Key_V), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_V)};
    addItem(menu, "pasteTodosTriggered", "Paste To-dos", paste);
}

// ---- Format

FormatMenuActions::FormatMenuActions(const Binder &binder)
    : MenuArea("Format", binder)
{
    QUILORA_MENU_COMMAND(showFontsTriggered);
    QUILORA_MENU_COMMAND(boldFontTriggered);
    QUILORA_MENU_COMMAND(italicFontTriggered);
    QUILORA_MENU_COMMAND(underlineFontTriggered);
    QUILORA_MENU_COMMAND(strikeoutFontTriggered);
}

void FormatMenuActions::fill(QMenu *menu)
{
    addItem(menu, "showFontsTriggered", "Show Fonts", keyed(QKeySequence(Qt::CTRL | Qt::Key_T)));
    addSeparator(menu);
    // Each style item carries its own tag, so code that receives only the QAction, such as a
    // refresh before the menu opens, can tell which style it stands for without comparing the
    // translated title.
    addItem(menu, "boldFontTriggered", "Bold", keyed(QKeySequence(Qt::CTRL | Qt::Key_B), Tag::TagBold, true));
    addItem(menu, "italicFontTriggered", "Italic", keyed(QKeySequence(Qt::CTRL | Qt::Key_I), Tag::TagItalic, true));
    addItem(menu, "underlineFontTriggered", "Underline",
            keyed(QKeySequence(Qt::CTRL | Qt::Key_U), Tag::TagUnderline, true));
    addItem(menu, "strikeoutFontTriggered", "Strikethrough",
            keyed(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_X), Tag::TagStrikeThrough, true));
}

// ---- To-do

TodoMenuActions::TodoMenuActions(const Binder &binder)
    : MenuArea("To-do", binder)
{
    QUILORA_MENU_COMMAND(addTaskTriggered);
    // This command and addTodoToListTriggered are registered without an item in fill; they serve
    // menus built elsewhere, such as the tray's.
    QUILORA_MENU_COMMAND(quickAddTodoTriggered);
    QUILORA_MENU_COMMAND(addTodoToListTriggered);
    QUILORA_MENU_COMMAND(removeTaskTriggered);
    QUILORA_MENU_COMMAND(removeCompletedTasksInCurrentWindowTriggered);
    QUILORA_MENU_COMMAND(completedTaskTriggered);
    QUILORA_MENU_COMMAND(urgentTaskTriggered);
    QUILORA_MENU_COMMAND(todoOptionsTriggered);
    QUILORA_MENU_COMMAND(moveUpTaskTriggered);
    QUILORA_MENU_COMMAND(moveDownTaskTriggered);
    QUILORA_MENU_COMMAND(moveToTopTaskTriggered);
    QUILORA_MENU_COMMAND(moveToBottomTaskTriggered);
    QUILORA_MENU_COMMAND(todoItemTextColorSelected);
}

void TodoMenuActions::fill(QMenu *menu)
{
    addItem(menu, "addTaskTriggered", "New To-do", keyed(QKeySequence(Qt::CTRL | Qt::Key_N)));
    addItem(menu, "removeTaskTriggered", "Remove To-do");
    addItem(menu, "removeCompletedTasksInCurrentWindowTriggered", "Remove Completed To-dos");
    addSeparator(menu);
    addItem(menu, "completedTaskTriggered", "Completed", tagged(Tag::TagCompleted, true));
    addItem(menu, "urgentTaskTriggered", "Urgent", tagged(Tag::TagUrgent, true));
    addItem(menu, "todoOptionsTriggered", "Options...",
            keyed(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_O), Tag::TagTodoOptions));
    addSeparator(menu);
    addItem(menu, "moveUpTaskTriggered", "Move Up", keyed(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Up)));
    addItem(menu, "moveDownTaskTriggered", "Move Down", keyed(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Down)));
    addItem(menu, "moveToTopTaskTriggered", "Move to Top", keyed(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Home)));
    addItem(menu, "moveToBottomTaskTriggered", "Move to Bottom",
            keyed(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_End)));
    addSeparator(menu);
    m_textColorGrid = addViewItem(menu, "todoItemTextColorSelected", "Text Color", Tag::TagTodoTextColorGrid);
    addItem(menu, "todoItemTextColorSelected", "Default Text Color", tagged(Tag::TagTodoDefaultTextColor));
    addItem(menu, "todoItemTextColorSelected", "Other Text Color...", tagged(Tag::TagTodoTextColorPanel));
}

// ---- List

ListMenuActions::ListMenuActions(const Binder &binder)
    : MenuArea("List", binder)
{
    QUILORA_MENU_COMMAND(renameListTriggered);
    QUILORA_MENU_COMMAND(duplicateListTriggered);
    QUILORA_MENU_COMMAND(listSettingsTriggered);
    // Registered here, like showHideRepeatingTasksTriggered, although fill adds no item for either
    // of them.
    QUILORA_MENU_COMMAND(hideCompletedTriggered);
    QUILORA_MENU_COMMAND(showHideRepeatingTasksTriggered);
    QUILORA_MENU_COMMAND(sortAutomaticallyTriggered);
    QUILORA_MENU_COMMAND(sortByTitleTriggered);
    QUILORA_MENU_COMMAND(floatingWindowTriggered);
    QUILORA_MENU_COMMAND(translucentWindowTriggered);
    QUILORA_MENU_COMMAND(rolledUpWindowTriggered);
    QUILORA_MENU_COMMAND(currentListBackgroundColorSelected);
    QUILORA_MENU_COMMAND(showColorPanelForCurrentListBackgroundSelection);
    QUILORA_MENU_COMMAND(windowBackgroundImageSelected);
    QUILORA_MENU_COMMAND(textColorSelected);
    QUILORA_MENU_COMMAND(textColorWindowTriggered);
}

// Separate from fill and public so that another menu can offer the same background choices. The
// caller supplies the image item's tag, since that item may need to be told apart between menus;
// the swatches and the custom colour keep the same tags wherever they are added.
void ListMenuActions::addBackgroundItems(QMenu *menu, int imageTag) const
{
    // The swatches have no title, so the tag alone identifies the colour: i = 0 gives
    // TagFirstBackgroundSwatch, i = 3 gives that value plus 3. The BackgroundSwatchCount values
    // starting there must therefore stay unused by other tags.
    for (int i = 0; i < MainInterface::BackgroundSwatchCount; ++i)
        addItem(menu, "currentListBackgroundColorSelected", "", tagged(Tag::TagFirstBackgroundSwatch + i, true));
    addItem(menu, "showColorPanelForCurrentListBackgroundSelection", "Custom Background Color...",
            tagged(Tag::TagCustomBackgroundColor, true));
    addItem(menu, "windowBackgroundImageSelected", "Background Image...", tagged(imageTag, true));
}

void ListMenuActions::fill(QMenu *menu)
{
    addItem(menu, "renameListTriggered", "Rename List", keyed(QKeySequence(Qt::Key_F2)));
    addItem(menu, "duplicateListTriggered", "Duplicate List", keyed(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_D)));
    addItem(menu, "listSettingsTriggered", "List Settings...");
    addSeparator(menu);
    addItem(menu, "sortAutomaticallyTriggered", "Sort Automatically");
    addItem(menu, "sortByTitleTriggered", "Sort by Title");
    addSeparator(menu);
    addItem(menu, "floatingWindowTriggered", "Floating", tagged(Tag::TagFloating, true));
    addItem(menu, "translucentWindowTriggered", "Translucent", tagged(Tag::TagTranslucent, true));
    addItem(menu, "rolledUpWindowTriggered", "Rolled Up",
            keyed(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_R), Tag::TagRolledUp, true));
    addSeparator(menu);
    // Among the menu's other items, the swatches are headed as the submenus are titled.
    menu->addAction(localized("Background Color"))->setEnabled(false);
    // The heading above is added straight to the QMenu and disabled, so it has no command and
    // cannot be triggered.
    addBackgroundItems(menu, Tag::TagListBackgroundImage);
    addSeparator(menu);
    // Unlike the grid of the To-do menu, this one is added without a tag: textColorSelected has no
    // second item in this menu to be told from.
    m_textColorGrid = addViewItem(menu, "textColorSelected", "Text Color");
    addItem(menu, "textColorWindowTriggered", "Other Text Color...", tagged(Tag::TagListTextColorPanel));
}

// ---- Window

WindowMenuActions::WindowMenuActions(const Binder &binder)
    : MenuArea("Window", binder)
{
    QUILORA_MENU_COMMAND(showAllTriggered);
    QUILORA_MENU_COMMAND(hideAllTriggered);
    QUILORA_MENU_COMMAND(makeWindowDefaultTriggered);
    QUILORA_MENU_COMMAND(hideWindowTriggered);
    QUILORA_MENU_COMMAND(removeWindowTriggered);
    QUILORA_MENU_COMMAND(todoWindowTriggered);
    QUILORA_MENU_COMMAND(activateWindowTriggered);
}

void WindowMenuActions::fill(QMenu *menu)
{
    addItem(menu, "showAllTriggered", "Show All Lists");
    addItem(menu, "hideAllTriggered", "Hide All Lists");
    addSeparator(menu);
    addItem(menu, "makeWindowDefaultTriggered", "Make Window Default", tagged(Tag::TagDefaultList, true));
    addItem(menu, "hideWindowTriggered", "Hide To-do List", keyed(QKeySequence(Qt::CTRL | Qt::Key_W), Tag::TagHideList));
    addItem(menu, "removeWindowTriggered", "Delete To-do List", tagged(Tag::TagDeleteList));
    // The lists' entries follow, rebuilt before the menu opens.
    addSeparator(menu);
}

// ---- Help

HelpMenuActions::HelpMenuActions(const Binder &binder)
    : MenuArea("Help", binder)
{
    QUILORA_MENU_COMMAND(helpTriggered);
    QUILORA_MENU_COMMAND(quiloraFAQTriggered);
    QUILORA_MENU_COMMAND(quiloraMobileTriggered);
    QUILORA_MENU_COMMAND(contactSupportTriggered);
    QUILORA_MENU_COMMAND(aboutTriggered);
}

void HelpMenuActions::fill(QMenu *menu)
{
    addItem(menu, "helpTriggered", "Quilora Help", keyed(QKeySequence(Qt::Key_F1)));
    addItem(menu, "quiloraFAQTriggered", "Frequently Asked Questions");
    addItem(menu, "quiloraMobileTriggered", "Quilora for Mobile");
    addItem(menu, "contactSupportTriggered", "Contact Support");
    addSeparator(menu);
    addItem(menu, "aboutTriggered", "About Quilora");
}

// ---- All areas

MenuAreas::MenuAreas(const MenuArea::Binder &binder)
    : app(binder)
    , file(binder)
    , edit(binder)
    , format(binder)
    , todo(binder)
    , list(binder)
    , window(binder)
    , help(binder)
{
}

// Ignores the command's name and uses only the method pointer, so the name matters for finding a
// command, not for calling it. The returned handlers hold the delegate as a plain pointer: it must
// outlive every menu item that can still fire.
MenuArea::Binder MenuAreas::delegateBinder(QuiloraAppDelegate *delegate)
{
    return [delegate](const char *, MenuArea::Method method) -> MenuArea::Handler {
        return [delegate, method](QAction *sender) { (delegate->*method)(sender); };
    };
}

// The pointers lead to this object's own members, so they are valid only while this MenuAreas
// lives, and a copy of it would return different ones. A new area has to be added here as well as
// to the class and the constructor.
QList<MenuArea *> MenuAreas::all()
{
    return {&app, &file, &edit, &format, &todo, &list, &window, &help};
}
