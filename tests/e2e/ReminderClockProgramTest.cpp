// Reminders against a clock set wrong, a journey and the days the clock changes, end to end: the
// real program in a time zone of the test's choice (TZ), its wall clock moved by the preloaded
// clock library (the machine's clock is never touched), driven with xdotool, its database read
// back.
#include "ProgramHarness.h"

#include "model/QuiloraData.h"
#include "model/TodoData.h"
#include "model/TodoListData.h"
#include "platform/WallTime.h"

using namespace programtest;

namespace {

// Passes go through a save (5 s after a change) on one side and a file event on the other.
constexpr int SyncTimeoutMs = 90000;

QDateTime at(const char *isoWithOffset)
{
    return QDateTime::fromString(QString::fromLatin1(isoWithOffset), Qt::ISODate).toUTC();
}

// A database of one list, shown.
struct TestDatabase {
    std::shared_ptr<QuiloraData> db = std::make_shared<QuiloraData>();
    std::shared_ptr<TodoListData> list;

    explicit TestDatabase(const QString &title = QStringLiteral("Home"))
    {
        list = db->createNewTodoList();
        list->setTitle(title);
        list->setLastUsedFrame(QRectF(100, 200, 300, 400)); // y up: well inside the screen
        db->setDefaultList(list);
    }
    std::shared_ptr<TodoData> add(const QString &text)
    {
        const auto &roots = list->rootTodos();
        const auto todo = list->addNewSubtodo(nullptr, roots.isEmpty() ? nullptr : roots.last());
        todo->setTextAsString(text);
        return todo;
    }
    // A todo repeating by the rule from the start, its occurrences made up to `lastCreated`,
    // its dates kept in the zone.
    std::shared_ptr<TodoData> addRepeating(const QString &text, const char *rule, const QDateTime &start,
                                           const QDateTime &lastCreated, int created, const char *zone)
    {
        const auto todo = add(text);
        todo->setIsRepeating(true);
        todo->setRepeatRule(TodoRepeatRule(QString::fromLatin1(rule)));
        todo->setRepeatingStartDate(start);
        todo->setRepeatLastOccurenceCreated(lastCreated);
        todo->setRepeatingCreated(created);
        todo->setHasDueDate(true);
        todo->setTimeZoneId(QString::fromLatin1(zone));
        return todo;
    }
    QByteArray bytes(const QVariantMap &preferences = {}) const
    {
        QVariantMap dictionary = db->saveToDictionary();
        if (!preferences.isEmpty())
            dictionary.insert(QStringLiteral("preferences"), preferences);
        return plist::writeBinary(dictionary);
    }
};

// The occurrences of a repeating todo in a database, by due date.
QList<std::shared_ptr<TodoData>> occurrencesOf(const QuiloraData &db, const QString &repeatingGuid)
{
    QList<std::shared_ptr<TodoData>> found;
    for (const auto &todo : db.todos())
        if (todo->repeatingParentGuid() == repeatingGuid)
            found.append(todo);
    std::sort(found.begin(), found.end(), [](const auto &a, const auto &b) { return a->dueDate() < b->dueDate(); });
    return found;
}

QStringList dueDates(const QList<std::shared_ptr<TodoData>> &todos)
{
    QStringList dates;
    for (const auto &todo : todos)
        dates.append(todo->dueDate().toString(Qt::ISODate));
    return dates;
}

std::shared_ptr<TodoData> todoTexted(const QuiloraData &db, const QString &text)
{
    for (const auto &todo : db.todos())
        if (todo->textAsString() == text)
            return todo;
    return nullptr;
}

class ReminderClockProgramTest : public X11ProgramTest
{
protected:
    void SetUp() override
    {
        X11ProgramTest::SetUp();
        if (IsSkipped())
            return;
        useShiftableWallClock();
        // Dates in one known form in the panel's fields: dd/MM/yyyy HH:mm.
        env.insert(QStringLiteral("LC_ALL"), QStringLiteral("en_GB.UTF-8"));
        env.insert(QStringLiteral("QT_LOGGING_RULES"),
                   QStringLiteral("quilora.startup.debug=true\nquilora.alarm.keys.debug=true"));
    }
    // The program in the zone, its clock showing the instant as it starts.
    void startIn(const char *zone, const QDateTime &instant)
    {
        env.insert(QStringLiteral("TZ"), QString::fromLatin1(zone));
        ASSERT_TRUE(shiftProgramWallClock(QDateTime::currentDateTimeUtc().secsTo(instant)));
        startProgram();
        ASSERT_TRUE(waitForOutput(QStringLiteral("start-up: reminders scheduled"))) << qPrintable(output());
    }
    // Waits for the alarm of the todo; its window.
    QString waitForAlarm(const QString &text, int timeoutMs = StartTimeoutMs)
    {
        const QStringList ids = waitForWindows(QStringLiteral("^Reminder: ") + QRegularExpression::escape(text) + u'$', 1,
                                               timeoutMs);
        return ids.size() == 1 ? ids.first() : QString();
    }
    bool alarmShown(const QString &text)
    {
        return !windowIds(QStringLiteral("^Reminder: ") + QRegularExpression::escape(text) + u'$').isEmpty();
    }
    QString shotPath(const char *name) const
    {
        QDir().mkpath(QStringLiteral(QUILORA_BIN_DIR "/../screenshots"));
        return QStringLiteral(QUILORA_BIN_DIR "/../screenshots/") + QLatin1String(name);
    }
};

// ---- 1. A clock set far ahead, then back -----------------------------------------------------------

// A wrong hardware clock at boot (2040), corrected by the time service a moment later: the year
// of occurrences it made is taken back, the todo's last made date is the real one again, and the
// next day's occurrence comes when it is due.
TEST_F(ReminderClockProgramTest, ClockSetFarAheadThenBackResumesFromTheRealDate)
{
    TestDatabase t;
    const auto daily = t.addRepeating(QStringLiteral("Water the plants"), "d1", at("2027-05-01T09:00:00+02:00"),
                                      at("2027-05-10T09:00:00+02:00"), 10, "Europe/Berlin");
    const QString today = t.db->createRepeatingCopy(*daily, at("2027-05-10T09:00:00+02:00"))->guid();
    writeDatabase(t.bytes());
    startIn("Europe/Berlin", at("2027-05-10T10:00:00+02:00"));

    ASSERT_TRUE(setProgramWallClock(at("2040-05-10T12:00:00+02:00")));
    const auto ahead = waitForDatabase(
        [&](const QuiloraData &db) { return occurrencesOf(db, daily->guid()).size() == 1 + 366; }, SyncTimeoutMs);
    ASSERT_TRUE(ahead) << qPrintable(output());
    EXPECT_EQ(ahead->todoWithGuid(daily->guid())->repeatLastOccurenceCreated(), at("2040-05-10T09:00:00+02:00"));

    // Set right again, by now the next morning, a little before the day's occurrence is due.
    ASSERT_TRUE(setProgramWallClock(at("2027-05-11T08:59:40+02:00")));
    const auto back = waitForDatabase(
        [&](const QuiloraData &db) {
            const auto repeating = db.todoWithGuid(daily->guid());
            return repeating && repeating->repeatLastOccurenceCreated() == at("2027-05-11T09:00:00+02:00");
        },
        SyncTimeoutMs);
    ASSERT_TRUE(back) << qPrintable(output());
    const auto occurrences = occurrencesOf(*back, daily->guid());
    EXPECT_EQ(dueDates(occurrences),
              (QStringList{QStringLiteral("2027-05-10T07:00:00Z"), QStringLiteral("2027-05-11T07:00:00Z")}));
    EXPECT_EQ(occurrences.value(0) ? occurrences.first()->guid() : QString(), today);
    EXPECT_EQ(back->todoWithGuid(daily->guid())->repeatingCreated(), 11);
    EXPECT_TRUE(output().contains(QLatin1String("the clock had run ahead"))) << qPrintable(output());
}

// ---- 2. Travel: the todo's dates are read in the zone it keeps ---------------------------------------

// A daily 09:00 reminder kept in Berlin, on 20 March (New York already on summer time, Berlin
// not yet): in New York it rings at 04:00, which is 09:00 in Berlin, and the day's occurrence is
// due then; back in Berlin the same day, the computer makes no second one and rings no more.
TEST_F(ReminderClockProgramTest, OneComputerTravellingMakesOneOccurrenceForTheDay)
{
    TestDatabase t;
    const auto daily = t.addRepeating(QStringLiteral("Take the pills"), "d1", at("2027-03-01T09:00:00+01:00"),
                                      at("2027-03-19T09:00:00+01:00"), 19, "Europe/Berlin");
    daily->setIsReminderEnabled(true);
    daily->setReminderTime(at("2027-03-01T09:00:00+01:00"));
    daily->setReminderDaysBeforeDue(0);
    writeDatabase(t.bytes());

    startIn("America/New_York", at("2027-03-20T03:59:30-04:00"));
    const QString alarm = waitForAlarm(QStringLiteral("Take the pills"));
    ASSERT_FALSE(alarm.isEmpty()) << qPrintable(output());
    EXPECT_GE(programWallClock(), at("2027-03-20T04:00:00-04:00")) << "not at 03:00 New York time";
    screenshot(shotPath("travel-new-york-alarm.png"));
    focusWindow(alarm);
    key(QStringLiteral("Return"));
    const auto inNewYork = waitForDatabase([&](const QuiloraData &db) {
        const auto made = occurrencesOf(db, daily->guid());
        return made.size() == 1 && !made.first()->isReminderEnabled();
    });
    ASSERT_TRUE(inNewYork) << qPrintable(output());
    const auto occurrence = occurrencesOf(*inNewYork, daily->guid()).first();
    EXPECT_EQ(occurrence->dueDate(), at("2027-03-20T09:00:00+01:00"));
    EXPECT_EQ(occurrence->reminderTime(), at("2027-03-20T09:00:00+01:00"));
    EXPECT_EQ(occurrence->guid(), QuiloraData::occurrenceGuid(daily->guid(), QDate(2027, 3, 20)));
    ASSERT_EQ(terminateProgram(), 0) << qPrintable(output());

    // Home again, later that morning.
    startIn("Europe/Berlin", at("2027-03-20T10:30:00+01:00"));
    EXPECT_FALSE(alarmShown(QStringLiteral("Take the pills")));
    ASSERT_EQ(terminateProgram(), 0) << qPrintable(output());
    const auto home = savedDatabase();
    ASSERT_TRUE(home);
    EXPECT_EQ(dueDates(occurrencesOf(*home, daily->guid())), QStringList{QStringLiteral("2027-03-20T08:00:00Z")});
}

// A one-off todo due on 12 May (its midnight in Berlin, where it was set) shows 12 May in New
// York too, the day its reminder rings there.
TEST_F(ReminderClockProgramTest, OneOffDueDateShowsItsOwnDayInAnotherZone)
{
    TestDatabase t;
    const auto rent = t.add(QStringLiteral("Pay the rent"));
    rent->setHasDueDate(true);
    rent->setDueDate(at("2027-05-12T00:00:00+02:00"));
    rent->setTimeZoneId(QStringLiteral("Europe/Berlin"));
    writeDatabase(t.bytes());
    QString reason;
    if (!startAccessibilityBus(&reason))
        GTEST_SKIP() << qPrintable(reason);
    startIn("America/New_York", at("2027-05-11T12:00:00-04:00"));
    const auto tree = waitForAccessibleTree(
        [](const atspi::Node &n) { return n.find(atspi::RowRole, QStringLiteral("Pay the rent")); });
    ASSERT_TRUE(tree) << qPrintable(output());
    const atspi::Node *row = tree->find(atspi::RowRole, QStringLiteral("Pay the rent"));
    ASSERT_TRUE(row);
    EXPECT_TRUE(row->description.contains(QLatin1String("due 12/05/2027"))) << qPrintable(row->description);
    screenshot(shotPath("travel-new-york-due-day.png"));
}

// Two computers of one sync folder, one in Berlin and one in New York, both holding the daily
// todo kept in Berlin: at 09:00 Berlin time both make the day's occurrence, by themselves, and
// when their files meet each database holds it once.
TEST_F(ReminderClockProgramTest, TwoComputersInTwoZonesMakeTheDaysOccurrenceOnce)
{
    const QString folder = path(QStringLiteral("sync"));
    ASSERT_TRUE(QDir().mkpath(folder));
    TestDatabase t;
    const auto daily = t.addRepeating(QStringLiteral("Stand-up"), "d1", at("2027-03-01T09:00:00+01:00"),
                                      at("2027-03-19T09:00:00+01:00"), 19, "Europe/Berlin");
    const QByteArray bytes = t.bytes({{QStringLiteral("shouldSyncWithICloud"), true}});
    writeDatabase(bytes);
    const QString otherHome = path(QStringLiteral("home2"));
    const QString otherDatabase = otherHome + QStringLiteral("/data/Quilora/QuiloraDatabase.qdb");
    ASSERT_TRUE(writeFile(otherDatabase, bytes));
    for (const QString &h : {home, otherHome}) {
        const QVariantMap settings{{"syncFolder", folder}, {"askedAboutiCloud", true}};
        ASSERT_TRUE(writeFile(h + QStringLiteral("/config/Quilora/Quilora.plist"), plist::writeXml(settings)));
    }
    // The other computer: its own home and zone, the same (right) clock.
    QProcessEnvironment otherEnv = environmentFor(otherHome);
    for (const char *name : {"LD_PRELOAD", "WALL_CLOCK_SHIFT_FILE", "ASAN_OPTIONS", "LC_ALL", "QT_LOGGING_RULES"})
        otherEnv.insert(QString::fromLatin1(name), env.value(QString::fromLatin1(name)));
    otherEnv.insert(QStringLiteral("TZ"), QStringLiteral("America/New_York"));

    startIn("Europe/Berlin", at("2027-03-20T07:00:00+01:00"));
    startOtherProgram(otherEnv);
    ASSERT_TRUE(waitForOtherOutput(QStringLiteral("start-up: reminders scheduled"))) << qPrintable(otherOutput());
    // Both have written their file to the folder: each has been through a pass.
    ASSERT_TRUE(QTest::qWaitFor([&] { return QDir(folder).entryList({QStringLiteral("QuiloraDatabase*.qdb")}).size() >= 2; },
                                SyncTimeoutMs))
        << qPrintable(output()) << qPrintable(otherOutput());

    // A little before 09:00 in Berlin (03:59:50 in New York): both computers, told of the set.
    ASSERT_TRUE(setProgramWallClock(at("2027-03-20T08:59:50+01:00")));
    const QString name = QuiloraData::occurrenceGuid(daily->guid(), QDate(2027, 3, 20));
    const auto holdsItOnce = [&](const QuiloraData &db) {
        const auto made = occurrencesOf(db, daily->guid());
        return made.size() == 1 && made.first()->guid() == name;
    };
    ASSERT_TRUE(waitForDatabase(holdsItOnce, SyncTimeoutMs)) << qPrintable(output());
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            const auto db = readDatabase(otherDatabase);
            return db && holdsItOnce(*db);
        },
        SyncTimeoutMs))
        << qPrintable(otherOutput());
    // Each computer's file in the folder carries the one occurrence: both made it.
    const auto bothCarryIt = [&] {
        int carrying = 0;
        for (const QString &file : QDir(folder).entryList({QStringLiteral("QuiloraDatabase*.qdb")}, QDir::Files))
            carrying += readFile(QDir(folder).filePath(file)).contains(name.toLatin1()) ? 1 : 0;
        return carrying >= 2;
    };
    EXPECT_TRUE(QTest::qWaitFor(bothCarryIt, SyncTimeoutMs));
    // Once they have met, still one on each side.
    ASSERT_EQ(terminateProgram(), 0) << qPrintable(output());
    const auto here = savedDatabase();
    const auto there = readDatabase(otherDatabase);
    ASSERT_TRUE(here && there);
    EXPECT_EQ(dueDates(occurrencesOf(*here, daily->guid())), QStringList{QStringLiteral("2027-03-20T08:00:00Z")});
    EXPECT_EQ(dueDates(occurrencesOf(*there, daily->guid())), QStringList{QStringLiteral("2027-03-20T08:00:00Z")});
}

// ---- 3. The options panel on the days the clock changes ------------------------------------------------

struct PanelCase {
    std::string name;
    const char *now;          // when the panel is used (Berlin)
    const char *typed;        // hour and minute typed into the reminder field; none: the proposal kept
    const char *saved;        // the reminder the database holds after Apply
};

class OptionsPanelOnSwitchDays : public ReminderClockProgramTest, public ::testing::WithParamInterface<PanelCase>
{
};

// Ticking Reminder at 10:07 proposes 10:15; typing 02:30 on the spring day (a time the clock
// skips) saves 03:30 summer time, on the autumn day (a time it shows twice) the first 02:30.
TEST_P(OptionsPanelOnSwitchDays, ReminderTypedOrProposed)
{
    const PanelCase &c = GetParam();
    TestDatabase t(QStringLiteral("Work"));
    t.add(QStringLiteral("Report"));
    writeDatabase(t.bytes());
    startIn("Europe/Berlin", at(c.now));
    const QRect work = waitForWindowGeometry(QStringLiteral("^Work$"));
    ASSERT_TRUE(work.isValid());
    focusWindow(windowIds(QStringLiteral("^Work$")).value(0));
    click(work.topLeft() + QPoint(80, 36)); // the todo's row
    key(QStringLiteral("ctrl+shift+o"));
    const QRect panel = waitForWindowGeometry(QStringLiteral("^To-do Options$"));
    ASSERT_TRUE(panel.isValid()) << qPrintable(output());
    focusWindow(windowIds(QStringLiteral("^To-do Options$")).value(0));
    // Completed, Urgent, Due date (its fields hidden), then Reminder.
    for (int i = 0; i < 3; ++i)
        key(QStringLiteral("Tab"));
    key(QStringLiteral("space"));
    if (c.typed) {
        // Into the field, its day first; on to the hour (dd/MM/yyyy HH:mm), whose two digits lead
        // on to the minutes.
        key(QStringLiteral("Tab"));
        for (int i = 0; i < 3; ++i)
            key(QStringLiteral("Tab"));
        type(QString::fromLatin1(c.typed));
        key(QStringLiteral("Return"));
    }
    screenshot(shotPath((std::string("options-") + c.name + ".png").c_str()));
    // Apply, in the bottom right corner of the panel as it is now.
    const QRect now = waitForWindowGeometry(QStringLiteral("^To-do Options$"));
    click(now.bottomRight() - QPoint(45, 22));
    EXPECT_TRUE(QTest::qWaitFor([&] { return windowIds(QStringLiteral("^To-do Options$")).isEmpty(); }, EventTimeoutMs));
    const auto saved = waitForDatabase([](const QuiloraData &db) {
        const auto report = todoTexted(db, QStringLiteral("Report"));
        return report && report->isReminderEnabled();
    });
    ASSERT_TRUE(saved) << qPrintable(output());
    const auto report = todoTexted(*saved, QStringLiteral("Report"));
    EXPECT_EQ(report->reminderTime(), at(c.saved)) << qPrintable(report->reminderTime().toString(Qt::ISODate));
    EXPECT_EQ(report->timeZoneId(), QStringLiteral("Europe/Berlin"));
}

INSTANTIATE_TEST_SUITE_P(
    Berlin, OptionsPanelOnSwitchDays,
    ::testing::Values(PanelCase{"SpringDayProposed", "2027-03-28T10:07:00+02:00", nullptr, "2027-03-28T10:15:00+02:00"},
                      PanelCase{"SpringDayTyped0230", "2027-03-28T10:07:00+02:00", "0230", "2027-03-28T03:30:00+02:00"},
                      PanelCase{"AutumnDayProposed", "2027-10-31T10:07:00+01:00", nullptr, "2027-10-31T10:15:00+01:00"},
                      PanelCase{"AutumnDayTyped0230", "2027-10-31T10:07:00+01:00", "0230", "2027-10-31T02:30:00+02:00"}),
    [](const auto &info) { return info.param.name; });

// ---- 4. Reschedule by a day: the same wall time the next calendar day -----------------------------------

TEST_F(ReminderClockProgramTest, RescheduleOneDayOverTheSpringChangeKeepsNineOClock)
{
    TestDatabase t;
    const auto todo = t.add(QStringLiteral("Call the bank"));
    todo->setIsReminderEnabled(true);
    todo->setReminderTime(at("2027-03-27T09:00:00+01:00"));
    writeDatabase(t.bytes());
    startIn("Europe/Berlin", at("2027-03-27T08:59:55+01:00"));
    const QString alarm = waitForAlarm(QStringLiteral("Call the bank"));
    ASSERT_FALSE(alarm.isEmpty()) << qPrintable(output());
    const QDateTime before = programWallClock();
    ASSERT_TRUE(chooseReschedule(alarm, 7)); // 1 day
    const auto saved = waitForDatabase([](const QuiloraData &db) {
        const auto bank = todoTexted(db, QStringLiteral("Call the bank"));
        return bank && bank->reminderTime() > at("2027-03-27T12:00:00+01:00");
    });
    const QDateTime after = programWallClock();
    ASSERT_TRUE(saved) << qPrintable(output());
    // The next calendar day at the wall time of the choice: 23 hours later, the clock having
    // sprung forward in the night (not 10:00 summer time, 24 hours later).
    const WallTime berlin(QTimeZone("Europe/Berlin"));
    const auto nextDay = [&](const QDateTime &instant) {
        return berlin.instant(berlin.date(instant).addDays(1), berlin.time(instant));
    };
    const QDateTime reminder = todoTexted(*saved, QStringLiteral("Call the bank"))->reminderTime();
    EXPECT_GE(reminder, nextDay(before).addSecs(-1)) << qPrintable(reminder.toString(Qt::ISODate));
    EXPECT_LE(reminder, nextDay(after).addSecs(1)) << qPrintable(reminder.toString(Qt::ISODate));
    EXPECT_EQ(berlin.date(reminder), QDate(2027, 3, 28));
    EXPECT_EQ(berlin.time(reminder).hour(), 9);
}

// ---- 5. Made so many calendar days before due ----------------------------------------------------------

struct CreateCase {
    std::string name;
    const char *start;    // the monthly rule's start
    const char *last;     // the occurrence made last
    const char *now;      // when the program starts
    const char *due;      // the next occurrence
    const char *created;  // one calendar day before it
};

class CreatedDaysBeforeDue : public ReminderClockProgramTest, public ::testing::WithParamInterface<CreateCase>
{
};

TEST_P(CreatedDaysBeforeDue, OneCalendarDay)
{
    const CreateCase &c = GetParam();
    TestDatabase t;
    const auto monthly = t.addRepeating(QStringLiteral("Meter reading"), "m1", at(c.start), at(c.last), 2, "Europe/Berlin");
    monthly->setShowBeforeDue(86400);
    writeDatabase(t.bytes());
    startIn("Europe/Berlin", at(c.now));
    const auto made = waitForDatabase(
        [&](const QuiloraData &db) { return occurrencesOf(db, monthly->guid()).size() == 1; }, SyncTimeoutMs);
    ASSERT_TRUE(made) << qPrintable(output());
    const auto occurrence = occurrencesOf(*made, monthly->guid()).first();
    EXPECT_EQ(occurrence->dueDate(), at(c.due));
    EXPECT_GE(occurrence->creationDate(), at(c.created)) << qPrintable(occurrence->creationDate().toString(Qt::ISODate));
    EXPECT_LT(occurrence->creationDate(), at(c.created).addSecs(600));
}

INSTANTIATE_TEST_SUITE_P(
    Berlin, CreatedDaysBeforeDue,
    ::testing::Values(CreateCase{"DueAfterTheSpringChange", "2027-01-29T00:00:00+01:00", "2027-02-28T00:00:00+01:00",
                                 "2027-03-27T23:59:40+01:00", "2027-03-29T00:00:00+02:00", "2027-03-28T00:00:00+01:00"},
                      CreateCase{"DueAfterTheAutumnChange", "2027-09-01T00:00:00+02:00", "2027-10-01T00:00:00+02:00",
                                 "2027-10-30T23:59:40+02:00", "2027-11-01T00:00:00+01:00", "2027-10-31T00:00:00+02:00"}),
    [](const auto &info) { return info.param.name; });

// ---- 6. A held key answers only the alarm it was pressed for --------------------------------------------

// Three alarms fall due together. Return pressed on the first and held (the keyboard repeats it)
// dismisses the first only; the second stays up until Return is pressed again for it.
TEST_F(ReminderClockProgramTest, ReturnHeldOnTheFirstOfThreeAlarmsDismissesOnlyTheFirst)
{
    TestDatabase t;
    const QStringList texts{QStringLiteral("First alarm"), QStringLiteral("Second alarm"), QStringLiteral("Third alarm")};
    for (const QString &text : texts) {
        const auto todo = t.add(text);
        todo->setIsReminderEnabled(true);
        todo->setReminderTime(at("2027-06-01T09:00:00+02:00"));
    }
    writeDatabase(t.bytes());
    startIn("Europe/Berlin", at("2027-06-01T09:00:05+02:00"));
    QString first;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            for (const QString &text : texts)
                if (alarmShown(text))
                    first = text;
            return !first.isEmpty();
        },
        StartTimeoutMs))
        << qPrintable(output());
    focusWindow(waitForAlarm(first));
    // Held until the keyboard's repeats have reached the next alarm.
    run({"keydown", "Return"});
    const bool swallowed = waitForOutput(QStringLiteral("key press 0x1000004"), StartTimeoutMs);
    run({"keyup", "Return"});
    ASSERT_TRUE(swallowed) << "the keyboard never repeated the held key\n" << qPrintable(output());
    EXPECT_FALSE(alarmShown(first));
    QString second;
    for (const QString &text : texts)
        if (text != first && alarmShown(text))
            second = text;
    ASSERT_FALSE(second.isEmpty()) << "the held key dismissed the next alarm unseen\n" << qPrintable(output());
    screenshot(shotPath("alarm-after-held-return.png"));
    // The database still has two reminders on.
    ASSERT_EQ(terminateProgram(), 0);
    const auto saved = savedDatabase();
    ASSERT_TRUE(saved);
    int on = 0;
    for (const QString &text : texts)
        on += todoTexted(*saved, text)->isReminderEnabled() ? 1 : 0;
    EXPECT_EQ(on, 2);
}

} // namespace
