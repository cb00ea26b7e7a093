#pragma once

#include "TodoData.h"

#include <QString>
#include <QVariantMap>
#include <memory>
#include <optional>

class QuiloraData;
class TodoListData;

// The record of one undoable change: for lists and for todos, which objects the change deleted,
// modified or added, keyed by GUID. Deleted and modified entries hold the object's state before
// the change; added entries hold the null marker (plist::null()) or, where the adding command
// records it, the added todo's state. An operation code and an action title name the change.
//
// States: a todo's is its record (saveToDictionary); a list's is its undo-snapshot form
// (saveToDictionaryForPatch), or its form without todos for list settings. Factories that record
// an object "now" are called before the change; those that record its last state read the
// snapshot its owner took with saveCurrentState before the change.
class QuiloraPatch
{
public:
    // The operation codes. Replaying a record registers one of the opposite step; the codes only
    // ever made by replay are named after the step they undo.
    enum Operation : qint32 {
        OperationNone = 0,
        TodoTextChange = 1,
        TodoDeletion = 2,
        TodoDeletionUndone = 3,
        TodoAddition = 4,
        TodoAdditionUndone = 5,
        TodoReordering = 6,
        TodoMoving = 7,
        TodoPriorityChange = 8,
        TodoColorChange = 9,
        TodoChanges = 10,
        TodoCloning = 11,
        TodoCloningUndone = 12,
        TodoCompletion = 13,
        ListClosing = 14,
        ListDeletion = 15,
        ListDeletionUndone = 16,
        ListAddition = 17,
        ListAdditionUndone = 18,
        ListFloatingChange = 19,
        ListOpacityChange = 20,
        ListBackgroundChange = 21,
        ListTextColorChange = 22,
        ListFontChange = 23,
        ListHideCompletedChange = 24,
        ListShowRepeatingChange = 25,
    };
    static constexpr qint32 kLastOperation = ListShowRepeatingChange;

    using TodoList = TodoData::List;

    QuiloraPatch() = default;
    explicit QuiloraPatch(const QVariantMap &dictionary) { loadFromDictionary(dictionary); }

    // ---- Factories
    static std::shared_ptr<QuiloraPatch> patch();
    // addedTodos: the todo -> null; modifiedLists: its list -> the list's last state.
    static std::shared_ptr<QuiloraPatch> patchForTodoAddition(const TodoData &todo);
    // modifiedLists: each todo's list once -> now; modifiedTodos: each todo -> now.
    static std::shared_ptr<QuiloraPatch> patchForTodosReordering(const TodoList &todos);
    // modifiedLists: the target, then each todo's list, once each -> now; modifiedTodos: each todo
    // with its descendants -> now.
    static std::shared_ptr<QuiloraPatch> patchForMovingTodos(const TodoList &todos, const TodoListData &target);
    static std::shared_ptr<QuiloraPatch> patchForTodoDeletion(const std::shared_ptr<TodoData> &todo);
    // deletedTodos: each todo with its descendants, once each -> now; modifiedLists: their lists -> now.
    static std::shared_ptr<QuiloraPatch> patchForTodosDeletion(const TodoList &todos);
    // modifiedTodos: the todo -> its last state.
    static std::shared_ptr<QuiloraPatch> patchForTodoModification(const TodoData &todo, qint32 operation);
    // modifiedLists: the list -> its last state.
    static std::shared_ptr<QuiloraPatch> patchForTodoListModification(const TodoListData &list, qint32 operation);
    // modifiedLists: the list -> its form without todos, now. Operation 0; the caller sets it.
    static std::shared_ptr<QuiloraPatch> patchForTodoListParamsModification(const TodoListData &list);
    // The list and the given todos (every todo of the list when none are given) whose current form
    // differs from their last state, each -> its last state. Operation 0; the caller sets it.
    static std::shared_ptr<QuiloraPatch> patchByDetectingModifications(const TodoListData &list,
                                                                       const std::optional<TodoList> &todos);
    // deletedTodos: every todo of the list in pre-order -> now; deletedLists: the list -> now,
    // with its place among the database's lists and whether it is the default list (the keys
    // below), so that undoing the deletion puts it back where it was.
    static std::shared_ptr<QuiloraPatch> patchForTodoListDeletion(const TodoListData &list);
    static const QString &listIndexKey();   // "databaseIndex"
    static const QString &defaultListKey(); // "defaultList"
    // addedTodos: every todo of the list -> null; addedLists: the list -> null.
    static std::shared_ptr<QuiloraPatch> patchForTodoListAddition(const TodoListData &list);

    // ---- Content
    QVariantMap &deletedLists() { return m_deletedLists; }
    QVariantMap &modifiedLists() { return m_modifiedLists; }
    QVariantMap &addedLists() { return m_addedLists; }
    QVariantMap &deletedTodos() { return m_deletedTodos; }
    QVariantMap &modifiedTodos() { return m_modifiedTodos; }
    QVariantMap &addedTodos() { return m_addedTodos; }
    const QVariantMap &deletedLists() const { return m_deletedLists; }
    const QVariantMap &modifiedLists() const { return m_modifiedLists; }
    const QVariantMap &addedLists() const { return m_addedLists; }
    const QVariantMap &deletedTodos() const { return m_deletedTodos; }
    const QVariantMap &modifiedTodos() const { return m_modifiedTodos; }
    const QVariantMap &addedTodos() const { return m_addedTodos; }

    qint32 operation() const { return m_operation; }
    void setOperation(qint32 operation) { m_operation = operation; }
    QString title() const { return m_title; }
    void setTitle(const QString &title) { m_title = title; }

    bool isEmpty() const; // all six maps empty
    void clear();         // empties the six maps; operation and title stay

    // ---- Keeping a record
    // Makes the record as small as its replay allows, before the undo history keeps it: the
    // orders of the lists' states ("tasks") are held as TodoOrder values, which share the pieces
    // of the orders kept before of the same list of the database, and a record of todo changes
    // (codes 1 to 13, whose replay reads nothing of a list but its order) keeps nothing else of
    // its lists. What a long session keeps then grows with what its steps changed, not with the
    // size of the lists. orderOfListState() reads either form of an order.
    void compact(const QuiloraData *database);
    // The GUIDs of a list state's order, in pre-order.
    static QStringList orderOfListState(const QVariantMap &state);
    // What the record holds, in bytes, about: for bounding the undo history.
    qsizetype approximateBytes() const;

    // ---- Dictionary form: the six maps under their names, "operation" and "title". Added entries
    // hold the null marker, so the form is a property list only in the binary encoding. Orders
    // kept compactly are written as the arrays of GUIDs they stand for.
    QVariantMap saveToDictionary() const;
    // Replaces the maps from the dictionary form; entries of the wrong class are skipped.
    bool loadFromDictionary(const QVariantMap &dictionary);

    // ---- Adding entries with the objects' states now
    void addModifiedTodos(const TodoList &todos);
    void addDeletedTodos(const TodoList &todos);
    void addAddedTodos(const TodoList &todos);
    void addModifiedLists(const QList<std::shared_ptr<TodoListData>> &lists);
    void addDeletedLists(const QList<std::shared_ptr<TodoListData>> &lists);
    void addAddedLists(const QList<std::shared_ptr<TodoListData>> &lists);

private:
    QVariantMap m_deletedLists;
    QVariantMap m_modifiedLists;
    QVariantMap m_addedLists;
    QVariantMap m_deletedTodos;
    QVariantMap m_modifiedTodos;
    QVariantMap m_addedTodos;
    qint32 m_operation = OperationNone;
    QString m_title;
};
