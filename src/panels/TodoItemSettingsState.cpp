#include "TodoItemSettingsState.h"

#include "TodoItemSettingsHost.h"
#include "model/QuiloraData.h"
#include "model/QuiloraPatch.h"
#include "model/TodoDates.h"
#include "model/TodoGUIObject.h"
#include "model/TodoListData.h"
#include "model/TodoPreferences.h"
#include "platform/Clock.h"
#include "platform/WallTime.h"

#include <QCoreApplication>

namespace {
constexpr int kSecondsPerDay = 86400;

QDateTime now()
{
    return Clock::current().now();
}
} // namespace

bool TodoItemSettingsState::isSet(const QDateTime &date)
{
    return date.isValid() && !isDateInDistantFuture(date);
}

// Equality that copes with unset dates. Two distant futures are equal whatever their exact values,
// but an invalid date and a distant future are not, so apply still writes that change. Set dates
// are compared as instants, whatever zone they are expressed in.
bool TodoItemSettingsState::sameDate(const QDateTime &a, const QDateTime &b)
{
    if (!isSet(a) || !isSet(b))
        return isSet(a) == isSet(b) && (a.isValid() == b.isValid());
    return a == b;
}

void TodoItemSettingsState::clear()
{
    m_editedData.reset();
    taskChanged = false;
}

std::shared_ptr<TodoData> TodoItemSettingsState::liveData() const
{
    const auto todo = m_editedData.lock();
    if (!todo)
        return nullptr;
    const auto list = todo->list();
    if (!list)
        return nullptr;
    if (const auto db = todo->database())
        return db->todoWithGuid(todo->guid()) == todo ? todo : nullptr;
    // A list outside a database (tests, a list being built): the todo must still be in its tree.
    const auto *owner = TodoListData::owningArrayOfTodo(*todo);
    return owner && TodoData::indexIn(*owner, todo.get()) >= 0 ? todo : nullptr;
}

int TodoItemSettingsState::repeatingCreated() const
{
    const auto todo = m_editedData.lock();
    return todo ? todo->repeatingCreated() : 0;
}

void TodoItemSettingsState::setupForData(const std::shared_ptr<TodoData> &todo)
{
    m_editedData = todo;
    taskChanged = false;
    m_zone = todo ? todo->timeZone() : QTimeZone::systemTimeZone();
    if (!todo)
        return;
    const TodoData &t = *todo;
    newIsUrgent = t.isUrgent();
    newIsCompleted = t.isCompleted();
    anewCompletionDate = t.completionDate();

    newHasDueDate = t.hasDueDate();
    anewDueDate = t.dueDate();
    // Whole days only: 129600 seconds give 1, and a negative value gives 0.
    newShowBeforeDue = qMax(0, t.showBeforeDue() / kSecondsPerDay);

    newIsReminderOn = t.isReminderEnabled();
    const int d = t.reminderDaysBeforeDue();
    newIsReminderDaysBeforeDue = d >= 0;
    newReminderDaysBeforeDue = d >= 0 ? d : 0;
    anewReminderTime = t.reminderTime();

    newIsRepeating = t.isRepeating();
    newRepeatCount = t.repeatingCount();
    newRepeatEndsByOccurences = t.repeatEndsByOccurences();
    newRepeatRule.copyFrom(t.repeatRule());
    const TodoRepeatRule &rule = t.repeatRule();
    // The controls show one unit, the largest that the rule has: 14 days become 2 weeks, 10 days
    // stay 10 days, and an empty rule shows as 1 day. The full rule copied above stays as it was
    // until recalculateRepeatEnd rebuilds it from these two values.
    if (rule.years() >= 1) {
        newRepeatBase = Years;
        newRepeatUnits = rule.years();
    } else if (rule.months() >= 1) {
        newRepeatBase = Months;
        newRepeatUnits = rule.months();
    } else if (rule.days() >= 1) {
        if (rule.days() % 7 == 0) {
            newRepeatBase = Weeks;
            newRepeatUnits = rule.days() / 7;
        } else {
            newRepeatBase = Days;
            newRepeatUnits = rule.days();
        }
    } else {
        newRepeatBase = Days;
        newRepeatUnits = 1;
    }
    anewRepeatStart = isSet(t.repeatingStartDate()) ? t.repeatingStartDate() : now();
    anewRepeatEnd = isSet(t.repeatingEndDate()) ? t.repeatingEndDate() : now();
    newRepeatForever = t.repeatForever();
}

// ---- Actions

void TodoItemSettingsState::setUrgent(bool on)
{
    taskChanged = true;
    newIsUrgent = on;
}

void TodoItemSettingsState::setCompleted(bool on)
{
    taskChanged = true;
    newIsCompleted = on;
    if (on)
        anewCompletionDate = now();
}

QDateTime TodoItemSettingsState::dueDateDefault(const QDateTime &now)
{
    // Every zone's offset is whole minutes: the minute starts at the same instant everywhere.
    const qint64 seconds = now.toSecsSinceEpoch();
    // Rounds down to the minute: 125 becomes 120. The second remainder serves times before 1970,
    // where % gives a negative result: -5 becomes -60, not 0.
    return QDateTime::fromSecsSinceEpoch(seconds - ((seconds % 60) + 60) % 60, Qt::UTC);
}

// At 10:07:30 the minute starts at 10:07 and 8 minutes are added, giving 10:15. At 10:15 a full 15
// are added, so the result is never the current quarter hour.
QDateTime TodoItemSettingsState::reminderDefault(const QDateTime &now, const QTimeZone &zone)
{
    // Counted on from now rather than from the day's start, so that the hour a clock change
    // skips or repeats is neither counted nor left out: the quarter hour is the wall clock's.
    const int minute = WallTime(zone).time(now).minute();
    return dueDateDefault(now).addSecs(qint64(15 - minute % 15) * 60);
}

// A date set earlier survives switching off and comes back when switched on again.
void TodoItemSettingsState::setHasDueDate(bool on)
{
    taskChanged = true;
    newHasDueDate = on;
    if (on && !isSet(anewDueDate))
        anewDueDate = dueDateDefault(now());
}

void TodoItemSettingsState::setReminderOn(bool on)
{
    taskChanged = true;
    newIsReminderOn = on;
    if (on) {
        // A time has to be there first, because calculateReminderTime starts from the one already
        // set.
        if (!isSet(anewReminderTime))
            anewReminderTime = reminderDefault(now(), m_zone);
        anewReminderTime = calculateReminderTime();
    }
}

bool TodoItemSettingsState::makeRepeating()
{
    const auto todo = m_editedData.lock();
    if (todo && !todo->subtodos().isEmpty())
        return false;
    taskChanged = true;
    newIsRepeating = true;
    newRepeatUnits = 1;
    recalculateRepeatEnd();
    return true;
}

void TodoItemSettingsState::stopRepeating()
{
    taskChanged = true;
    newIsRepeating = false;
}

void TodoItemSettingsState::setDueDate(const QDateTime &date)
{
    taskChanged = true;
    anewDueDate = date;
    if (newIsReminderDaysBeforeDue)
        anewReminderTime = calculateReminderTime();
}

// The picked time is stored first and then recalculated: in days-before mode its date gives way to
// the one reckoned from the due date.
void TodoItemSettingsState::setReminderTime(const QDateTime &date)
{
    taskChanged = true;
    anewReminderTime = date;
    anewReminderTime = calculateReminderTime();
}

void TodoItemSettingsState::setReminderDaysBeforeDueMode(bool on)
{
    taskChanged = true;
    newIsReminderDaysBeforeDue = on;
    anewReminderTime = calculateReminderTime();
}

void TodoItemSettingsState::setReminderDaysBeforeDue(int days)
{
    taskChanged = true;
    newReminderDaysBeforeDue = days;
    anewReminderTime = calculateReminderTime();
}

void TodoItemSettingsState::setShowBeforeDue(int days)
{
    taskChanged = true;
    newShowBeforeDue = days;
}

void TodoItemSettingsState::setRepeatUnits(int units)
{
    taskChanged = true;
    newRepeatUnits = units;
    recalculateRepeatEnd();
}

// Any value other than Days, Weeks or Months is taken as years when the rule is rebuilt.
void TodoItemSettingsState::setRepeatBase(qint64 base)
{
    taskChanged = true;
    newRepeatBase = base;
    recalculateRepeatEnd();
}

void TodoItemSettingsState::setRepeatStart(const QDateTime &date)
{
    taskChanged = true;
    anewRepeatStart = date;
    recalculateRepeatEnd();
}

// With both boxes on, the one just clicked wins: by count is on, by date is clicked, and {true,
// false} comes back. With both off the repetition goes on forever. The caller has to set its boxes
// from the returned pair.
std::pair<bool, bool> TodoItemSettingsState::clickRepeatEnds(bool byDateOn, bool byCountOn,
                                                             bool clickedByDate)
{
    taskChanged = true;
    if (byDateOn && byCountOn) {
        if (clickedByDate)
            byCountOn = false;
        else
            byDateOn = false;
    }
    newRepeatForever = !byDateOn && !byCountOn;
    newRepeatEndsByOccurences = !byDateOn && byCountOn;
    recalculateRepeatEnd();
    return {byDateOn, byCountOn};
}

void TodoItemSettingsState::setRepeatEnd(const QDateTime &date)
{
    taskChanged = true;
    anewRepeatEnd = date;
    // The count is taken from the new date first. When the repetition ends by count, the
    // recalculation then moves the end to the date of that last occurrence; when it runs forever,
    // the recalculation leaves both alone.
    newRepeatCount = int(qBound<qint64>(qint64(0), occurencesInRepeatingPeriod(), qint64(INT_MAX)));
    recalculateRepeatEnd();
}

// When the repetition ends by date, the recalculation replaces this count with the one that the
// date gives.
void TodoItemSettingsState::setRepeatCount(int count)
{
    taskChanged = true;
    newRepeatCount = count;
    recalculateRepeatEnd();
}

void TodoItemSettingsState::setRepeatingReminderOn(bool on)
{
    taskChanged = true;
    newIsReminderOn = on;
    // Each occurrence has its own due date, so the reminder has to be relative to it. Switching
    // off leaves the mode as it is.
    if (on)
        newIsReminderDaysBeforeDue = true;
}

void TodoItemSettingsState::setRepeatReminderTime(const QDateTime &date)
{
    setReminderTime(date);
}

void TodoItemSettingsState::setRepeatReminderDaysBeforeDue(int days)
{
    // The reminder time follows at the next recalculation, not here.
    taskChanged = true;
    newReminderDaysBeforeDue = days;
}

void TodoItemSettingsState::setRepeatHasDueDate(bool on)
{
    taskChanged = true;
    newHasDueDate = on;
}

void TodoItemSettingsState::setRepeatShowBeforeDue(int days)
{
    taskChanged = true;
    newShowBeforeDue = days;
}

// ---- Computations

QDateTime TodoItemSettingsState::calculateReminderTime() const
{
    // Nothing to reckon from, or a fixed time: the reminder stays as set.
    if (!newHasDueDate || !newIsReminderDaysBeforeDue || !anewDueDate.isValid()
        || !anewReminderTime.isValid())
        return anewReminderTime;
    // The same reckoning as the occurrences of a repeating todo make for their reminders.
    const QDateTime reminder = dateDaysBeforeDue(anewDueDate, newReminderDaysBeforeDue, anewReminderTime, m_zone);
    return reminder.isValid() ? reminder : anewReminderTime;
}

// Counts the occurrences still to come: 10 in the period with 3 already created leave 7. It never
// goes below 0.
qint64 TodoItemSettingsState::occurencesInRepeatingPeriod() const
{
    const qint64 n = newRepeatRule.occurencesSinceDate(anewRepeatStart, anewRepeatEnd, m_zone) - repeatingCreated();
    return n < 1 ? 0 : n;
}

// The reverse of occurencesInRepeatingPeriod: 7 to come and 3 created lead to the date of the
// 10th. The sum is made in 64 bits so that a large count cannot overflow.
QDateTime TodoItemSettingsState::endOfRepeatingPeriod() const
{
    return newRepeatRule.dateOfOccurrence(qint64(newRepeatCount) + repeatingCreated(), anewRepeatStart, m_zone);
}

void TodoItemSettingsState::recalculateRepeatEnd()
{
    // Starting from an empty rule keeps the previous unit from lingering beside the new one. The
    // rule has to be complete before the end or the count is worked out, as both read it.
    newRepeatRule = TodoRepeatRule();
    switch (newRepeatBase) {
    case Days: newRepeatRule.setDays(newRepeatUnits); break;
    // The rule has no weeks, so 2 weeks are stored as 14 days, and setupForData turns multiples of
    // 7 back into weeks.
    case Weeks: newRepeatRule.setDays(int(qBound<qint64>(qint64(INT_MIN), qint64(newRepeatUnits) * 7, qint64(INT_MAX)))); break;
    case Months: newRepeatRule.setMonths(newRepeatUnits); break;
    default: newRepeatRule.setYears(newRepeatUnits); break;
    }
    if (newRepeatForever)
        return;
    // Of end date and count, one is the user's and the other follows from it.
    if (newRepeatEndsByOccurences)
        anewRepeatEnd = endOfRepeatingPeriod();
    else
        newRepeatCount = int(qBound<qint64>(qint64(0), occurencesInRepeatingPeriod(), qint64(INT_MAX)));
}

// ---- Apply

bool TodoItemSettingsState::apply(TodoItemSettingsHost &host, const RichText &comments)
{
    // The comments are not looked at before this check, so an edit to them alone has to be
    // reported with markChanged.
    if (!taskChanged)
        return false;
    const auto todo = liveData();
    if (!todo)
        return false;
    const auto list = todo->list();
    TodoData &t = *todo;
    // Asked each time: making occurrences reloads the note, which makes rows again (or drops the
    // row of a todo it no longer shows).
    const auto row = [&t] { return t.gui(); };
    const TodoPreferences *prefs = TodoPreferences::prefs();
    bool resort = false;
    bool repeatChanged = false;
    bool reminderChanged = false;
    bool dueChanged = false;

    // The saved states are what changedSinceLastState and the undo patch compare with, so they
    // must be taken before the first write.
    list->saveCurrentState();
    t.saveCurrentState();
    TodoData::List affected{todo};

    if (newIsCompleted != t.isCompleted()) {
        const TodoData::List withSubtodos = TodoListData::todosWithSubtodos({todo});
        affected = TodoListData::todosWithAllParents(withSubtodos);
        for (const auto &each : affected)
            each->saveCurrentState();
        // The sub-todos follow, as with the completion command: a parent is completed exactly
        // when all its sub-todos are, so completing T alone would be undone by the rule below.
        for (const auto &each : withSubtodos)
            if (each->isCompleted() != newIsCompleted)
                host.changeCompletionForTodo(*each);
        host.updateAutoCompletedTodos(withSubtodos, false);
        // Asked again, since the host's rules have the last word on completion. The date is set
        // after them so that the time of the click stands.
        if (t.isCompleted())
            t.setCompletionDate(anewCompletionDate);
        // Without preferences, the list is sorted as if the option were on.
        resort = !prefs || prefs->moveCompletedTaskDown();
        if (TodoGUIObject *view = row())
            view->setupTodoText();
    }
    if (newIsUrgent != t.isUrgent()) {
        t.prepareToChangeUrgentTo(newIsUrgent);
        t.setIsUrgent(newIsUrgent);
        if (!prefs || prefs->moveUrgentTaskUp())
            resort = true;
        if (row())
            t.setupFontColor();
    }
    if (newHasDueDate != t.hasDueDate() || !sameDate(anewDueDate, t.dueDate())) {
        t.setHasDueDate(newHasDueDate);
        t.setDueDate(anewDueDate);
        resort = true;
        dueChanged = true;
        if (TodoGUIObject *view = row())
            view->setupDueDate();
    }
    // Multiplied in 64 bits and then clamped: 30000 days are 2592000000 seconds, more than an int
    // holds, and become INT_MAX.
    const qint64 seconds = qint64(newShowBeforeDue) * kSecondsPerDay;
    const int showBeforeDue = int(qBound<qint64>(qint64(INT_MIN), seconds, qint64(INT_MAX)));
    if (showBeforeDue != t.showBeforeDue()) {
        t.setShowBeforeDue(showBeforeDue);
        resort = true;
        repeatChanged = newIsRepeating;
    }
    const int days = newIsReminderDaysBeforeDue ? newReminderDaysBeforeDue : -1;
    if (newIsReminderOn != t.isReminderEnabled() || !sameDate(anewReminderTime, t.reminderTime())
        || days != t.reminderDaysBeforeDue()) {
        t.setReminderDaysBeforeDue(days);
        t.setIsReminderEnabled(newIsReminderOn);
        t.setReminderTime(anewReminderTime);
        reminderChanged = true;
        if (TodoGUIObject *view = row())
            view->setupReminder();
    }
    if (!(comments == t.comments())) {
        t.setComments(comments);
        if (TodoGUIObject *view = row()) {
            view->layout();
            view->setupComments();
        }
    }
    if (newIsRepeating != t.isRepeating()) {
        t.setIsRepeating(newIsRepeating);
        repeatChanged = true;
        if (TodoGUIObject *view = row()) {
            view->layout();
            view->setupRepeating();
        }
    }
    if (!newRepeatRule.equalsTo(t.repeatRule())) {
        t.setRepeatRule(newRepeatRule);
        repeatChanged = true;
    }
    if (newRepeatCount != t.repeatingCount()) {
        t.setRepeatingCount(newRepeatCount);
        repeatChanged = true;
    }
    if (!sameDate(anewRepeatStart, t.repeatingStartDate())) {
        t.setRepeatingStartDate(anewRepeatStart);
        repeatChanged = true;
    }
    if (!sameDate(anewRepeatEnd, t.repeatingEndDate())) {
        t.setRepeatingEndDate(anewRepeatEnd);
        repeatChanged = true;
    }
    if (newRepeatForever != t.repeatForever()) {
        t.setRepeatForever(newRepeatForever);
        repeatChanged = true;
    }
    if (newRepeatEndsByOccurences != t.repeatEndsByOccurences()) {
        t.setRepeatEndsByOccurences(newRepeatEndsByOccurences);
        resort = true;
        repeatChanged = true;
    }
    // Dates set here were typed and counted in this zone: the todo keeps it, unless it has one.
    if (dueChanged || reminderChanged || repeatChanged)
        t.keepTimeZone(m_zone);
    // Occurrences that the change brought due are made now, as part of this step: undoing it
    // must take them away with the repetition that made them.
    const TodoData::List occurrences = repeatChanged ? host.createDueOccurrences(t) : TodoData::List();
    // Comes after the occurrences are made, so that the upcoming events take them into account.
    if (repeatChanged || reminderChanged)
        host.updateUpcomingEvents();
    resort = resort || repeatChanged;

    // Every value written may equal the old one; then there is no undo step and no save.
    if (!t.changedSinceLastState())
        return false;
    if (TodoGUIObject *view = row())
        view->layout();
    if (resort)
        host.sortTodosInList(*list);
    else
        host.layoutList(*list);
    const auto patch = QuiloraPatch::patchByDetectingModifications(*list, affected);
    patch->addAddedTodos(occurrences);
    patch->setOperation(QuiloraPatch::TodoChanges);
    patch->setTitle(QCoreApplication::translate("TodoItemSettingsWindow", "To-do Changes"));
    host.registerUndoWithPatch(patch);
    // The step is in the undo history; the database file must follow.
    host.markTodoChanged(t);
    return true;
}
