#pragma once

#include <QList>
#include <QtGlobal>
#include <memory>
#include <vector>

class QObject;
class TodoListData;
class TodoListWindow;

// The list windows, owned here in the database's order, and the lists whose windows are still
// to be made (also in the database's order). It only keeps them: making, showing and closing
// windows is the interface controller's. Main thread only.
class ListWindowRegistry
{
public:
    ListWindowRegistry() = default;
    ListWindowRegistry(const ListWindowRegistry &) = delete;
    ListWindowRegistry &operator=(const ListWindowRegistry &) = delete;
    ~ListWindowRegistry();

    // ---- Made windows
    QList<TodoListWindow *> windows() const;
    qsizetype size() const { return qsizetype(m_windows.size()); }
    bool isEmpty() const { return m_windows.empty(); }
    TodoListWindow *at(qsizetype index) const; // none when out of range
    qsizetype indexOf(const TodoListWindow *window) const; // -1 when not registered
    bool contains(const TodoListWindow *window) const { return indexOf(window) >= 0; }
    // The window whose object is the given one (a list's gui object); none when unknown.
    TodoListWindow *windowForObject(const QObject *object) const;
    // Takes the window in at the index; at the end for -1 or an index out of range.
    TodoListWindow *insert(std::unique_ptr<TodoListWindow> window, qsizetype index);
    // Where the window of `list` goes so the windows keep the order of `lists` (the database's):
    // after the windows of the lists before it. -1 (the end) when `list` is not among `lists`.
    qsizetype placeFor(const std::shared_ptr<TodoListData> &list,
                       const QList<std::shared_ptr<TodoListData>> &lists) const;
    // Hands the window back to the caller; none when not registered.
    std::unique_ptr<TodoListWindow> take(const TodoListWindow *window);
    std::unique_ptr<TodoListWindow> takeLast();
    // Destroys every window.
    void clear() { m_windows.clear(); }
    // Visible lists by title, then hidden lists by title; titles compare lower-cased.
    static QList<TodoListWindow *> sortedByOpenCloseAZ(const QList<TodoListWindow *> &windows);

    // ---- Lists whose windows are still to be made
    void addListWithoutWindow(const std::shared_ptr<TodoListData> &list);
    bool hasListsWithoutWindow() const { return !m_listsWithoutWindow.empty(); }
    // The list while it waits for its window; none when it has one or is unknown.
    std::shared_ptr<TodoListData> listWithoutWindow(const TodoListData *list) const;
    // The waiting lists still alive, in order.
    std::vector<std::shared_ptr<TodoListData>> listsWithoutWindow() const;
    // The first waiting list that is among `lists`; waiting lists before it that are gone, or
    // no longer among `lists`, are dropped. None when none is left.
    std::shared_ptr<TodoListData> nextListWithoutWindow(const QList<std::shared_ptr<TodoListData>> &lists);
    void removeListWithoutWindow(const TodoListData *list);
    void clearListsWithoutWindow() { m_listsWithoutWindow.clear(); }

private:
    std::vector<std::unique_ptr<TodoListWindow>> m_windows;
    std::vector<std::weak_ptr<TodoListData>> m_listsWithoutWindow;
};
