/*
 * Holds made windows through owning pointers and waiting lists through weak ones, so an entry here
 * does not keep a deleted list alive. The window order is kept by inserting at the index placeFor
 * returns; take and takeLast move ownership back out. For waiting lists, nextListWithoutWindow
 * leaves its result at the head of the queue, so removeListWithoutWindow has to follow before the
 * next list can come up.
 */
#include "ListWindowRegistry.h"

#include "listwindow/TodoListWindow.h"
#include "model/TodoListData.h"

#include <algorithm>

ListWindowRegistry::~ListWindowRegistry() = default;

QList<TodoListWindow *> ListWindowRegistry::windows() const
{
    QList<TodoListWindow *> windows;
    windows.reserve(qsizetype(m_windows.size()));
    for (const auto &window : m_windows)
        windows.append(window.get());
    return windows;
}

TodoListWindow *ListWindowRegistry::at(qsizetype index) const
{
    if (index < 0 || index >= size())
        return nullptr;
    return m_windows[size_t(index)].get();
}

qsizetype ListWindowRegistry::indexOf(const TodoListWindow *window) const
{
    if (!window)
        return -1;
    for (size_t i = 0; i < m_windows.size(); ++i)
        if (m_windows[i].get() == window)
            return qsizetype(i);
    return -1;
}

TodoListWindow *ListWindowRegistry::windowForObject(const QObject *object) const
{
    if (!object)
        return nullptr;
    for (const auto &window : m_windows)
        if (window->object() == object)
            return window.get();
    return nullptr;
}

TodoListWindow *ListWindowRegistry::insert(std::unique_ptr<TodoListWindow> window, qsizetype index)
{
    if (!window)
        return nullptr;
    TodoListWindow *inserted = window.get();
    if (index < 0 || index > size())
        m_windows.push_back(std::move(window));
    else
        m_windows.insert(m_windows.begin() + index, std::move(window));
    return inserted;
}

qsizetype ListWindowRegistry::placeFor(const std::shared_ptr<TodoListData> &list,
                                       const QList<std::shared_ptr<TodoListData>> &lists) const
{
    const qsizetype position = lists.indexOf(list);
    if (position < 0)
        return -1;
    // With lists A, B, C, D and windows for A and D, C is at position 2: A at 0 is counted, D at 3
    // ends the walk, and the result is 1.
    qsizetype index = 0;
    for (const auto &window : m_windows) {
        const qsizetype other = lists.indexOf(window->data());
        // Stopping at the first later or unknown list relies on the windows being in order
        // already.
        if (other < 0 || other >= position)
            break;
        ++index;
    }
    return index;
}

std::unique_ptr<TodoListWindow> ListWindowRegistry::take(const TodoListWindow *window)
{
    const qsizetype index = indexOf(window);
    if (index < 0)
        return nullptr;
    // Moved out before the erase, which then destroys an empty pointer and not the window.
    std::unique_ptr<TodoListWindow> owned = std::move(m_windows[size_t(index)]);
    m_windows.erase(m_windows.begin() + index);
    return owned;
}

std::unique_ptr<TodoListWindow> ListWindowRegistry::takeLast()
{
    if (m_windows.empty())
        return nullptr;
    std::unique_ptr<TodoListWindow> owned = std::move(m_windows.back());
    m_windows.pop_back();
    return owned;
}

QList<TodoListWindow *> ListWindowRegistry::sortedByOpenCloseAZ(const QList<TodoListWindow *> &windows)
{
    QList<TodoListWindow *> shown;
    QList<TodoListWindow *> hidden;
    for (TodoListWindow *window : windows) {
        // A window without a list goes with the hidden ones and sorts under an empty title.
        const auto list = window->data();
        (list && list->isVisible() ? shown : hidden).append(window);
    }
    const auto byTitle = [](TodoListWindow *a, TodoListWindow *b) {
        const auto la = a->data();
        const auto lb = b->data();
        const QString ta = la ? la->title().toLower() : QString();
        const QString tb = lb ? lb->title().toLower() : QString();
        return ta.compare(tb) < 0;
    };
    // The sort is stable, so "Work" and "work", equal when lower-cased, keep the order they came
    // in.
    std::stable_sort(shown.begin(), shown.end(), byTitle);
    std::stable_sort(hidden.begin(), hidden.end(), byTitle);
    return shown + hidden;
}

void ListWindowRegistry::addListWithoutWindow(const std::shared_ptr<TodoListData> &list)
{
    if (list)
        m_listsWithoutWindow.push_back(list);
}

std::shared_ptr<TodoListData> ListWindowRegistry::listWithoutWindow(const TodoListData *list) const
{
    if (!list)
        return nullptr;
    for (const auto &left : m_listsWithoutWindow)
        if (auto leftList = left.lock(); leftList.get() == list)
            return leftList;
    return nullptr;
}

std::vector<std::shared_ptr<TodoListData>> ListWindowRegistry::listsWithoutWindow() const
{
    // The returned shared pointers keep the lists alive while the caller goes through them.
    std::vector<std::shared_ptr<TodoListData>> lists;
    for (const auto &left : m_listsWithoutWindow)
        if (auto list = left.lock())
            lists.push_back(std::move(list));
    return lists;
}

std::shared_ptr<TodoListData> ListWindowRegistry::nextListWithoutWindow(const QList<std::shared_ptr<TodoListData>> &lists)
{
    while (!m_listsWithoutWindow.empty()) {
        auto list = m_listsWithoutWindow.front().lock();
        if (list && lists.contains(list))
            return list;
        // Drops a head that has expired or left the database's lists, then tries the one behind
        // it.
        m_listsWithoutWindow.erase(m_listsWithoutWindow.begin());
    }
    return nullptr;
}

void ListWindowRegistry::removeListWithoutWindow(const TodoListData *list)
{
    // Removes repeated entries too. An expired entry locks to null, so a null argument clears the
    // expired ones.
    std::erase_if(m_listsWithoutWindow, [list](const auto &left) { return left.lock().get() == list; });
}
