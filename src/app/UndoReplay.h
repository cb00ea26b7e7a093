#pragma once

#include <QList>
#include <memory>

class QuiloraPatch;
class TodoListData;
class TodoUIController;

// Puts back what an undo record holds, one kind of record at a time, through the interface
// controller's windows and commands. Each replay registers the opposite step first (with the
// controller), so undo and redo alternate. The record itself is never changed. Main thread only.
class UndoReplay
{
public:
    explicit UndoReplay(TodoUIController &controller);

    // Without a database, and for unknown operations, nothing happens.
    void replay(const QuiloraPatch &record);

private:
    // Parts of the replays: the todos a record deleted come back under their GUIDs in their
    // lists (hung into the trees by the orders taken afterwards), entered in the inverse's added
    // todos; the todos a record added leave the registry, entered in the inverse's deleted todos
    // with their lists. Returns the lists that lost todos.
    void recreateDeletedTodos(const QuiloraPatch &record, QuiloraPatch &inverse);
    QList<std::shared_ptr<TodoListData>> deleteAddedTodos(const QuiloraPatch &record, QuiloraPatch &inverse);
    // Replay of each kind of record.
    void replayTodoTextChange(const QuiloraPatch &record);
    void replayRecreateDeletedTodos(const QuiloraPatch &record);
    void replayDeleteAddedTodos(const QuiloraPatch &record);
    void replayReorder(const QuiloraPatch &record);
    void replayMoveBetweenLists(const QuiloraPatch &record);
    void replayTodoStates(const QuiloraPatch &record);
    void replayListVisibility(const QuiloraPatch &record);
    void replayRecreateDeletedList(const QuiloraPatch &record);
    void replayDeleteAddedList(const QuiloraPatch &record);
    void replayListSwitch(const QuiloraPatch &record);
    void replayListAppearance(const QuiloraPatch &record);

    TodoUIController &m_controller;
};
