// What a changed preference does to the running program.

#include "TodoUIController.h"

#include "QuiloraAppDelegate.h"
#include "listwindow/TodoItemView.h"
#include "listwindow/TodoWindow.h"
#include "model/QuiloraData.h"
#include "model/TodoData.h"
#include "model/TodoDataController.h"
#include "model/TodoListData.h"

// Carries out one effect on the running program. Effects that need the delegate or the data
// controller do nothing while that object is missing, and the window effects reach only the
// windows in the registry. The switch has no default branch, so a new enum value has no effect
// until it gets a case here.
void TodoUIController::applyPreferenceEffect(PreferenceEffect effect)
{
    QuiloraAppDelegate *delegate = applicationDelegate();
    switch (effect) {
    case PreferenceEffect::SaveDatabaseDelayed:
        if (m_dataController)
            m_dataController->saveDatabaseDelayed();
        break;
    case PreferenceEffect::CheckTodosToRemove:
        if (m_dataController)
            m_dataController->requestRemovalCheck(0);
        break;
    case PreferenceEffect::RefreshColorMenuItems:
        if (delegate)
            delegate->refreshColorMenuItems();
        break;
    case PreferenceEffect::SetupMenuImages:
        if (delegate)
            delegate->setupMenuImages();
        break;
    case PreferenceEffect::SetupListWindowsOpacities: setupListWindowsOpacities(); break;
    case PreferenceEffect::ShowHideTaskbarEntry: showHideTaskbarEntry(); break;
    case PreferenceEffect::SetupTrayIcon: setupTrayIcon(); break;
    case PreferenceEffect::RefreshListWindows: refreshListWindows(); break;
    case PreferenceEffect::SetupBadge: setupBadgeNumber(); break;
    case PreferenceEffect::SetupShowOnAllWorkspaces:
        for (TodoListWindow *window : m_registry.windows())
            window->setupShowOnAllWorkspaces();
        break;
    case PreferenceEffect::LayoutListWindows:
        for (TodoListWindow *window : m_registry.windows())
            window->layoutItems();
        break;
    case PreferenceEffect::LayoutRows:
        for (TodoListWindow *window : m_registry.windows()) {
            if (auto *todoWindow = dynamic_cast<TodoWindow *>(window))
                for (TodoItemView *row : todoWindow->todoViews())
                    row->layout();
            window->layoutItems();
        }
        break;
    case PreferenceEffect::SetupSpellchecking:
        for (TodoListWindow *window : m_registry.windows())
            if (auto *todoWindow = dynamic_cast<TodoWindow *>(window))
                for (TodoItemView *row : todoWindow->todoViews())
                    row->setupSpellchecking();
        break;
    case PreferenceEffect::ToggleSync:
        if (delegate)
            delegate->toggleFolderSync();
        break;
    case PreferenceEffect::LimitAllListsToTopLevel:
        if (const auto db = database()) {
            // The order matters: the parents are limited first, then the list is sorted with its
            // new nesting, and the window reloads last so that it shows the finished result. A
            // list without a window changes in the data only.
            for (const auto &list : db->lists()) {
                db->limitParentsInListIfNeeded(*list);
                db->autoSortTodosInList(*list);
                if (TodoListWindow *window = windowOfList(list.get()))
                    window->reloadTodoData();
            }
        }
        break;
    case PreferenceEffect::SetupGlobalShortcuts:
        if (delegate)
            delegate->setupGlobalShortcuts();
        break;
    }
}

int TodoUIController::deepestTodoLevel() const
{
    int deepest = 0;
    if (const auto db = database())
        for (const auto &list : db->lists())
            for (const auto &todo : list->allTodos())
                deepest = std::max(deepest, todo->todoLevel());
    return deepest;
}
