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
    for (const auto &list : database.lists()) {
        const auto stored = list->stored();
        List taken;
        taken.guid = list->compactGuid();
        taken.fields = SyncFields::syncedFields(SyncFields::Kind::List, stored->settings);
        taken.todos.reserve(stored->todos.size());
        for (const auto &todo : stored->todos)
            taken.todos.push_back(todo.fields);
        snapshot.lists.push_back(std::move(taken));
    }
    if (preferences) {
        snapshot.preferences = SyncFields::syncedFields(SyncFields::Kind::Preferences, preferences->saveToDictionary());
        snapshot.defaultPreferences = SyncFields::syncedFields(SyncFields::Kind::Preferences,
                                                               TodoPreferences::defaultDictionary());
    }
    return snapshot;
}
