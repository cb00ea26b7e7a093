#include "SyncLocalSnapshot.h"

#include "SyncFields.h"
#include "model/QuiloraData.h"
#include "model/TodoListData.h"
#include "model/TodoPreferences.h"

SyncLocalSnapshot SyncLocalSnapshot::take(const QuiloraData &database, const TodoPreferences *preferences, bool pristine)
{
    SyncLocalSnapshot snapshot;
    snapshot.pristine = pristine;
    snapshot.lists.reserve(size_t(database.lists().size()));
    std::vector<const TodoData *> stack;
    for (const auto &list : database.lists()) {
        List taken;
        taken.guid = list->compactGuid();
        taken.fields = SyncFields::syncedFields(SyncFields::Kind::List, list->saveTodictionaryWithoutTodos());
        // The blocks in pre-order: a pointer each, shared with the todo (the worker reads them).
        for (auto it = list->rootTodos().crbegin(); it != list->rootTodos().crend(); ++it)
            stack.push_back(it->get());
        // Siblings are pushed last to first so the first is popped next: roots A and B, with C
        // under A, give A, C, B. The merge compares this sequence with the recorded order, so
        // another walk would count as a reorder.
        while (!stack.empty()) {
            const TodoData *todo = stack.back();
            stack.pop_back();
            taken.todos.push_back(todo->sharedStoredIn(list));
            const auto &subtodos = todo->subtodos();
            for (auto it = subtodos.crbegin(); it != subtodos.crend(); ++it)
                stack.push_back(it->get());
        }
        snapshot.lists.push_back(std::move(taken));
    }
    // With null preferences both maps stay empty, and the merge then adds no local version of
    // them.
    if (preferences) {
        // Made once: what preferences are before anyone sets them does not change.
        static const QVariantMap defaults =
            SyncFields::syncedFields(SyncFields::Kind::Preferences, TodoPreferences::defaultDictionary());
        snapshot.preferences = SyncFields::syncedFields(SyncFields::Kind::Preferences, preferences->saveToDictionary());
        snapshot.defaultPreferences = defaults;
    }
    return snapshot;
}
