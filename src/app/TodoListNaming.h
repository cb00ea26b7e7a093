#pragma once

#include <QString>
#include <QStringList>

// The title a list made by the new-list command starts with.
class TodoListNaming
{
public:
    TodoListNaming() = delete;

    // "To-do List #n" with the smallest n >= 1 that no title has (compared exactly).
    static QString newListTitle(const QStringList &takenTitles);
};
