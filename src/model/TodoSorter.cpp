#include "TodoSorter.h"

#include "TodoPreferences.h"

#include <QSet>
#include <algorithm>

TodoSortPreferences TodoSortPreferences::current()
{
    // Without a preferences instance the member defaults stand.
    TodoSortPreferences result;
    if (const TodoPreferences *prefs = TodoPreferences::prefs()) {
        result.moveRepeatingTaskDown = prefs->moveRepeatingTaskDown();
        result.moveCompletedTaskDown = prefs->moveCompletedTaskDown();
        result.moveUrgentTaskUp = prefs->moveUrgentTaskUp();
        result.sortByDueDate = prefs->sortByDueDate();
    }
    return result;
}

namespace {

// Orders false before true: a negative result puts a first.
int falseFirst(bool a, bool b)
{
    return int(a) - int(b);
}

// Sorts every sub-todo array below the given one (after sorting that one), without recursion.
template<typename SortOne>
void sortWithSubtodos(TodoData::List &top, SortOne sortOne)
{
    QSet<const TodoData *> passed;
    QList<TodoData::List *> pending{&top};
    while (!pending.isEmpty()) {
        TodoData::List *array = pending.takeFirst();
        sortOne(*array);
        for (const auto &todo : std::as_const(*array)) {
            if (todo->subtodos().isEmpty() || passed.contains(todo.get()))
                continue;
            passed.insert(todo.get());
            pending.append(&todo->mutableSubtodos());
        }
    }
}

} // namespace

TodoSorter::TodoSorter(const TodoSortPreferences &preferences, GuidLookup lookup)
    : m_preferences(preferences)
    , m_lookup(std::move(lookup))
{
}

int TodoSorter::compareTodosForAutoSort(const TodoData &a, const TodoData &b) const
{
    if (m_preferences.moveRepeatingTaskDown && a.isRepeating() != b.isRepeating())
        return falseFirst(a.isRepeating(), b.isRepeating());
    if (m_preferences.moveCompletedTaskDown && a.isCompleted() != b.isCompleted())
        return falseFirst(a.isCompleted(), b.isCompleted());
    if (m_preferences.moveUrgentTaskUp && a.isUrgent() != b.isUrgent())
        return falseFirst(b.isUrgent(), a.isUrgent());
    if (m_preferences.sortByDueDate) {
        if (a.hasDueDate() != b.hasDueDate())
            return falseFirst(b.hasDueDate(), a.hasDueDate());
        if (a.hasDueDate() && a.dueDate() != b.dueDate())
            return a.dueDate() < b.dueDate() ? -1 : 1;
    }
    if (a.originalOrder() != b.originalOrder())
        return a.originalOrder() < b.originalOrder() ? -1 : 1;
    return 0;
}

int TodoSorter::compareTodosForManualSort(const TodoData &a, const TodoData &b, int criterion)
{
    if (criterion == kByCompletionUrgencyAndText) {
        if (a.isCompleted() != b.isCompleted())
            return falseFirst(a.isCompleted(), b.isCompleted());
        if (a.isUrgent() != b.isUrgent())
            return falseFirst(b.isUrgent(), a.isUrgent());
    } else if (criterion != kByText) {
        return 0;
    }
    // The ordinary comparison: case-sensitive and not localized.
    const int c = a.textAsString().compare(b.textAsString(), Qt::CaseSensitive);
    return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

std::shared_ptr<TodoData> TodoSorter::neighbour(const QStringList &remembered, int side) const
{
    // The empty string is the no-neighbour marker, never a GUID to look up.
    if (side >= remembered.size() || remembered[side].isEmpty() || !m_lookup)
        return nullptr;
    return m_lookup(remembered[side]);
}

// Works on the numbers only; the list itself is not reordered here. With A=0, B=1, C=2, X=3 and X
// remembering A, X takes 1 while B and C move to 2 and 3, giving A, X, B, C. The next neighbour is
// tried only when the previous one is unusable.
void TodoSorter::applyForcedInsert(TodoData &todo, const TodoList &siblings) const
{
    const QStringList remembered = todo.rememberedNeighbours();
    auto usable = [&siblings, &todo](const std::shared_ptr<TodoData> &n) {
        return n && n.get() != &todo && !n->isUrgent()
               && std::any_of(siblings.cbegin(), siblings.cend(), [&n](const auto &s) { return s == n; });
    };
    int newOrder = -1;
    if (const auto previous = neighbour(remembered, 0); usable(previous))
        newOrder = previous->originalOrder() + 1;
    else if (const auto next = neighbour(remembered, 1); usable(next))
        newOrder = next->originalOrder();
    if (newOrder >= 0) {
        for (const auto &other : siblings)
            if (other.get() != &todo && other->originalOrder() >= newOrder)
                other->setOriginalOrder(other->originalOrder() + 1);
        todo.setOriginalOrder(newOrder);
    }
    // Cleared even when no neighbour was usable, so a forced insertion is tried once.
    todo.setRememberedNeighbours({});
    todo.setShouldForceInsert(false);
}

void TodoSorter::autoSortTodos(TodoList &siblings) const
{
    // Must precede the insertions, which read and shift these numbers.
    for (qsizetype i = 0; i < siblings.size(); ++i)
        siblings[i]->setOriginalOrder(int(i));
    for (const auto &todo : std::as_const(siblings))
        if (todo->shouldForceInsert())
            applyForcedInsert(*todo, siblings);
    std::stable_sort(siblings.begin(), siblings.end(), [this](const auto &a, const auto &b) {
        return compareTodosForAutoSort(*a, *b) < 0;
    });
}

void TodoSorter::autoSortTodosWithSubtodos(TodoList &siblings) const
{
    sortWithSubtodos(siblings, [this](TodoList &array) { autoSortTodos(array); });
}

void TodoSorter::sortTodosManually(TodoList &siblings, int criterion)
{
    std::stable_sort(siblings.begin(), siblings.end(), [criterion](const auto &a, const auto &b) {
        return compareTodosForManualSort(*a, *b, criterion) < 0;
    });
}

void TodoSorter::sortTodosManuallyWithSubtodos(TodoList &siblings, int criterion)
{
    sortWithSubtodos(siblings, [criterion](TodoList &array) { sortTodosManually(array, criterion); });
}
