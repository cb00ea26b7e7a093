#pragma once

// Trees of todos written as text (treelinks::appendTree), for table-driven tests of the list
// operations.

#include "model/QuiloraData.h"
#include "model/TodoData.h"
#include "model/TodoListData.h"

#include "TreeLinks.h"

#include <QHash>
#include <QStringList>
#include <memory>

namespace treetest {

struct TreeFixture {
    std::shared_ptr<QuiloraData> db = std::make_shared<QuiloraData>();
    QHash<QString, std::shared_ptr<TodoListData>> lists;

    // A list (its GUID and title the given name) holding the tree.
    std::shared_ptr<TodoListData> makeList(const QString &name, const QString &tree)
    {
        auto list = db->createTodoList(name);
        list->setTitle(name);
        lists.insert(name, list);
        treelinks::appendTree(*db, list, tree);
        return list;
    }

    std::shared_ptr<TodoData> operator[](const QString &name) const { return db->todoWithGuid(name); }

    TodoData::List todos(const QStringList &names) const
    {
        TodoData::List result;
        for (const QString &name : names)
            result.append(db->todoWithGuid(name));
        return result;
    }
};

// The tree in the notation above (texts of the todos).
inline QString describe(const TodoData::List &todos)
{
    QStringList parts;
    for (const auto &todo : todos) {
        QString part = todo->textAsString();
        if (!todo->subtodos().isEmpty())
            part += QLatin1Char('(') + describe(todo->subtodos()) + QLatin1Char(')');
        parts << part;
    }
    return parts.join(QLatin1Char(' '));
}

inline QString describe(const TodoListData &list) { return describe(list.rootTodos()); }

inline QString texts(const TodoData::List &todos)
{
    QStringList result;
    for (const auto &todo : todos)
        result << todo->textAsString();
    return result.join(QLatin1Char(' '));
}

// Every todo of the list: in the registry, linked to the list, its parent link and parent GUID
// naming the todo whose array holds it. Returns the first broken rule, or "" when all hold.
inline QString checkConsistency(const QuiloraData &db, const TodoListData &list)
{
    QList<std::pair<std::shared_ptr<TodoData>, std::shared_ptr<TodoData>>> pending; // todo, holder
    for (const auto &todo : list.rootTodos())
        pending.append({todo, nullptr});
    QSet<const TodoData *> seen;
    while (!pending.isEmpty()) {
        const auto [todo, holder] = pending.takeFirst();
        const QString name = todo->textAsString();
        if (seen.contains(todo.get()))
            return name + QStringLiteral(" twice in the tree");
        seen.insert(todo.get());
        if (db.todoWithGuid(todo->guid()) != todo)
            return name + QStringLiteral(" not registered");
        if (todo->list().get() != &list)
            return name + QStringLiteral(" has another list");
        if (todo->parent() != holder)
            return name + QStringLiteral(" has a wrong parent link");
        if (todo->parentGuid() != (holder ? holder->guid() : QString()))
            return name + QStringLiteral(" has a wrong parent GUID");
        for (const auto &sub : todo->subtodos())
            pending.append({sub, todo});
    }
    return QString();
}

} // namespace treetest
