#pragma once

#include <QString>
#include <QStringList>

class QuiloraData;
class TodoListData;
class TodoPreferences;

// The title and colours a list starts with when the user makes one, or when one is made because
// none is left.
class TodoListNaming
{
public:
    TodoListNaming() = delete;

    // "To-do List #n" with the smallest n >= 1 that no title has (compared exactly).
    static QString newListTitle(const QStringList &takenTitles);
    // The first free title among the database's lists (the list's own included), the colour for
    // new lists and a text colour that reads on it.
    static void nameAndColourNewList(TodoListData &list, const QuiloraData &database, const TodoPreferences *prefs);
};
