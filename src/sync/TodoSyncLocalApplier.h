#pragma once

#include "SyncMerge.h"

#include <QSet>
#include <QString>

class TodoSyncLocalSide;

// Carries out on the main thread what a pass decided for the local side, as one undo step. An
// operation whose object changed since the pass looked at it (the person edited it meanwhile) is
// left out: the pass's decision on it is undone, and the next pass settles it again.
class TodoSyncLocalApplier
{
public:
    explicit TodoSyncLocalApplier(TodoSyncLocalSide &side) : m_side(side) {}

    struct Result
    {
        QSet<QString> applied; // objects changed
        QSet<QString> skipped; // objects left for the next pass
        QSet<QString> waiting; // of those, the ones that wait for the person to end editing
    };
    Result apply(const QList<TodoSyncLocalOperation> &operations);

private:
    bool seenUnchanged(const TodoSyncLocalOperation &op) const;
    // A todo being edited is changed, moved or deleted by no pass, nor is what holds it.
    bool holdsTodoBeingEdited(const TodoSyncLocalOperation &op) const;
    bool applyOne(const TodoSyncLocalOperation &op, QSet<QString> &listsTouched);

    TodoSyncLocalSide &m_side;
};
