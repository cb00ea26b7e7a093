#include "QuiloraData.h"

#include "TodoData.h"
#include "TodoHelpers.h"
#include "TodoListData.h"

std::shared_ptr<TodoData> QuiloraData::createTodo(const QString &guid)
{
    auto todo = std::make_shared<TodoData>();
    todo->setDatabase(weak_from_this());
    todo->setGuid(guid);
    m_todosHash.insert(guid, todo);
    return todo;
}

std::shared_ptr<TodoData> QuiloraData::createNewTodo()
{
    return createTodo(newGuidString());
}

std::shared_ptr<TodoData> QuiloraData::todoWithGuid(const QString &guid) const
{
    return m_todosHash.value(guid);
}

void QuiloraData::deleteTodo(const TodoData &todo)
{
    // A damaged file can hold two todos under one GUID; deleting one must not unregister the other.
    const auto it = m_todosHash.constFind(todo.guid());
    if (it != m_todosHash.cend() && it->get() == &todo)
        m_todosHash.erase(it);
}

std::shared_ptr<TodoListData> QuiloraData::createTodoList(const QString &guid)
{
    auto list = std::make_shared<TodoListData>();
    list->setDatabase(weak_from_this());
    list->setGuid(guid);
    addToDatabase(list);
    return list;
}

std::shared_ptr<TodoListData> QuiloraData::createNewTodoList()
{
    return createTodoList(newGuidString());
}

void QuiloraData::addToDatabase(const std::shared_ptr<TodoListData> &list)
{
    if (!list)
        return;
    m_listsHash.insert(list->guid(), list);
    m_lists.append(list);
    if (!defaultList())
        m_defaultList = list;
}

std::shared_ptr<TodoListData> QuiloraData::todoListWithGuid(const QString &guid) const
{
    return m_listsHash.value(guid);
}

void QuiloraData::deleteTodoList(TodoListData &list)
{
    const auto keepAlive = list.shared_from_this();
    for (const auto &todo : list.allTodos())
        deleteTodo(*todo);
    if (defaultList().get() == &list)
        m_defaultList.reset();
    const auto it = m_listsHash.constFind(list.guid());
    if (it != m_listsHash.cend() && it->get() == &list)
        m_listsHash.erase(it);
    m_lists.removeIf([&list](const std::shared_ptr<TodoListData> &l) { return l.get() == &list; });
    if (!defaultList() && !m_lists.isEmpty())
        m_defaultList = m_lists.first();
}
