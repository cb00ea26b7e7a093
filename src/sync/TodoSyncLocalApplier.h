#pragma once

#include "TodoSyncerDelegate.h"

#include <QSet>
#include <QString>
#include <QVariantMap>

class TodoSyncLocalSide;

// Carries out on the main thread what a pass decided for the local side, as one undo step. An
// operation whose object changed since the pass described it (the user edited it meanwhile) is
// left out, and its object is left for the next pass.
class TodoSyncLocalApplier
{
public:
    explicit TodoSyncLocalApplier(TodoSyncLocalSide &side) : m_side(side) {}

    struct Result
    {
        QSet<QString> applied;       // objects changed, with their lists
        QSet<QString> skipped;       // objects left for the next pass
        bool changedMeanwhile = false; // some were left because the user changed them
        QHash<QString, QVariantMap> representations; // fresh descriptions of the applied objects
    };
    Result apply(const QList<TodoSyncLocalOperation> &operations);
    // Applies them and brings the engine's record in line: an object left out keeps its old
    // pair, an applied one is recorded as it now is.
    Result applyAndRecord(const QList<TodoSyncLocalOperation> &operations, HVSyncer &syncer);

private:
    bool seenUnchanged(const TodoSyncLocalOperation &op) const;
    bool applyOne(const TodoSyncLocalOperation &op, QSet<QString> &listsTouched);

    TodoSyncLocalSide &m_side;
};
