#pragma once

#include "SyncMerge.h"

#include <QSet>
#include <QString>
#include <memory>
#include <vector>

class QuiloraPatch;

class TodoSyncLocalSide;

// Carries out on the main thread what a pass decided for the local side, as one undo step. An
// operation whose object changed since the pass looked at it (the person edited it meanwhile) is
// left out: the pass's decision on it is undone, and the next pass settles it again.
//
// A large pass is carried out a few operations per turn of the event loop (begin, applySome until
// it is done, finish), each checked against the database as it is when its turn comes, so the
// notes keep answering; the creations and changes register their undo records together with
// the deletions and orders, which finish carries out, as one step.
class TodoSyncLocalApplier
{
public:
    explicit TodoSyncLocalApplier(TodoSyncLocalSide &side) : m_side(side) {}

    struct Result
    {
        QSet<QString> skipped; // objects left for the next pass
        QSet<QString> waiting; // of those, the ones that wait for the person to end editing
    };
    Result apply(const QList<TodoSyncLocalOperation> &operations);

    void begin(const QList<TodoSyncLocalOperation> &operations);
    // Carries out operations for about the time given (one at least); true once only finish's
    // are left.
    bool applySome(qint64 budgetNs);
    Result finish();

private:
    bool seenUnchanged(const TodoSyncLocalOperation &op) const;
    // A todo being edited is changed, moved or deleted by no pass, nor is what holds it.
    bool holdsTodoBeingEdited(const TodoSyncLocalOperation &op) const;
    void applyNext();
    bool applyOne(const TodoSyncLocalOperation &op);
    void registerUndo(const std::shared_ptr<QuiloraPatch> &patch);

    TodoSyncLocalSide &m_side;
    QList<TodoSyncLocalOperation> m_operations;
    qsizetype m_next = 0;
    qsizetype m_slicedEnd = 0; // the operations before it are carried out in slices
    const void *m_database = nullptr; // the database they were decided for
    QSet<QString> m_listsTouched;
    std::vector<std::shared_ptr<QuiloraPatch>> m_undo; // registered by finish, in their order
    bool m_registering = false;
    Result m_result;
};
