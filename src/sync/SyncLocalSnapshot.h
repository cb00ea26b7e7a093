#pragma once

#include "model/TodoData.h"
#include "platform/Guid.h"

#include <QVariantMap>
#include <vector>

class QuiloraData;
class TodoPreferences;

// The local side of a pass as plain values, taken on the main thread: every list's settings and
// its todos' blocks of stored fields (shared with the todos, so taking it costs little), the
// preferences. The pass reads it on its worker while the model goes on changing.
struct SyncLocalSnapshot
{
    struct List
    {
        Guid guid;
        QVariantMap fields; // the synced settings, without the order
        std::vector<TodoData::StoredPtr> todos; // in the list's order (pre-order)
    };
    std::vector<List> lists;
    QVariantMap preferences;        // the synced preferences
    QVariantMap defaultPreferences; // what they are before anyone sets them
    // Nothing the person made: no list, or only the tutorial as it came.
    bool pristine = false;

    static SyncLocalSnapshot take(const QuiloraData &database, const TodoPreferences *preferences, bool pristine);
};
