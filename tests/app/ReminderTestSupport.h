#pragma once

#include "ShellTestSupport.h"

#include "app/TodoReminderScheduler.h"
#include "platform/SoundPlayer.h"
#include "platform/WallTime.h"

#include <QStringList>
#include <functional>

namespace remindertest {

// A sound that only records what it was asked.
class FakeSound : public Sound
{
public:
    explicit FakeSound(const QString &file) : path(file) {}
    void play() override
    {
        playing = true;
        ++plays;
    }
    void stop() override
    {
        playing = false;
        ++stops;
    }
    bool isPlaying() const override { return playing; }

    QString path;
    bool playing = false;
    int plays = 0, stops = 0;
};

class FakeSoundPlayer : public SoundPlayer
{
public:
    std::shared_ptr<Sound> soundFromFile(const QString &path) override
    {
        if (!available)
            return nullptr;
        auto sound = std::make_shared<FakeSound>(path);
        made.append(sound);
        return sound;
    }
    bool available = true;
    QList<std::shared_ptr<FakeSound>> made;
};

// The shell started on an empty data folder with one list in a fake window, the reminder
// scheduler with a fake sound player, and an alarm panel that records each alarm (the local time
// it showed and the todo's text) and answers from a queue (0, dismiss, when it is empty).
class ReminderTest : public shelltest::ShellTest
{
public:
    void SetUp() override
    {
        ShellTest::SetUp();
        start();
        ui->clearListWindows();
        list = data->database()->createNewTodoList();
        list->setTitle(QStringLiteral("Reminders"));
        window = static_cast<shelltest::FakeListWindow *>(ui->createListWindow(list));
        prefs()->setReminderSound(QString());
        scheduler()->setSoundPlayer(&player);
        scheduler()->setAlarmPresenter([this](const std::shared_ptr<TodoData> &todo,
                                              const std::shared_ptr<Sound> &sound) {
            alarms.append(local(clock.now()));
            alarmsShown.append(shown(clock.now()));
            alarmTexts.append(todo->textAsString());
            qint64 answer = answers.isEmpty() ? 0 : answers.takeFirst();
            if (onAlarm)
                onAlarm(todo, sound, answer);
            // The panel stops its sound when it closes.
            if (sound && sound->isPlaying())
                sound->stop();
            return answer;
        });
    }

    TodoReminderScheduler *scheduler() const { return ui->reminderScheduler(); }
    TodoPreferences *prefs() const { return data->preferences(); }
    std::shared_ptr<QuiloraData> db() const { return data->database(); }
    UndoManager *undo() const { return delegate->undoManager(); }

    // Local wall-clock times as the tables write them.
    static QDateTime at(const QString &localIso)
    {
        return QDateTime::fromString(localIso, Qt::ISODate).toUTC();
    }
    static QString local(const QDateTime &time)
    {
        return time.toLocalTime().toString(Qt::ISODate);
    }
    // What the wall clock shows, with its offset: a wall time shown twice is told apart.
    static QString shown(const QDateTime &time)
    {
        return time.toOffsetFromUtc(WallTime().offsetAt(time)).toString(Qt::ISODate);
    }

    std::shared_ptr<TodoData> addTodo(const QString &text)
    {
        const auto &roots = list->rootTodos();
        const auto todo = list->addNewSubtodo(nullptr, roots.isEmpty() ? nullptr : roots.last());
        todo->setText(RichText(text));
        return todo;
    }
    std::shared_ptr<TodoData> addReminder(const QString &text, const QDateTime &when)
    {
        const auto todo = addTodo(text);
        todo->setIsReminderEnabled(true);
        todo->setReminderTime(when);
        return todo;
    }
    // A repeating todo whose occurrences were created up to `lastCreated`.
    std::shared_ptr<TodoData> addRepeating(const QString &text, const QString &rule, const QDateTime &start,
                                           const QDateTime &lastCreated)
    {
        const auto todo = addTodo(text);
        todo->setIsRepeating(true);
        todo->setRepeatRule(TodoRepeatRule(rule));
        todo->setRepeatingStartDate(start);
        todo->setRepeatLastOccurenceCreated(lastCreated);
        todo->setHasDueDate(true);
        return todo;
    }
    // The occurrences made from the todo, by due date (local time), in creation order (the
    // newest is inserted first among its siblings).
    QStringList copiesOf(const std::shared_ptr<TodoData> &repeating) const
    {
        return copyDates(repeating, &ReminderTest::local);
    }
    QStringList copiesShown(const std::shared_ptr<TodoData> &repeating) const
    {
        return copyDates(repeating, &ReminderTest::shown);
    }
    QStringList copyDates(const std::shared_ptr<TodoData> &repeating, QString (*format)(const QDateTime &)) const
    {
        QList<std::shared_ptr<TodoData>> copies;
        for (const auto &todo : list->allTodos())
            if (todo->repeatingParentGuid() == repeating->guid())
                copies.append(todo);
        std::sort(copies.begin(), copies.end(),
                  [](const auto &a, const auto &b) { return a->creationDate() < b->creationDate()
                                                            || (a->creationDate() == b->creationDate()
                                                                && a->dueDate() < b->dueDate()); });
        QStringList dates;
        for (const auto &copy : copies)
            dates.append(format(copy->dueDate()));
        return dates;
    }

    std::shared_ptr<TodoListData> list;
    shelltest::FakeListWindow *window = nullptr;
    FakeSoundPlayer player;
    QStringList alarms;
    QStringList alarmsShown;
    QStringList alarmTexts;
    QList<qint64> answers;
    std::function<void(const std::shared_ptr<TodoData> &, const std::shared_ptr<Sound> &, qint64 &)> onAlarm;
};

} // namespace remindertest
