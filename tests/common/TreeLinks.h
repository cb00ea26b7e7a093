#pragma once

// Links a todo into a list's tree the way a file being read does, without the model's commands
// (no undo, no completion rules, no notifications): tests build exactly the tree they state.

#include "model/QuiloraData.h"
#include "model/TodoData.h"
#include "model/TodoListData.h"

#include <QString>
#include <memory>

namespace treelinks {

// Appends the todo to the parent's sub-todos, or to the list's top level without a parent.
inline void append(const std::shared_ptr<TodoData> &todo, const std::shared_ptr<TodoListData> &list,
                   const std::shared_ptr<TodoData> &parent)
{
    todo->setList(list);
    if (parent) {
        todo->setParent(parent);
        todo->setParentGuid(parent->guid());
        parent->mutableSubtodos().append(todo);
    } else {
        list->mutableRootTodos().append(todo);
    }
}

// Adds a tree written as text to the list: "A(B(C) D) E" is A with the children B (which has C)
// and D, followed by the top-level todo E. Each name is the todo's text and its GUID.
inline void appendTree(QuiloraData &db, const std::shared_ptr<TodoListData> &list, const QString &tree)
{
    std::shared_ptr<TodoData> last;
    QList<std::shared_ptr<TodoData>> parents;
    QString token;
    auto flush = [&] {
        if (token.isEmpty())
            return;
        auto todo = db.createTodo(token);
        todo->setTextAsString(token);
        todo->setList(list);
        const auto parent = parents.isEmpty() ? nullptr : parents.last();
        todo->setParent(parent);
        todo->setParentGuid(parent ? parent->guid() : QString(QLatin1String("")));
        (parent ? parent->mutableSubtodos() : list->mutableRootTodos()).append(todo);
        last = todo;
        token.clear();
    };
    for (const QChar c : tree) {
        if (c == QLatin1Char('(')) {
            flush();
            parents.append(last);
        } else if (c == QLatin1Char(')')) {
            flush();
            parents.removeLast();
        } else if (c.isSpace()) {
            flush();
        } else {
            token += c;
        }
    }
    flush();
}

} // namespace treelinks
