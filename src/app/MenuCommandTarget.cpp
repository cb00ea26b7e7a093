#include "MenuCommandTarget.h"

#include <QDebug>

MenuCommandTarget::~MenuCommandTarget() = default;

void MenuCommandTarget::menuNeedsUpdate(QMenu *) {}

bool MenuCommandTarget::validateMenuItem(QAction *) { return true; }

void MenuCommandTarget::notAvailable(const char *command)
{
    qInfo().noquote() << QStringLiteral("Menu command %1 is not available yet").arg(QLatin1String(command));
}

void MenuCommandTarget::preferencesMenuItemSelected(QAction *) { notAvailable("preferencesMenuItemSelected"); }
void MenuCommandTarget::hideAllMenuItemSelected(QAction *) { notAvailable("hideAllMenuItemSelected"); }
void MenuCommandTarget::showAllMenuItemSelected(QAction *) { notAvailable("showAllMenuItemSelected"); }
void MenuCommandTarget::todoWindowMenuItemSelected(QAction *) { notAvailable("todoWindowMenuItemSelected"); }
void MenuCommandTarget::activateWindowMenuItemSelected(QAction *) { notAvailable("activateWindowMenuItemSelected"); }
void MenuCommandTarget::addTodoToListMenuItemSelected(QAction *) { notAvailable("addTodoToListMenuItemSelected"); }
void MenuCommandTarget::quickAddTodoMenuItemSelected(QAction *) { notAvailable("quickAddTodoMenuItemSelected"); }
void MenuCommandTarget::newWindowMenuItemSelected(QAction *) { notAvailable("newWindowMenuItemSelected"); }
void MenuCommandTarget::quitMenuItemSelected(QAction *) { notAvailable("quitMenuItemSelected"); }
void MenuCommandTarget::quiloraFAQMenuItemSelected(QAction *) { notAvailable("quiloraFAQMenuItemSelected"); }
void MenuCommandTarget::quiloraMobileMenuItemSelected(QAction *) { notAvailable("quiloraMobileMenuItemSelected"); }
void MenuCommandTarget::contactSupportMenuItemSelected(QAction *) { notAvailable("contactSupportMenuItemSelected"); }
void MenuCommandTarget::helpMenuItemSelected(QAction *) { notAvailable("helpMenuItemSelected"); }
void MenuCommandTarget::undo(QAction *) { notAvailable("undo"); }
void MenuCommandTarget::redo(QAction *) { notAvailable("redo"); }
void MenuCommandTarget::orderFrontFontPanel(QAction *) { notAvailable("orderFrontFontPanel"); }
void MenuCommandTarget::hideWindowMenuItemSelected(QAction *) { notAvailable("hideWindowMenuItemSelected"); }
void MenuCommandTarget::removeWindowMenuItemSelected(QAction *) { notAvailable("removeWindowMenuItemSelected"); }
void MenuCommandTarget::sortAutomaticallyMenuItemSelected(QAction *) { notAvailable("sortAutomaticallyMenuItemSelected"); }
void MenuCommandTarget::sortByTitleMenuItemSelected(QAction *) { notAvailable("sortByTitleMenuItemSelected"); }
void MenuCommandTarget::listSettingsMenuItemSelected(QAction *) { notAvailable("listSettingsMenuItemSelected"); }
void MenuCommandTarget::showHideRepeatingTasksMenuItemSelected(QAction *) { notAvailable("showHideRepeatingTasksMenuItemSelected"); }
void MenuCommandTarget::hideCompletedMenuItemSelected(QAction *) { notAvailable("hideCompletedMenuItemSelected"); }
void MenuCommandTarget::duplicateListMenuItemSelected(QAction *) { notAvailable("duplicateListMenuItemSelected"); }
void MenuCommandTarget::makeWindowDefaultMenuItemSelected(QAction *) { notAvailable("makeWindowDefaultMenuItemSelected"); }
void MenuCommandTarget::translucentWindowMenuItemSelected(QAction *) { notAvailable("translucentWindowMenuItemSelected"); }
void MenuCommandTarget::floatingWindowMenuItemSelected(QAction *) { notAvailable("floatingWindowMenuItemSelected"); }
void MenuCommandTarget::renameListMenuItemSelected(QAction *) { notAvailable("renameListMenuItemSelected"); }
void MenuCommandTarget::rolledUpWindowMenuItemSelected(QAction *) { notAvailable("rolledUpWindowMenuItemSelected"); }
void MenuCommandTarget::copyAllTodosMenuItemSelected(QAction *) { notAvailable("copyAllTodosMenuItemSelected"); }
void MenuCommandTarget::pasteTodosMenuItemSelected(QAction *) { notAvailable("pasteTodosMenuItemSelected"); }
void MenuCommandTarget::windowBackgroundImageSelected(QAction *) { notAvailable("windowBackgroundImageSelected"); }
void MenuCommandTarget::addTaskMenuItemSelected(QAction *) { notAvailable("addTaskMenuItemSelected"); }
void MenuCommandTarget::removeTaskMenuItemSelected(QAction *) { notAvailable("removeTaskMenuItemSelected"); }
void MenuCommandTarget::removeCompletedTasksInCurrentWindowMenuItemSelected(QAction *) { notAvailable("removeCompletedTasksInCurrentWindowMenuItemSelected"); }
void MenuCommandTarget::moveUpTaskMenuItemSelected(QAction *) { notAvailable("moveUpTaskMenuItemSelected"); }
void MenuCommandTarget::moveDownTaskMenuItemSelected(QAction *) { notAvailable("moveDownTaskMenuItemSelected"); }
void MenuCommandTarget::moveToTopTaskMenuItemSelected(QAction *) { notAvailable("moveToTopTaskMenuItemSelected"); }
void MenuCommandTarget::moveToBottomTaskMenuItemSelected(QAction *) { notAvailable("moveToBottomTaskMenuItemSelected"); }
void MenuCommandTarget::completedTaskMenuItemSelected(QAction *) { notAvailable("completedTaskMenuItemSelected"); }
void MenuCommandTarget::urgentTaskMenuItemSelected(QAction *) { notAvailable("urgentTaskMenuItemSelected"); }
void MenuCommandTarget::todoOptionsMenuItemSelected(QAction *) { notAvailable("todoOptionsMenuItemSelected"); }
void MenuCommandTarget::strikeoutFontMenuItemSelected(QAction *) { notAvailable("strikeoutFontMenuItemSelected"); }
void MenuCommandTarget::textColorWindowMenuItemSelected(QAction *) { notAvailable("textColorWindowMenuItemSelected"); }
void MenuCommandTarget::textColorSelected(QAction *) { notAvailable("textColorSelected"); }
void MenuCommandTarget::showColorPanelForCurrentListBackgroundSelection(QAction *) { notAvailable("showColorPanelForCurrentListBackgroundSelection"); }
void MenuCommandTarget::currentListBackgroundColorSelected(QAction *) { notAvailable("currentListBackgroundColorSelected"); }
void MenuCommandTarget::todoItemTextColorSelected(QAction *) { notAvailable("todoItemTextColorSelected"); }
void MenuCommandTarget::saveBackupAsMenuItemSelected(QAction *) { notAvailable("saveBackupAsMenuItemSelected"); }
void MenuCommandTarget::openBackupMenuItemSelected(QAction *) { notAvailable("openBackupMenuItemSelected"); }
void MenuCommandTarget::recentBackupFileMenuItemSelected(QAction *) { notAvailable("recentBackupFileMenuItemSelected"); }
void MenuCommandTarget::importTodosMenuItemSelected(QAction *) { notAvailable("importTodosMenuItemSelected"); }
void MenuCommandTarget::exportTodosMenuItemSelected(QAction *) { notAvailable("exportTodosMenuItemSelected"); }
void MenuCommandTarget::mailTodosMenuItemSelected(QAction *) { notAvailable("mailTodosMenuItemSelected"); }
void MenuCommandTarget::printTodosMenuItemSelected(QAction *) { notAvailable("printTodosMenuItemSelected"); }
