#include "TodoReminderScheduler.h"

#include "TodoUIController.h"
#include "model/QuiloraData.h"
#include "model/QuiloraPatch.h"
#include "model/TodoData.h"
#include "model/TodoDataController.h"
#include "model/TodoGUIObject.h"
#include "model/TodoListData.h"
#include "model/TodoPreferences.h"
#include "model/TodoTimeZones.h"
#include "model/TodoDates.h"
#include "platform/Clock.h"
#include "platform/Scheduler.h"
#include "platform/SoundPlayer.h"
#include "platform/SystemSounds.h"
#include "platform/WallTime.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <limits>

namespace {

const QString kNextEventKey = QStringLiteral("nextEventTime");
const QString kStopSoundKey = QStringLiteral("stopPlayingSound");

QDateTime now()
{
    return Clock::current().now();
}

TodoEvent makeEvent(const QDateTime &date, const Guid &guid, int type)
{
    TodoEvent event;
    event.setDate(date);
    event.setTodoGuid(guid);
    event.setEventType(type);
    return event;
}

} // namespace

TodoReminderScheduler::TodoReminderScheduler(TodoUIController &ui, QObject *parent)
    : QObject(parent)
    , m_ui(ui)
{
    connect(&m_wallClock, &WallClockMonitor::wallClockSet, this, &TodoReminderScheduler::wallClockSet);
    m_sliceTimer.setInterval(0);
    connect(&m_sliceTimer, &QTimer::timeout, this, &TodoReminderScheduler::nextSlice);
}

TodoReminderScheduler::~TodoReminderScheduler()
{
    Scheduler::instance().cancelAll(this);
}

qint64 TodoReminderScheduler::snoozeDelaySeconds(qint64 result)
{
    switch (result) {
    case 2: return 900;
    case 3: return 1800;
    case 4: return 3600;
    case 5: return 7200;
    case 6: return 10800;
    case 7: return 86400;
    case 8: return 604800;
    default: return kDefaultSnoozeSeconds;
    }
}

QDateTime TodoReminderScheduler::snoozedReminderTime(qint64 result, const QDateTime &now, const QTimeZone &zone)
{
    const qint64 seconds = snoozeDelaySeconds(result);
    if (seconds % 86400 != 0)
        return now.addSecs(seconds);
    const WallTime wall(zone);
    const QDateTime later = wall.instant(wall.date(now).addDays(seconds / 86400), wall.time(now));
    return later.isValid() ? later : now.addSecs(seconds);
}

std::optional<QDateTime> TodoReminderScheduler::nextOccurrenceShowDate(const TodoData &todo)
{
    return nextOccurrenceShowDate(todo, QTimeZone());
}

std::optional<QDateTime> TodoReminderScheduler::nextOccurrenceShowDate(const TodoData &todo, const QTimeZone &zone)
{
    if (!todo.isRepeating() || todo.repeatRule().isEmpty())
        return std::nullopt;
    const QTimeZone own = zone.isValid() ? zone : todo.timeZone();
    const QDateTime date = todo.nextRepeatingDate(own);
    if (!date.isValid())
        return std::nullopt;
    // Every occurrence is held against the end, not only the first one after a rebuild.
    if (!todo.repeatForever() && date > todo.repeatingEndDate())
        return std::nullopt;
    return occurrenceShowDate(todo, date, own);
}

QDateTime TodoReminderScheduler::occurrenceShowDate(const TodoData &todo, const QDateTime &date, const QTimeZone &zone)
{
    QDateTime show = date;
    if (const int before = todo.showBeforeDue(); before > 0) {
        const QDateTime days = dateDaysBeforeDue(date, before / 86400, date, zone);
        show = (days.isValid() ? days : date.addSecs(-qint64(before / 86400) * 86400)).addSecs(-qint64(before % 86400));
    }
    if (!todo.isReminderEnabled() || todo.reminderDaysBeforeDue() < 0)
        return show;
    return qMin(show, todo.occurrenceReminderTime(date, zone));
}

bool TodoReminderScheduler::madeAheadOfClock(const TodoData &todo, const QDateTime &at, const QTimeZone &zone)
{
    if (!todo.isRepeating() || todo.repeatRule().isEmpty() || !at.isValid())
        return false;
    const QDateTime last = todo.repeatLastOccurenceCreated();
    if (!last.isValid() || isDateInDistantFuture(last))
        return false;
    return occurrenceShowDate(todo, last, zone) > at.addSecs(kClockWentBackSlackSeconds);
}

// ---- The schedule

void TodoReminderScheduler::disarm()
{
    Scheduler::instance().cancel(this, kNextEventKey);
    m_armedFor.reset();
}

void TodoReminderScheduler::arm(const QDateTime &earliest)
{
    const qint64 delayMs = qMax<qint64>(now().msecsTo(earliest), 0);
    Scheduler::instance().schedule(this, kNextEventKey, delayMs, [this] { nextEventTime(); });
    m_armedFor = earliest;
}

void TodoReminderScheduler::stop()
{
    m_stopped = true;
    m_slices.reset();
    m_sliceTimer.stop();
    disarm();
}

struct TodoReminderScheduler::Rebuild
{
    // Each looked up once: the rule arithmetic reads wall times many times per todo.
    TodoTimeZones zones;
    QDateTime start;
    QDateTime horizon;
    QDateTime earliest;
    QList<TodoEvent> events;
};

struct TodoReminderScheduler::Slices
{
    Rebuild rebuild;
    int sliceMs = 0;
    std::function<void()> done;
    QList<std::weak_ptr<TodoListData>> lists; // the lists still to go through, in database order
    QList<std::shared_ptr<TodoData>> todos;   // the todos of the list being gone through
    qsizetype next = 0;
};

std::unique_ptr<TodoReminderScheduler::Rebuild> TodoReminderScheduler::beginRebuild() const
{
    auto rebuild = std::make_unique<Rebuild>();
    rebuild->start = now();
    rebuild->horizon = rebuild->start.addSecs(kHorizonSeconds);
    rebuild->earliest = rebuild->horizon;
    return rebuild;
}

void TodoReminderScheduler::addTodoEvents(Rebuild &rebuild, const std::shared_ptr<TodoData> &todo)
{
    if (todo->isRepeating()) {
        const QTimeZone zone = rebuild.zones.zoneOf(*todo);
        // Occurrences a clock that ran ahead made are taken back at once; the next one after
        // them would otherwise be years away.
        const auto show = madeAheadOfClock(*todo, rebuild.start, zone) ? std::optional(rebuild.start)
                                                                        : nextOccurrenceShowDate(*todo, zone);
        if (!show)
            return;
        const QDateTime date = qMax(*show, rebuild.start);
        if (date <= rebuild.horizon) {
            rebuild.events.append(makeEvent(date, todo->compactGuid(), TodoEvent::RepeatingOccurrence));
            rebuild.earliest = qMin(rebuild.earliest, date);
        }
        return;
    }
    if (todo->isCompleted() || !todo->isReminderEnabled() || !todo->reminderTime().isValid())
        return;
    // A reminder that fell due while the program was not running is due at once.
    const QDateTime reminder = todo->reminderTime();
    if (reminder <= rebuild.horizon) {
        rebuild.events.append(makeEvent(reminder, todo->compactGuid(), TodoEvent::Reminder));
        rebuild.earliest = qMin(rebuild.earliest, reminder);
    }
}

void TodoReminderScheduler::finishRebuild(Rebuild &rebuild)
{
    disarm();
    m_events = std::move(rebuild.events);
    ++m_rebuilds;
    m_resolvedSound.reset();
    m_events.append(makeEvent(rebuild.earliest, Guid(), TodoEvent::Rescan));
    arm(rebuild.earliest);
}

void TodoReminderScheduler::updateUpcomingEvents()
{
    // This rebuild sees every todo: one in slices under way has nothing left to add.
    m_slices.reset();
    m_sliceTimer.stop();
    disarm();
    if (m_stopped)
        return;
    const auto rebuild = beginRebuild();
    TodoDataController *dc = m_ui.dataController();
    if (const auto db = dc ? dc->database() : nullptr)
        for (const auto &list : db->lists())
            for (const auto &todo : QuiloraData::scheduledTodos(*list))
                addTodoEvents(*rebuild, todo);
    finishRebuild(*rebuild);
}

void TodoReminderScheduler::updateUpcomingEventsInSlices(int sliceMs, std::function<void()> done)
{
    if (m_stopped)
        return;
    auto slices = std::make_unique<Slices>();
    slices->rebuild = std::move(*beginRebuild());
    slices->sliceMs = sliceMs;
    slices->done = std::move(done);
    TodoDataController *dc = m_ui.dataController();
    if (const auto db = dc ? dc->database() : nullptr)
        for (const auto &list : db->lists())
            slices->lists.append(list);
    m_slices = std::move(slices);
    m_sliceTimer.start();
}

void TodoReminderScheduler::nextSlice()
{
    if (!m_slices || m_stopped) {
        m_slices.reset();
        m_sliceTimer.stop();
        return;
    }
    Slices &s = *m_slices;
    QElapsedTimer elapsed;
    elapsed.start();
    // At least one todo per slice, so that the rebuild ends however slow a todo is.
    do {
        if (s.next < s.todos.size()) {
            addTodoEvents(s.rebuild, s.todos.at(s.next++));
            continue;
        }
        if (s.lists.isEmpty()) {
            const auto slices = std::move(m_slices);
            m_sliceTimer.stop();
            finishRebuild(slices->rebuild);
            if (slices->done)
                slices->done();
            return;
        }
        const auto list = s.lists.takeFirst().lock();
        s.todos = list ? QuiloraData::scheduledTodos(*list) : QList<std::shared_ptr<TodoData>>();
        s.next = 0;
    } while (elapsed.elapsed() < s.sliceMs);
}

void TodoReminderScheduler::nextEventTime()
{
    // A walk is under way further up the stack (the call fired inside the alarm's event loop):
    // that walk ends with a rebuild, which arms the call again.
    if (m_walking || m_stopped)
        return;
    m_walking = true;
    m_armedFor.reset();
    m_resolvedSound.reset();
    TodoTimeZones zones;
    const quint64 rebuildsAtStart = m_rebuilds;
    // A copy: the alarm runs a nested event loop in which the schedule may be rebuilt.
    const QList<TodoEvent> events = m_events;
    QList<TodoEvent> kept;
    std::optional<QDateTime> earliest;
    const auto lower = [&earliest](const QDateTime &date) {
        if (!earliest || date < *earliest)
            earliest = date;
    };
    const auto finish = [this] { m_walking = false; };

    for (const TodoEvent &event : events) {
        if (event.date() > now()) {
            kept.append(event);
            lower(event.date());
            continue;
        }
        switch (event.eventType()) {
        case TodoEvent::Reminder:
            if (handleDueReminder(event) == Walk::Stop) {
                finish();
                return;
            }
            break;
        case TodoEvent::RepeatingOccurrence: {
            TodoDataController *dc = m_ui.dataController();
            const auto db = dc ? dc->database() : nullptr;
            if (const auto todo = db ? db->todoWithGuid(event.compactTodoGuid()) : nullptr) {
                QList<TodoEvent> appended;
                handleDueOccurrences(*todo, appended, zones.zoneOf(*todo));
                for (const TodoEvent &e : appended) {
                    kept.append(e);
                    lower(e.date());
                }
            }
            break;
        }
        case TodoEvent::Rescan:
            finish();
            m_createdOccurrences = false;
            updateUpcomingEvents();
            return;
        default:
            break;
        }
        // The schedule was rebuilt while the alarm was up: the rest of this copy is stale, and
        // the rebuild holds whatever is still due.
        if (m_rebuilds != rebuildsAtStart)
            break;
    }
    finish();
    if (m_rebuilds != rebuildsAtStart || m_createdOccurrences) {
        // New occurrences bring reminders of their own; a rebuild puts them in the schedule.
        m_createdOccurrences = false;
        updateUpcomingEvents();
        return;
    }
    m_events = kept;
    arm(earliest.value_or(now().addSecs(kHorizonSeconds)));
}

TodoReminderScheduler::Walk TodoReminderScheduler::handleDueReminder(const TodoEvent &event)
{
    TodoDataController *dc = m_ui.dataController();
    if (!dc)
        return Walk::Continue;
    const Guid guid = event.compactTodoGuid();
    const auto todo = dc->database()->todoWithGuid(guid);
    // Deleted, completed, switched off or moved later since the rebuild: nothing is due.
    if (!todo || todo->isCompleted() || todo->isRepeating() || !todo->isReminderEnabled()
        || todo->reminderTime() > now())
        return Walk::Continue;
    const qint64 result = showAlarm(todo);
    // Quitting ended the alarm's loop: the user answered nothing.
    if (m_stopped)
        return Walk::Stop;
    // The alarm's event loop may have deleted the todo or replaced the whole database.
    const auto after = dc->database()->todoWithGuid(guid);
    if (!after || !after->list())
        return Walk::Continue;
    if (result == 0) {
        dismiss(*after);
        return Walk::Continue;
    }
    snooze(*after, result);
    return Walk::Stop;
}

void TodoReminderScheduler::handleDueOccurrences(TodoData &todo, QList<TodoEvent> &appended,
                                                 const QTimeZone &zone)
{
    if (!makeDueOccurrences(todo, zone).isEmpty())
        m_createdOccurrences = true;
    // Also when none was made (each was found, made on another computer): the next one is due.
    // One still due now could not be made (the todo left its list): it is not waited for again.
    const QDateTime at = now();
    if (const auto show = nextOccurrenceShowDate(todo, zone); show && *show > at && *show < at.addSecs(kHorizonSeconds))
        appended.append(makeEvent(*show, todo.compactGuid(), TodoEvent::RepeatingOccurrence));
}

QList<std::shared_ptr<TodoData>> TodoReminderScheduler::createDueOccurrences(TodoData &todo)
{
    return makeDueOccurrences(todo, todo.timeZone());
}

QList<std::shared_ptr<TodoData>> TodoReminderScheduler::makeDueOccurrences(TodoData &todo, const QTimeZone &zone)
{
    TodoDataController *dc = m_ui.dataController();
    const auto list = todo.list();
    if (!dc || !list || !todo.isRepeating() || todo.repeatRule().isEmpty())
        return {};
    const auto db = dc->database();
    const TodoRepeatRule rule = todo.repeatRule();
    const QDateTime start = todo.repeatingStartDate();
    const QDateTime at = now();
    const QDateTime lastBefore = todo.repeatLastOccurenceCreated();
    if (madeAheadOfClock(todo, at, zone))
        takeBackOccurrencesMadeAhead(todo, at, zone);
    const qint64 next = rule.occurencesSinceDate(start, todo.repeatLastOccurenceCreated(), zone) + 1;
    qint64 k = skipOldOccurrences(todo, next, at, zone);
    TodoData::List created;
    for (;; ++k) {
        const QDateTime date = rule.dateOfOccurrence(k, start, zone);
        if (!todo.repeatForever() && date > todo.repeatingEndDate())
            break;
        if (occurrenceShowDate(todo, date, zone) > at)
            break;
        bool made = false;
        const auto occurrence = db->createRepeatingCopy(todo, date, zone, &made);
        if (!occurrence)
            break;
        todo.setRepeatLastOccurenceCreated(date);
        todo.setRepeatingCreated(todo.repeatingCreated() + 1);
        // One already there (made on another computer, or before a journey) is not made again.
        if (made)
            created.append(occurrence);
    }
    if (created.isEmpty()) {
        // Occurrences passed over or found still change the todo's counters.
        if (todo.repeatLastOccurenceCreated() != lastBefore)
            m_ui.markListChanged(*list);
        return {};
    }

    // Occurrences missed while the program was not running ring once: only the newest of those
    // whose reminder has already passed keeps it.
    bool newestPastKept = false;
    for (auto it = created.crbegin(); it != created.crend(); ++it) {
        TodoData &occurrence = **it;
        if (!occurrence.isReminderEnabled() || occurrence.reminderTime() > at)
            continue;
        if (newestPastKept)
            occurrence.setIsReminderEnabled(false);
        newestPastKept = true;
    }

    db->autoSortTodosInList(*list);
    if (TodoGUIObject *window = list->gui())
        window->reloadTodoData();
    // The new todos are part of the database file like any other change, and open todos count.
    m_ui.markListChanged(*list);
    m_ui.setupBadgeNumber();
    return created;
}

qint64 TodoReminderScheduler::skipOldOccurrences(TodoData &todo, qint64 k, const QDateTime &at, const QTimeZone &zone)
{
    const TodoRepeatRule rule = todo.repeatRule();
    const QDateTime start = todo.repeatingStartDate();
    // The last occurrence more than kCatchUpDays old, and none past the end of the repetition.
    qint64 last = rule.occurencesSinceDate(start, at.addDays(-kCatchUpDays), zone);
    if (!todo.repeatForever())
        last = qMin(last, rule.occurencesSinceDate(start, todo.repeatingEndDate(), zone));
    if (last < k)
        return k;
    const qint64 skipped = last - k + 1;
    const QDateTime from = rule.dateOfOccurrence(k, start, zone);
    const QDateTime to = rule.dateOfOccurrence(last, start, zone);
    todo.setRepeatLastOccurenceCreated(to);
    // Counted as made: the options panel counts the occurrences left from those made.
    todo.setRepeatingCreated(int(qMin<qint64>(qint64(todo.repeatingCreated()) + skipped, std::numeric_limits<int>::max())));
    qInfo("Repeating todo %s: %lld occurrences more than %lld days old were skipped (%s to %s)",
          qUtf8Printable(todo.guid()), skipped, kCatchUpDays, qUtf8Printable(from.toString(Qt::ISODate)),
          qUtf8Printable(to.toString(Qt::ISODate)));
    return last + 1;
}

void TodoReminderScheduler::takeBackOccurrencesMadeAhead(TodoData &todo, const QDateTime &at, const QTimeZone &zone)
{
    TodoDataController *dc = m_ui.dataController();
    if (!dc)
        return;
    const TodoRepeatRule rule = todo.repeatRule();
    const QDateTime start = todo.repeatingStartDate();
    const QDateTime madeUpTo = todo.repeatLastOccurenceCreated();
    const qint64 counted = rule.occurencesSinceDate(start, madeUpTo, zone);
    // The last occurrence due by now, found by halving: show dates grow with the occurrences.
    qint64 due = 0;
    for (qint64 low = 1, high = counted; low <= high;) {
        const qint64 middle = low + (high - low) / 2;
        if (occurrenceShowDate(todo, rule.dateOfOccurrence(middle, start, zone), zone) <= at) {
            due = middle;
            low = middle + 1;
        } else {
            high = middle - 1;
        }
    }
    // Resumed before the occurrence due now: it is made again unless it is there (it is found
    // by its day), so that a clock wrong at start-up does not cost the day's occurrence.
    const QDateTime resumeAfter = due >= 2 ? rule.dateOfOccurrence(due - 1, start, zone) : start.addSecs(-1);
    const qint64 takenBack = counted - qMax<qint64>(due - 1, 0);
    todo.setRepeatLastOccurenceCreated(resumeAfter);
    todo.setRepeatingCreated(int(qMax<qint64>(qint64(todo.repeatingCreated()) - takenBack, 0)));

    // The occurrences made too early, still as they were made.
    const auto db = dc->database();
    const Guid guid = todo.compactGuid();
    const QString text = todo.textAsString();
    const QString comments = todo.comments().text();
    const QDateTime late = at.addSecs(kClockWentBackSlackSeconds);
    TodoData::List early;
    for (const auto &each : db->todos()) {
        if (each->compactRepeatingParentGuid() != guid || each->isCompleted() || !each->subtodos().isEmpty()
            || each->textAsString() != text || each->comments().text() != comments)
            continue;
        if (occurrenceShowDate(todo, each->dueDate(), zone) > late)
            early.append(each);
    }
    qInfo("Repeating todo %s: the clock had run ahead to %s; %lld occurrences counted as made and %lld made "
          "too early are taken back; occurrences resume after %s",
          qUtf8Printable(todo.guid()), qUtf8Printable(madeUpTo.toString(Qt::ISODate)), takenBack,
          qint64(early.size()), qUtf8Printable(resumeAfter.toString(Qt::ISODate)));
    if (!early.isEmpty())
        dc->deleteTodos(early);
    if (const auto list = todo.list())
        m_ui.markListChanged(*list);
}

void TodoReminderScheduler::wallClockSet()
{
    // Nothing is planned before the first rebuild after loading.
    if (m_rebuilds == 0 || m_stopped)
        return;
    qInfo("The wall clock was set: the reminders are planned again");
    updateUpcomingEvents();
}

// ---- Acting on the alarm's result

void TodoReminderScheduler::dismiss(TodoData &todo)
{
    todo.setIsReminderEnabled(false);
    if (TodoGUIObject *row = todo.gui()) {
        row->setupReminder();
        row->layout();
    }
    m_ui.markTodoChanged(todo);
    m_ui.refreshOptionsPanelForTodo(todo);
    emit todoReminderChanged(todo.guid());
}

void TodoReminderScheduler::snooze(TodoData &todo, qint64 result)
{
    TodoDataController *dc = m_ui.dataController();
    const auto list = todo.list();
    if (!dc || !list)
        return;
    list->saveCurrentState();
    todo.saveCurrentState();
    // The snooze is read in the todo's zone, which it keeps from now on.
    const QTimeZone zone = todo.timeZone();
    todo.setReminderTime(snoozedReminderTime(result, now(), zone));
    todo.keepTimeZone(zone);
    dc->database()->autoSortTodosInList(*list);
    if (TodoGUIObject *row = todo.gui()) {
        row->setupReminder();
        row->layout();
    }
    if (TodoGUIObject *window = list->gui())
        window->reloadTodoData();
    const auto patch = QuiloraPatch::patchByDetectingModifications(*list, TodoData::List{todo.shared_from_this()});
    patch->setOperation(QuiloraPatch::TodoChanges);
    patch->setTitle(QStringLiteral("To-do Reschedule"));
    m_ui.registerUndoWithPatch(patch);
    updateUpcomingEvents();
    m_ui.markTodoChanged(todo);
    m_ui.refreshOptionsPanelForTodo(todo);
    emit todoReminderChanged(todo.guid());
}

// ---- The alarm and its sound

std::shared_ptr<Sound> TodoReminderScheduler::soundForPreference(const QString &value)
{
    if (value.isEmpty() || !m_soundPlayer)
        return nullptr;
    if (!m_resolvedSound || m_resolvedSound->preference != value)
        m_resolvedSound = ResolvedSound{value, soundFileForPreference(value)};
    return m_resolvedSound->file ? m_soundPlayer->soundFromFile(*m_resolvedSound->file) : nullptr;
}

std::optional<QString> TodoReminderScheduler::soundFileForPreference(const QString &value)
{
    // A name stored on another computer still rings, with the program's own sound.
    if (SystemSounds::isSoundName(value))
        return SystemSounds::fileForName(SystemSounds::playedName(value));
    // The chosen file's own path is its bookmark here; resolving it means finding the file.
    if (!QFileInfo(value).isFile()) {
        qWarning("Warning! Bookmark resolution failed : no readable file at %s", qUtf8Printable(value));
        return std::nullopt;
    }
    return value;
}

qint64 TodoReminderScheduler::showAlarm(const std::shared_ptr<TodoData> &todo)
{
    const TodoPreferences *prefs = TodoPreferences::prefs();
    const auto sound = prefs ? soundForPreference(prefs->reminderSound()) : nullptr;
    if (sound) {
        sound->play();
        // Registered for the modal mode too: it must fire while the alarm panel is up.
        // Keyed by the sound, so a later alarm never cancels the stop of an earlier sound.
        const QString key = kStopSoundKey + QString::number(quintptr(sound.get()), 16);
        Scheduler::instance().schedule(this, key, kSoundStopMs,
                                       [this, sound] { stopPlayingSound(sound); },
                                       Scheduler::Mode::DefaultAndModal);
    }
    return m_presenter ? m_presenter(todo, sound) : 0;
}

void TodoReminderScheduler::stopPlayingSound(const std::shared_ptr<Sound> &sound)
{
    if (sound && sound->isPlaying())
        sound->stop();
}
