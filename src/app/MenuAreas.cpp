#include "MenuAreas.h"

#include "MainInterface.h"
#include "QuiloraAppDelegate.h"

#include <QMenu>

using Tag = MainInterface::Tag;

// ---- Quilora

AppMenuActions::AppMenuActions(const Binder &binder)
    : MenuArea("Quilora", binder)
{
    QUILORA_MENU_COMMAND(preferencesMenuItemSelected);
    QUILORA_MENU_COMMAND(quitMenuItemSelected);
}

void AppMenuActions::fill(QMenu *menu)
{
    addItem(menu, "preferencesMenuItemSelected", "Preferences...", keyed(QKeySequence(Qt::CTRL | Qt::Key_Comma)));
    addSeparator(menu);
    addItem(menu, "quitMenuItemSelected", "Quit Quilora", keyed(QKeySequence(Qt::CTRL | Qt::Key_Q)));
}

// ---- File

FileMenuActions::FileMenuActions(const Binder &binder)
    : MenuArea("File", binder)
{
    QUILORA_MENU_COMMAND(newWindowMenuItemSelected);
    QUILORA_MENU_COMMAND(openBackupMenuItemSelected);
    QUILORA_MENU_COMMAND(recentBackupFileMenuItemSelected);
    QUILORA_MENU_COMMAND(saveBackupAsMenuItemSelected);
    QUILORA_MENU_COMMAND(importTodosMenuItemSelected);
    QUILORA_MENU_COMMAND(exportTodosMenuItemSelected);
    QUILORA_MENU_COMMAND(mailTodosMenuItemSelected);
    QUILORA_MENU_COMMAND(printTodosMenuItemSelected);
}

void FileMenuActions::fill(QMenu *menu)
{
    addItem(menu, "newWindowMenuItemSelected", "New To-do List", keyed(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_N)));
    addSeparator(menu);
    addItem(menu, "openBackupMenuItemSelected", "Open Backup...", keyed(QKeySequence(Qt::CTRL | Qt::Key_O)));
    m_openRecent = addSubmenu(menu, "Open Recent");
    addItem(menu, "saveBackupAsMenuItemSelected", "Save Backup As...",
            keyed(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S)));
    addSeparator(menu);
    addItem(menu, "importTodosMenuItemSelected", "Import...", keyed(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_I)));
    // The list window answers the keys of these three itself.
    addItem(menu, "exportTodosMenuItemSelected", "Export...");
    addItem(menu, "mailTodosMenuItemSelected", "Mail...");
    addItem(menu, "printTodosMenuItemSelected", "Print...");
}

// ---- Edit

EditMenuActions::EditMenuActions(const Binder &binder)
    : MenuArea("Edit", binder)
{
    QUILORA_MENU_COMMAND(undo);
    QUILORA_MENU_COMMAND(redo);
    QUILORA_MENU_COMMAND(copyAllTodosMenuItemSelected);
    QUILORA_MENU_COMMAND(pasteTodosMenuItemSelected);
}

void EditMenuActions::fill(QMenu *menu)
{
    ItemOptions undo;
    undo.keys = QKeySequence::keyBindings(QKeySequence::Undo);
    addItem(menu, "undo", "Undo", undo);
    ItemOptions redo;
    redo.keys = QKeySequence::keyBindings(QKeySequence::Redo);
    addItem(menu, "redo", "Redo", redo);
    addSeparator(menu);
    addItem(menu, "copyAllTodosMenuItemSelected", "Copy All To-dos", keyed(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_C)));
    // The usual paste key when no text field has the keyboard (a field takes it first).
    ItemOptions paste;
    paste.keys = {QKeySequence(Qt::CTRL | Qt::Key_V), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_V)};
    addItem(menu, "pasteTodosMenuItemSelected", "Paste To-dos", paste);
}

// ---- Format

FormatMenuActions::FormatMenuActions(const Binder &binder)
    : MenuArea("Format", binder)
{
    QUILORA_MENU_COMMAND(orderFrontFontPanel);
    QUILORA_MENU_COMMAND(boldFontMenuItemSelected);
    QUILORA_MENU_COMMAND(italicFontMenuItemSelected);
    QUILORA_MENU_COMMAND(underlineFontMenuItemSelected);
    QUILORA_MENU_COMMAND(strikeoutFontMenuItemSelected);
}

void FormatMenuActions::fill(QMenu *menu)
{
    addItem(menu, "orderFrontFontPanel", "Show Fonts", keyed(QKeySequence(Qt::CTRL | Qt::Key_T)));
    addSeparator(menu);
    addItem(menu, "boldFontMenuItemSelected", "Bold", keyed(QKeySequence(Qt::CTRL | Qt::Key_B), Tag::TagBold, true));
    addItem(menu, "italicFontMenuItemSelected", "Italic", keyed(QKeySequence(Qt::CTRL | Qt::Key_I), Tag::TagItalic, true));
    addItem(menu, "underlineFontMenuItemSelected", "Underline",
            keyed(QKeySequence(Qt::CTRL | Qt::Key_U), Tag::TagUnderline, true));
    addItem(menu, "strikeoutFontMenuItemSelected", "Strikethrough",
            keyed(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_X), Tag::TagStrikeThrough, true));
}

// ---- To-do

TodoMenuActions::TodoMenuActions(const Binder &binder)
    : MenuArea("To-do", binder)
{
    QUILORA_MENU_COMMAND(addTaskMenuItemSelected);
    QUILORA_MENU_COMMAND(quickAddTodoMenuItemSelected);
    QUILORA_MENU_COMMAND(addTodoToListMenuItemSelected);
    QUILORA_MENU_COMMAND(removeTaskMenuItemSelected);
    QUILORA_MENU_COMMAND(removeCompletedTasksInCurrentWindowMenuItemSelected);
    QUILORA_MENU_COMMAND(completedTaskMenuItemSelected);
    QUILORA_MENU_COMMAND(urgentTaskMenuItemSelected);
    QUILORA_MENU_COMMAND(todoOptionsMenuItemSelected);
    QUILORA_MENU_COMMAND(moveUpTaskMenuItemSelected);
    QUILORA_MENU_COMMAND(moveDownTaskMenuItemSelected);
    QUILORA_MENU_COMMAND(moveToTopTaskMenuItemSelected);
    QUILORA_MENU_COMMAND(moveToBottomTaskMenuItemSelected);
    QUILORA_MENU_COMMAND(todoItemTextColorSelected);
}

void TodoMenuActions::fill(QMenu *menu)
{
    addItem(menu, "addTaskMenuItemSelected", "New To-do", keyed(QKeySequence(Qt::CTRL | Qt::Key_N)));
    addItem(menu, "removeTaskMenuItemSelected", "Remove To-do");
    addItem(menu, "removeCompletedTasksInCurrentWindowMenuItemSelected", "Remove Completed To-dos");
    addSeparator(menu);
    addItem(menu, "completedTaskMenuItemSelected", "Completed", tagged(Tag::TagCompleted, true));
    addItem(menu, "urgentTaskMenuItemSelected", "Urgent", tagged(Tag::TagUrgent, true));
    addItem(menu, "todoOptionsMenuItemSelected", "Options...",
            keyed(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_O), Tag::TagTodoOptions));
    addSeparator(menu);
    addItem(menu, "moveUpTaskMenuItemSelected", "Move Up", keyed(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Up)));
    addItem(menu, "moveDownTaskMenuItemSelected", "Move Down", keyed(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Down)));
    addItem(menu, "moveToTopTaskMenuItemSelected", "Move to Top", keyed(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Home)));
    addItem(menu, "moveToBottomTaskMenuItemSelected", "Move to Bottom",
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
    QUILORA_MENU_COMMAND(renameListMenuItemSelected);
    QUILORA_MENU_COMMAND(duplicateListMenuItemSelected);
    QUILORA_MENU_COMMAND(listSettingsMenuItemSelected);
    QUILORA_MENU_COMMAND(hideCompletedMenuItemSelected);
    QUILORA_MENU_COMMAND(showHideRepeatingTasksMenuItemSelected);
    QUILORA_MENU_COMMAND(sortAutomaticallyMenuItemSelected);
    QUILORA_MENU_COMMAND(sortByTitleMenuItemSelected);
    QUILORA_MENU_COMMAND(floatingWindowMenuItemSelected);
    QUILORA_MENU_COMMAND(translucentWindowMenuItemSelected);
    QUILORA_MENU_COMMAND(rolledUpWindowMenuItemSelected);
    QUILORA_MENU_COMMAND(currentListBackgroundColorSelected);
    QUILORA_MENU_COMMAND(showColorPanelForCurrentListBackgroundSelection);
    QUILORA_MENU_COMMAND(windowBackgroundImageSelected);
    QUILORA_MENU_COMMAND(textColorSelected);
    QUILORA_MENU_COMMAND(textColorWindowMenuItemSelected);
}

void ListMenuActions::addBackgroundItems(QMenu *menu, int imageTag) const
{
    for (int i = 0; i < MainInterface::BackgroundSwatchCount; ++i)
        addItem(menu, "currentListBackgroundColorSelected", "", tagged(Tag::TagFirstBackgroundSwatch + i, true));
    addItem(menu, "showColorPanelForCurrentListBackgroundSelection", "Custom Background Color...",
            tagged(Tag::TagCustomBackgroundColor, true));
    addItem(menu, "windowBackgroundImageSelected", "Background Image...", tagged(imageTag, true));
}

void ListMenuActions::fill(QMenu *menu)
{
    addItem(menu, "renameListMenuItemSelected", "Rename List", keyed(QKeySequence(Qt::Key_F2)));
    addItem(menu, "duplicateListMenuItemSelected", "Duplicate List", keyed(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_D)));
    addItem(menu, "listSettingsMenuItemSelected", "List Settings...");
    addSeparator(menu);
    addItem(menu, "sortAutomaticallyMenuItemSelected", "Sort Automatically");
    addItem(menu, "sortByTitleMenuItemSelected", "Sort by Title");
    addSeparator(menu);
    addItem(menu, "floatingWindowMenuItemSelected", "Floating", tagged(Tag::TagFloating, true));
    addItem(menu, "translucentWindowMenuItemSelected", "Translucent", tagged(Tag::TagTranslucent, true));
    addItem(menu, "rolledUpWindowMenuItemSelected", "Rolled Up",
            keyed(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_R), Tag::TagRolledUp, true));
    addSeparator(menu);
    // Among the menu's other items, the swatches are headed as the submenus are titled.
    menu->addAction(localized("Background Color"))->setEnabled(false);
    addBackgroundItems(menu, Tag::TagListBackgroundImage);
    addSeparator(menu);
    m_textColorGrid = addViewItem(menu, "textColorSelected", "Text Color");
    addItem(menu, "textColorWindowMenuItemSelected", "Other Text Color...", tagged(Tag::TagListTextColorPanel));
}

// ---- Window

WindowMenuActions::WindowMenuActions(const Binder &binder)
    : MenuArea("Window", binder)
{
    QUILORA_MENU_COMMAND(showAllMenuItemSelected);
    QUILORA_MENU_COMMAND(hideAllMenuItemSelected);
    QUILORA_MENU_COMMAND(makeWindowDefaultMenuItemSelected);
    QUILORA_MENU_COMMAND(hideWindowMenuItemSelected);
    QUILORA_MENU_COMMAND(removeWindowMenuItemSelected);
    QUILORA_MENU_COMMAND(todoWindowMenuItemSelected);
    QUILORA_MENU_COMMAND(activateWindowMenuItemSelected);
}

void WindowMenuActions::fill(QMenu *menu)
{
    addItem(menu, "showAllMenuItemSelected", "Show All Lists");
    addItem(menu, "hideAllMenuItemSelected", "Hide All Lists");
    addSeparator(menu);
    addItem(menu, "makeWindowDefaultMenuItemSelected", "Make Window Default", tagged(Tag::TagDefaultList, true));
    addItem(menu, "hideWindowMenuItemSelected", "Hide To-do List", keyed(QKeySequence(Qt::CTRL | Qt::Key_W), Tag::TagHideList));
    addItem(menu, "removeWindowMenuItemSelected", "Delete To-do List", tagged(Tag::TagDeleteList));
    // The lists' entries follow, rebuilt before the menu opens.
    addSeparator(menu);
}

// ---- Help

HelpMenuActions::HelpMenuActions(const Binder &binder)
    : MenuArea("Help", binder)
{
    QUILORA_MENU_COMMAND(helpMenuItemSelected);
    QUILORA_MENU_COMMAND(quiloraFAQMenuItemSelected);
    QUILORA_MENU_COMMAND(quiloraMobileMenuItemSelected);
    QUILORA_MENU_COMMAND(contactSupportMenuItemSelected);
    QUILORA_MENU_COMMAND(aboutMenuItemSelected);
}

void HelpMenuActions::fill(QMenu *menu)
{
    addItem(menu, "helpMenuItemSelected", "Quilora Help", keyed(QKeySequence(Qt::Key_F1)));
    addItem(menu, "quiloraFAQMenuItemSelected", "Frequently Asked Questions");
    addItem(menu, "quiloraMobileMenuItemSelected", "Quilora for Mobile");
    addItem(menu, "contactSupportMenuItemSelected", "Contact Support");
    addSeparator(menu);
    addItem(menu, "aboutMenuItemSelected", "About Quilora");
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

MenuArea::Binder MenuAreas::delegateBinder(QuiloraAppDelegate *delegate)
{
    return [delegate](const char *, MenuArea::Method method) -> MenuArea::Handler {
        return [delegate, method](QAction *sender) { (delegate->*method)(sender); };
    };
}

QList<MenuArea *> MenuAreas::all()
{
    return {&app, &file, &edit, &format, &todo, &list, &window, &help};
}
