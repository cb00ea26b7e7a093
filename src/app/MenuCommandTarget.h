#pragma once

class QAction;
class QMenu;

// The receiver of every menu item that MainInterface builds: the application delegate implements
// these. Each command receives the item that sent it (its tag is the item's data, see
// MainInterface::tagOf). A command not overridden yet logs that it is not available.
//
// menuNeedsUpdate runs just before one of the refreshed menus opens (the Window, Format, To-do,
// List, Open Recent, status, Dock, todo context, list context and list-settings menus); then, in
// every menu that enables its items automatically, validateMenuItem decides each command item's
// enabled state (it may also tick the item).
//
// A command that is not overridden calls commandNotImplemented, which logs that the command is
// not available yet.
class MenuCommandTarget
{
public:
    virtual ~MenuCommandTarget();

    virtual void menuNeedsUpdate(QMenu *menu);
    virtual bool validateMenuItem(QAction *item);

    // Application and windows
    virtual void preferencesMenuItemSelected(QAction *sender);
    virtual void hideAllMenuItemSelected(QAction *sender);
    virtual void showAllMenuItemSelected(QAction *sender);
    virtual void todoWindowMenuItemSelected(QAction *sender);
    virtual void activateWindowMenuItemSelected(QAction *sender);
    virtual void addTodoToListMenuItemSelected(QAction *sender);
    virtual void quickAddTodoMenuItemSelected(QAction *sender);
    virtual void newWindowMenuItemSelected(QAction *sender);
    virtual void quitMenuItemSelected(QAction *sender);
    virtual void quiloraFAQMenuItemSelected(QAction *sender);
    virtual void quiloraMobileMenuItemSelected(QAction *sender);
    virtual void contactSupportMenuItemSelected(QAction *sender);
    virtual void helpMenuItemSelected(QAction *sender);

    // Undo and the font panel
    virtual void undo(QAction *sender);
    virtual void redo(QAction *sender);
    virtual void orderFrontFontPanel(QAction *sender);

    // Lists
    virtual void hideWindowMenuItemSelected(QAction *sender);
    virtual void removeWindowMenuItemSelected(QAction *sender);
    virtual void sortAutomaticallyMenuItemSelected(QAction *sender);
    virtual void sortByTitleMenuItemSelected(QAction *sender);
    virtual void listSettingsMenuItemSelected(QAction *sender);
    virtual void showHideRepeatingTasksMenuItemSelected(QAction *sender);
    virtual void hideCompletedMenuItemSelected(QAction *sender);
    virtual void duplicateListMenuItemSelected(QAction *sender);
    virtual void makeWindowDefaultMenuItemSelected(QAction *sender);
    virtual void translucentWindowMenuItemSelected(QAction *sender);
    virtual void floatingWindowMenuItemSelected(QAction *sender);
    virtual void renameListMenuItemSelected(QAction *sender);
    virtual void rolledUpWindowMenuItemSelected(QAction *sender);
    virtual void copyAllTodosMenuItemSelected(QAction *sender);
    virtual void pasteTodosMenuItemSelected(QAction *sender);
    virtual void windowBackgroundImageSelected(QAction *sender);

    // Todos
    virtual void addTaskMenuItemSelected(QAction *sender);
    virtual void removeTaskMenuItemSelected(QAction *sender);
    virtual void removeCompletedTasksInCurrentWindowMenuItemSelected(QAction *sender);
    virtual void moveUpTaskMenuItemSelected(QAction *sender);
    virtual void moveDownTaskMenuItemSelected(QAction *sender);
    virtual void moveToTopTaskMenuItemSelected(QAction *sender);
    virtual void moveToBottomTaskMenuItemSelected(QAction *sender);
    virtual void completedTaskMenuItemSelected(QAction *sender);
    virtual void urgentTaskMenuItemSelected(QAction *sender);
    virtual void todoOptionsMenuItemSelected(QAction *sender);
    virtual void strikeoutFontMenuItemSelected(QAction *sender);
    virtual void boldFontMenuItemSelected(QAction *sender);
    virtual void italicFontMenuItemSelected(QAction *sender);
    virtual void underlineFontMenuItemSelected(QAction *sender);

    // Colours
    virtual void textColorWindowMenuItemSelected(QAction *sender);
    virtual void textColorSelected(QAction *sender);
    virtual void showColorPanelForCurrentListBackgroundSelection(QAction *sender);
    virtual void currentListBackgroundColorSelected(QAction *sender);
    virtual void todoItemTextColorSelected(QAction *sender);

    // Backups, import, export, mail and print
    virtual void saveBackupAsMenuItemSelected(QAction *sender);
    virtual void openBackupMenuItemSelected(QAction *sender);
    virtual void recentBackupFileMenuItemSelected(QAction *sender);
    virtual void importTodosMenuItemSelected(QAction *sender);
    virtual void exportTodosMenuItemSelected(QAction *sender);
    virtual void mailTodosMenuItemSelected(QAction *sender);
    virtual void printTodosMenuItemSelected(QAction *sender);

protected:
    virtual void commandNotImplemented(const char *command, QAction *sender);
};
