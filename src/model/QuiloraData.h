#pragma once

#include <QHash>
#include <QList>
#include <QString>
#include <QVariantMap>
#include <memory>

class TodoData;
class TodoListData;

// The in-memory database: the lists in order, the registries of lists and todos by GUID and the
// default list. It creates every list and todo. Always held in a std::shared_ptr (lists and
// todos link back to it weakly).
class QuiloraData : public std::enable_shared_from_this<QuiloraData>
{
public:
    QuiloraData() = default;
    QuiloraData(const QuiloraData &) = delete;
    QuiloraData &operator=(const QuiloraData &) = delete;

    // ---- Todos
    // Makes a todo with the given GUID, linked to this database and registered; registering a
    // second todo under a GUID replaces the first in the registry. List and parent are not set.
    std::shared_ptr<TodoData> createTodo(const QString &guid);
    std::shared_ptr<TodoData> createNewTodo(); // with a new GUID
    std::shared_ptr<TodoData> todoWithGuid(const QString &guid) const;
    // Forgets the todo's registry entry (only when that entry is this todo); the tree is untouched.
    void deleteTodo(const TodoData &todo);

    // ---- Lists
    std::shared_ptr<TodoListData> createTodoList(const QString &guid); // made, linked, added
    std::shared_ptr<TodoListData> createNewTodoList();
    // Registers the list, appends it to the lists and makes it the default when there is none.
    void addToDatabase(const std::shared_ptr<TodoListData> &list);
    std::shared_ptr<TodoListData> todoListWithGuid(const QString &guid) const;
    // Unregisters the list and all its todos and removes it from the lists; the first remaining
    // list becomes the default when the default is gone. The list's own tree is not changed.
    void deleteTodoList(TodoListData &list);

    const QList<std::shared_ptr<TodoListData>> &lists() const { return m_lists; }
    std::shared_ptr<TodoListData> defaultList() const { return m_defaultList.lock(); }
    void setDefaultList(const std::shared_ptr<TodoListData> &list) { m_defaultList = list; }

    // ---- The whole-database dictionary (the content of the database file)
    // "Quilora_version", "window_count", "defaultWindow", the "window_%d" entries and
    // "preferences" (when a preferences object exists).
    QVariantMap saveToDictionary() const;
    // The "window_%d" entries alone, numbered in list order. A list whose form cannot be made is
    // logged and left out; the following lists keep their own numbers.
    QVariantMap allListsDictionary() const;
    // Replaces the whole database: every list is deleted, the preferences read the "preferences"
    // entry, and the "window_%d" entries that are present are read in number order. A record
    // that reuses a GUID already loaded gets a new one (logged), so nothing in the file is lost.
    // Always returns true.
    bool loadFromDictionary(const QVariantMap &dictionary);

private:
    QHash<QString, std::shared_ptr<TodoData>> m_todosHash;
    QHash<QString, std::shared_ptr<TodoListData>> m_listsHash;
    QList<std::shared_ptr<TodoListData>> m_lists;
    std::weak_ptr<TodoListData> m_defaultList;
};
