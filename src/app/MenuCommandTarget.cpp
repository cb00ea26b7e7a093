/*
 * Supplies the fallback behaviour of every menu command, so that a subclass can override just the
 * ones it supports. Each default passes its own name to commandNotImplemented, which writes one
 * log line and does nothing else. As that function is virtual, a subclass can change the reaction
 * to all unsupported commands in one place.
 */
#include "MenuCommandTarget.h"

#include <QDebug>

// Defined here rather than in the header, which gives common compilers one file in which to place
// the class's virtual table.
MenuCommandTarget::~MenuCommandTarget() = default;

// Menus with fixed contents need no refresh, so doing nothing is a valid default.
void MenuCommandTarget::menuNeedsUpdate(QMenu *) {}

// Items stay enabled unless a subclass decides otherwise; a command without an override can
// therefore still be chosen, and then logs.
bool MenuCommandTarget::validateMenuItem(QAction *) { return true; }

void MenuCommandTarget::commandNotImplemented(const char *command, QAction *)
{
    // noquote keeps qInfo from wrapping the message in quotation marks. Choosing Undo without an
    // override logs "Menu command undo is not available yet".
    qInfo().noquote() << QStringLiteral("Menu command %1 is not available yet").arg(QLatin1String(command));
}

// Each default names its own command, so the name in the log always matches the method.
#define QUILORA_NOT_YET(method) \
    void MenuCommandTarget::method(QAction *sender) { commandNotImplemented(#method, sender); }

// Each command declared in the header needs a line here: a virtual method that is declared but
// never defined makes the link fail. The macro turns its argument into both the method's name and
// the logged text.
QUILORA_NOT_YET(preferencesMenuItemSelected)
QUILORA_NOT_YET(hideAllMenuItemSelected)
QUILORA_NOT_YET(showAllMenuItemSelected)
QUILORA_NOT_YET(todoWindowMenuItemSelected)
QUILORA_NOT_YET(activateWindowMenuItemSelected)
QUILORA_NOT_YET(addTodoToListMenuItemSelected)
QUILORA_NOT_YET(quickAddTodoMenuItemSelected)
QUILORA_NOT_YET(newWindowMenuItemSelected)
QUILORA_NOT_YET(quitMenuItemSelected)
QUILORA_NOT_YET(quiloraFAQMenuItemSelected)
QUILORA_NOT_YET(quiloraMobileMenuItemSelected)
QUILORA_NOT_YET(contactSupportMenuItemSelected)
QUILORA_NOT_YET(helpMenuItemSelected)
QUILORA_NOT_YET(undo)
QUILORA_NOT_YET(redo)
QUILORA_NOT_YET(orderFrontFontPanel)
QUILORA_NOT_YET(hideWindowMenuItemSelected)
QUILORA_NOT_YET(removeWindowMenuItemSelected)
QUILORA_NOT_YET(sortAutomaticallyMenuItemSelected)
QUILORA_NOT_YET(sortByTitleMenuItemSelected)
QUILORA_NOT_YET(listSettingsMenuItemSelected)
QUILORA_NOT_YET(showHideRepeatingTasksMenuItemSelected)
QUILORA_NOT_YET(hideCompletedMenuItemSelected)
QUILORA_NOT_YET(duplicateListMenuItemSelected)
QUILORA_NOT_YET(makeWindowDefaultMenuItemSelected)
QUILORA_NOT_YET(translucentWindowMenuItemSelected)
QUILORA_NOT_YET(floatingWindowMenuItemSelected)
QUILORA_NOT_YET(renameListMenuItemSelected)
QUILORA_NOT_YET(rolledUpWindowMenuItemSelected)
QUILORA_NOT_YET(copyAllTodosMenuItemSelected)
QUILORA_NOT_YET(pasteTodosMenuItemSelected)
QUILORA_NOT_YET(windowBackgroundImageSelected)
QUILORA_NOT_YET(addTaskMenuItemSelected)
QUILORA_NOT_YET(removeTaskMenuItemSelected)
QUILORA_NOT_YET(removeCompletedTasksInCurrentWindowMenuItemSelected)
QUILORA_NOT_YET(moveUpTaskMenuItemSelected)
QUILORA_NOT_YET(moveDownTaskMenuItemSelected)
QUILORA_NOT_YET(moveToTopTaskMenuItemSelected)
QUILORA_NOT_YET(moveToBottomTaskMenuItemSelected)
QUILORA_NOT_YET(completedTaskMenuItemSelected)
QUILORA_NOT_YET(urgentTaskMenuItemSelected)
QUILORA_NOT_YET(todoOptionsMenuItemSelected)
QUILORA_NOT_YET(strikeoutFontMenuItemSelected)
QUILORA_NOT_YET(boldFontMenuItemSelected)
QUILORA_NOT_YET(italicFontMenuItemSelected)
QUILORA_NOT_YET(underlineFontMenuItemSelected)
QUILORA_NOT_YET(textColorWindowMenuItemSelected)
QUILORA_NOT_YET(textColorSelected)
QUILORA_NOT_YET(showColorPanelForCurrentListBackgroundSelection)
QUILORA_NOT_YET(currentListBackgroundColorSelected)
QUILORA_NOT_YET(todoItemTextColorSelected)
QUILORA_NOT_YET(saveBackupAsMenuItemSelected)
QUILORA_NOT_YET(openBackupMenuItemSelected)
QUILORA_NOT_YET(recentBackupFileMenuItemSelected)
QUILORA_NOT_YET(importTodosMenuItemSelected)
QUILORA_NOT_YET(exportTodosMenuItemSelected)
QUILORA_NOT_YET(mailTodosMenuItemSelected)
QUILORA_NOT_YET(printTodosMenuItemSelected)

#undef QUILORA_NOT_YET
