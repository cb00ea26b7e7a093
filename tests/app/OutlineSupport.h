#pragma once

#include "model/QuiloraData.h"
#include "model/TodoData.h"
#include "model/TodoListData.h"

#include <QHash>
#include <QStringList>
#include <memory>

namespace outline {

// One list built from an outline: two spaces of indent per level, and after the name the marks
// " [x]" (completed), " [r]" (a repeating template), " [c]" (collapsed). Names must be unique.
class Outline
{
public:
    explicit Outline(const QStringList &lines)
    {
        list = db->createNewTodoList();
        QList<std::shared_ptr<TodoData>> chain; // the last todo seen at each level
        for (const QString &line : lines) {
            // The position of the trimmed text is the width of the indent: "    B" gives 4, so
            // depth 2. An odd indent rounds down, 3 to depth 1.
            const qsizetype indent = line.indexOf(line.trimmed());
            const int depth = int(indent / 2);
            QString name = line.trimmed();
            bool completed = false, repeating = false, collapsed = false;
            // Marks come off the end one at a time, so they may be combined in any order: "A [x]
            // [c]" leaves "A", completed and collapsed.
            for (;;) {
                if (name.endsWith(QLatin1String(" [x]")))
                    completed = true;
                else if (name.endsWith(QLatin1String(" [r]")))
                    repeating = true;
                else if (name.endsWith(QLatin1String(" [c]")))
                    collapsed = true;
                else
                    break;
                name.chop(4);
            }
            chain.resize(depth);
            const auto parent = depth > 0 ? chain.value(depth - 1) : nullptr;
            const auto &siblings = parent ? parent->subtodos() : list->rootTodos();
            const auto todo = list->addNewSubtodo(parent, siblings.isEmpty() ? parent : siblings.last());
            todo->setTextAsString(name);
            todo->setIsCompleted(completed);
            todo->setIsRepeating(repeating);
            todo->setIsCollapsed(collapsed);
            byName.insert(name, todo);
            chain.append(todo);
        }
    }

    std::shared_ptr<TodoData> operator[](const QString &name) const { return byName.value(name); }
    // An empty name gives a null entry on purpose, but an unknown name gives null too.
    TodoData::List todos(const QStringList &names) const
    {
        TodoData::List result;
        for (const QString &name : names)
            result.append(name.isEmpty() ? nullptr : byName.value(name));
        return result;
    }
    // Names, with "-" for a null entry.
    static QStringList names(const TodoData::List &todos)
    {
        QStringList result;
        for (const auto &todo : todos)
            result.append(todo ? todo->textAsString() : QStringLiteral("-"));
        return result;
    }
    QStringList completed() const
    {
        QStringList result;
        for (const auto &todo : list->allTodos())
            if (todo->isCompleted())
                result.append(todo->textAsString());
        return result;
    }

    std::shared_ptr<QuiloraData> db = std::make_shared<QuiloraData>();
    std::shared_ptr<TodoListData> list;
    QHash<QString, std::shared_ptr<TodoData>> byName;
};

} // namespace outline
