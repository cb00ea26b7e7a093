#pragma once

#include "model/TodoEvent.h"
#include "platform/WallClockMonitor.h"

#include <QDateTime>
#include <QList>
#include <QObject>
#include <QString>
#include <QTimeZone>
#include <QTimer>
#include <functional>
#include <memory>
#include <optional>

class Sound;
class SoundPlayer;
class TodoData;
class TodoUIController;

// The interface controller's schedule of upcoming events: reminders that fall due and
// occurrences of repeating todos that must be created. One non-repeating call on the program's
// Scheduler wakes it at the earliest event; the schedule looks 24 hours ahead and rescans at the
// end of that window. A due reminder shows the alarm panel modally (with a sound that stops by
// itself after 10 seconds); the user dismisses the reminder or snoozes it. The call waits on the
// monotonic clock, so the schedule is planned again whenever the wall clock is set. Main thread
// only.
class TodoReminderScheduler : public QObject
{
    Q_OBJECT
public:
    static constexpr qint64 kHorizonSeconds = 86400;
    static constexpr qint64 kSoundStopMs = 10000;
    static constexpr qint64 kDefaultSnoozeSeconds = 300;
    // Catching up after a long gap (the program closed for years, a clock set far ahead) makes
    // the occurrences of this many days back at most; older ones are skipped.
    static constexpr qint64 kCatchUpDays = 366;
    // An occurrence made more than this ahead of its time was made by a clock that has since
    // gone back (small corrections of the time service stay within it).
    static constexpr qint64 kClockWentBackSlackSeconds = 3600;

    // Shows the alarm panel modally for the todo (its sound, if any, already playing; the panel
    // stops it when it closes) and returns the panel's result: 0 dismissed, else a snooze code.
    using AlarmPresenter =
        std::function<qint64(const std::shared_ptr<TodoData> &todo, const std::shared_ptr<Sound> &sound)>;

    explicit TodoReminderScheduler(TodoUIController &ui, QObject *parent = nullptr);
    ~TodoReminderScheduler() override;

    // Without a presenter a due reminder counts as dismissed at once.
    void setAlarmPresenter(AlarmPresenter presenter) { m_presenter = std::move(presenter); }
    // Without a player (or without an audio output) alarms are silent. The caller keeps it.
    void setSoundPlayer(SoundPlayer *player) { m_soundPlayer = player; }

    // Rebuilds the schedule from every todo of the database and arms the call.
    void updateUpcomingEvents();
    // The same rebuild, a slice of at most about `sliceMs` of work per turn of the event loop (a
    // database of many repeating todos would otherwise hold the main thread for a long moment);
    // the schedule in force until then stays armed. `done` is told once the new schedule is
    // armed. A whole rebuild or a stop meanwhile ends it untold: that rebuild saw every todo.
    void updateUpcomingEventsInSlices(int sliceMs, std::function<void()> done = {});
    bool isUpdatingInSlices() const { return m_slices != nullptr; }
    // The armed call: handles the events that are due.
    void nextEventTime();
    // Shows the alarm for the todo and returns the panel's result.
    qint64 showAlarm(const std::shared_ptr<TodoData> &todo);
    // Creates every occurrence of the repeating todo whose time has come, as the armed call
    // would a moment later, so that the change that made them due can record them in its own
    // undo step. The list is re-sorted and marked changed when any was made. Returns them.
    QList<std::shared_ptr<TodoData>> createDueOccurrences(TodoData &todo);
    // The program is quitting: no alarm is shown or acted on any more, not even the one whose
    // panel is up (its todo keeps its reminder for the next start).
    void stop();
    void stopPlayingSound(const std::shared_ptr<Sound> &sound);

    const QList<TodoEvent> &upcomingEvents() const { return m_events; }
    // When the armed call runs (wall-clock time); none before the first rebuild and while the
    // due events are handled.
    std::optional<QDateTime> nextEventDate() const { return m_armedFor; }

    // Seconds a snooze code moves the reminder: 2..8 from 15 minutes to a week, any other
    // non-zero code 5 minutes.
    static qint64 snoozeDelaySeconds(qint64 result);
    // The reminder time a snooze chosen at `now` gives: a day and a week are calendar days at
    // the same wall time of the zone, the other delays their seconds.
    static QDateTime snoozedReminderTime(qint64 result, const QDateTime &now, const QTimeZone &zone);
    // When the todo's next occurrence is to be created (see occurrenceShowDate); none for a todo
    // that does not repeat, has an empty rule, or whose next occurrence lies after the end of
    // its repetition. Read in the todo's zone.
    static std::optional<QDateTime> nextOccurrenceShowDate(const TodoData &todo);
    // The same with the zone's calendar (an invalid zone: the todo's own).
    static std::optional<QDateTime> nextOccurrenceShowDate(const TodoData &todo, const QTimeZone &zone);
    // When the repeating todo's occurrence due at `date` is to be created: that many calendar
    // days before its date as it is shown before it (at the same wall time of the zone; a part
    // of a day as seconds), or the moment its reminder rings when that comes first (an
    // occurrence must exist to ring).
    static QDateTime occurrenceShowDate(const TodoData &todo, const QDateTime &date, const QTimeZone &zone);
    // Whether the repeating todo's last occurrence was made further ahead of `at` than the rule
    // allows: by a clock that has since gone back.
    static bool madeAheadOfClock(const TodoData &todo, const QDateTime &at, const QTimeZone &zone);
    // The sound a reminder-sound preference names: none for "", a name of the sound catalogue
    // (an unknown name plays the fallback sound), or a file path that must exist.
    std::shared_ptr<Sound> soundForPreference(const QString &value);

signals:
    // A reminder was dismissed or snoozed: an open options panel of the todo shows it again.
    void todoReminderChanged(const QString &guid);

private:
    enum class Walk { Continue, Stop };
    // A rebuild under way: the events found so far and the earliest of them.
    struct Rebuild;
    std::unique_ptr<Rebuild> beginRebuild() const;
    static void addTodoEvents(Rebuild &rebuild, const std::shared_ptr<TodoData> &todo);
    void finishRebuild(Rebuild &rebuild);
    void nextSlice();
    void arm(const QDateTime &earliest);
    void disarm();
    Walk handleDueReminder(const TodoEvent &event);
    // Creates every occurrence whose time has come; appends the event of the next one when it
    // is to be created within the horizon.
    void handleDueOccurrences(TodoData &todo, QList<TodoEvent> &appended, const QTimeZone &zone);
    QList<std::shared_ptr<TodoData>> makeDueOccurrences(TodoData &todo, const QTimeZone &zone);
    // After a clock that ran ahead went back: takes back the occurrences it made too early (those
    // still as made; one a person wrote in, completed or gave sub-todos stays) and resumes the
    // repetition from the real date, the occurrence due now included.
    void takeBackOccurrencesMadeAhead(TodoData &todo, const QDateTime &at, const QTimeZone &zone);
    // The file a sound preference names, looked up once per rebuild or walk: a start with
    // thousands of overdue reminders would otherwise search the sound folders for each one.
    std::optional<QString> soundFileForPreference(const QString &value);
    void dismiss(TodoData &todo);
    void snooze(TodoData &todo, qint64 result);
    // Skips the occurrences from k on that are more than kCatchUpDays old, counting them as
    // made; the first occurrence still to be made.
    qint64 skipOldOccurrences(TodoData &todo, qint64 k, const QDateTime &at, const QTimeZone &zone);
    void wallClockSet();

    TodoUIController &m_ui;
    AlarmPresenter m_presenter;
    SoundPlayer *m_soundPlayer = nullptr;
    QList<TodoEvent> m_events;
    std::optional<QDateTime> m_armedFor;
    quint64 m_rebuilds = 0;     // counts rebuilds, so a walk notices one made inside the alarm
    bool m_walking = false;
    bool m_createdOccurrences = false;
    bool m_stopped = false;
    struct ResolvedSound {
        QString preference;
        std::optional<QString> file;
    };
    std::optional<ResolvedSound> m_resolvedSound;
    WallClockMonitor m_wallClock;
    struct Slices;
    std::unique_ptr<Slices> m_slices; // a rebuild in slices under way
    QTimer m_sliceTimer;              // its next slice
};
