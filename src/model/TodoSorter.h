#pragma once

#include "TodoData.h"

#include <QString>
#include <functional>
#include <memory>

// The four ordering preferences the automatic sort follows.
struct TodoSortPreferences {
    bool moveRepeatingTaskDown = true;
    bool moveCompletedTaskDown = true;
    bool moveUrgentTaskUp = true;
    bool sortByDueDate = true;

    // The preferences object's values; the defaults when there is none (tools, tests).
    static TodoSortPreferences current();
};

// The orders of sibling arrays: the automatic order (the ordering preferences, todos that have
// just stopped being urgent going back beside their remembered neighbours, then the previous
// position) and the two manual orders of the list menu. Each sort works within one sibling array;
// the "WithSubtodos" forms then sort every sub-todo array below it.
class TodoSorter
{
public:
    using TodoList = TodoData::List;
    using GuidLookup = std::function<std::shared_ptr<TodoData>(const QString &)>;

    // Manual criteria.
    static constexpr int kByCompletionUrgencyAndText = 1;
    static constexpr int kByText = 2;

    // The lookup resolves remembered neighbours (the database's todo registry).
    TodoSorter(const TodoSortPreferences &preferences, GuidLookup lookup);

    // Negative when a sorts before b, positive when after, 0 when no criterion separates them.
    int compareTodosForAutoSort(const TodoData &a, const TodoData &b) const;
    static int compareTodosForManualSort(const TodoData &a, const TodoData &b, int criterion);

    void autoSortTodos(TodoList &siblings) const;
    void autoSortTodosWithSubtodos(TodoList &siblings) const;
    static void sortTodosManually(TodoList &siblings, int criterion);
    static void sortTodosManuallyWithSubtodos(TodoList &siblings, int criterion);

private:
    std::shared_ptr<TodoData> neighbour(const QStringList &remembered, int side) const;
    void applyForcedInsert(TodoData &todo, const TodoList &siblings) const;

    TodoSortPreferences m_preferences;
    GuidLookup m_lookup;
};
