#pragma once

#include "model/TodoData.h"
#include "model/TodoRepeatRule.h"
#include "platform/RichText.h"

#include <QDateTime>
#include <QTimeZone>
#include <memory>

class TodoItemSettingsHost;

// The edit state of the todo options panel, apart from its widgets: what the controls show and
// change. Nothing reaches the todo before apply(), which writes every edited value as one
// undoable step. Dates that are not set are the distant future.
class TodoItemSettingsState
{
public:
    // The units of repetition, in the order of the base pop-up.
    enum RepeatBase : qint64 { Days = 0, Weeks = 1, Months = 2, Years = 3 };

    // Loads a todo (also Revert). Unchanged afterwards.
    void setupForData(const std::shared_ptr<TodoData> &todo);
    // Forgets the todo (closing drops every edit).
    void clear();

    std::shared_ptr<TodoData> editedData() const { return m_editedData.lock(); }
    // The zone the todo's dates are shown, typed and counted in (the todo's own).
    const QTimeZone &zone() const { return m_zone; }
    // The todo, when it is still part of its list and database; none after a deletion (an undo,
    // removal of completed todos or a sync pass may take it away while the panel is open).
    std::shared_ptr<TodoData> liveData() const;
    bool somethingChanged() const { return taskChanged; }

    // ---- Control actions: each marks the state changed.
    void setUrgent(bool on);
    void setCompleted(bool on);
    void setHasDueDate(bool on);
    void setReminderOn(bool on);
    // False (nothing changes) for a todo with sub-todos, which cannot repeat.
    bool makeRepeating();
    void stopRepeating();
    void setDueDate(const QDateTime &date);
    void setReminderTime(const QDateTime &date);
    void setReminderDaysBeforeDueMode(bool on);
    void setReminderDaysBeforeDue(int days);
    void setShowBeforeDue(int days);
    void setRepeatUnits(int units);
    void setRepeatBase(qint64 base);
    void setRepeatStart(const QDateTime &date);
    // The two ending boxes after a click on one of them: they exclude each other. Returns the
    // boxes' states (by date, by count).
    std::pair<bool, bool> clickRepeatEnds(bool byDateOn, bool byCountOn, bool clickedByDate);
    void setRepeatEnd(const QDateTime &date);
    void setRepeatCount(int count);
    void setRepeatingReminderOn(bool on);
    void setRepeatReminderTime(const QDateTime &date);
    void setRepeatReminderDaysBeforeDue(int days);
    void setRepeatHasDueDate(bool on);
    void setRepeatShowBeforeDue(int days);
    void markChanged() { taskChanged = true; }

    // ---- Computations
    QDateTime calculateReminderTime() const;
    qint64 occurencesInRepeatingPeriod() const;
    QDateTime endOfRepeatingPeriod() const;
    void recalculateRepeatEnd();
    int repeatingCreated() const;

    // Writes the edits into the todo as one undo step titled "To-do Changes" and schedules the
    // save. `comments` is the comments editor's text. Returns whether an undo step was recorded;
    // nothing happens when nothing changed or the todo is gone.
    bool apply(TodoItemSettingsHost &host, const RichText &comments);

    // ---- The state
    bool taskChanged = false;
    bool newIsUrgent = false;
    bool newIsCompleted = false;
    bool newHasDueDate = false;
    int newShowBeforeDue = 0; // whole days
    bool newIsReminderDaysBeforeDue = false;
    bool newIsReminderOn = false;
    int newReminderDaysBeforeDue = 0;
    bool newIsRepeating = false;
    qint64 newRepeatBase = Days;
    int newRepeatUnits = 1;
    int newRepeatCount = 1;
    bool newRepeatForever = true;
    bool newRepeatEndsByOccurences = false;
    TodoRepeatRule newRepeatRule;
    QDateTime anewCompletionDate;
    QDateTime anewDueDate;
    QDateTime anewReminderTime;
    QDateTime anewRepeatStart;
    QDateTime anewRepeatEnd;

    static bool isSet(const QDateTime &date);
    // A due date switched on without one: this minute, no seconds.
    static QDateTime dueDateDefault(const QDateTime &now);
    // A reminder switched on without a time: the next whole quarter hour of the zone's clock,
    // counted on from now, so that it lies ahead when applied (also in an hour the clock skips
    // or shows twice).
    static QDateTime reminderDefault(const QDateTime &now, const QTimeZone &zone);
    static bool sameDate(const QDateTime &a, const QDateTime &b);

private:
    std::weak_ptr<TodoData> m_editedData;
    QTimeZone m_zone;
};
