// The start reads and shows the first note's list first; the other shown lists, the hidden lists
// and the reminder schedule come once that note is painted, hidden lists' windows when they are
// needed, and nothing can tell the registry or the database was incomplete meanwhile.
#include "ShellTestSupport.h"

#include "app/AfterFirstPaint.h"
#include "app/TodoReminderScheduler.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QEvent>
#include <QWidget>

using namespace shelltest;

namespace {

struct ListSpec {
    QString title;
    bool visible = true;
    bool floating = false;
};

class StartUpTest : public ShellTest
{
protected:
    // Writes the lists (hidden ones as such), the one at defaultIndex the default; the first todo
    // of the first list gets a reminder an hour from now.
    void writeLists(const QList<ListSpec> &lists, int defaultIndex)
    {
        auto db = std::make_shared<QuiloraData>();
        for (const ListSpec &spec : lists) {
            const auto list = db->createNewTodoList();
            list->setTitle(spec.title);
            list->setIsVisible(spec.visible);
            list->setIsFloating(spec.floating);
            list->addNewSubtodo(nullptr, nullptr)->setTextAsString(spec.title + QStringLiteral(" todo"));
        }
        db->setDefaultList(db->lists().at(defaultIndex));
        const auto reminded = db->lists().first()->rootTodos().first();
        reminded->setIsReminderEnabled(true);
        reminded->setReminderTime(clock.now().addSecs(3600));
        QDir().mkpath(data->dataFolder());
        ASSERT_TRUE(writeFile(databasePath(), plist::writeBinary(db->saveToDictionary())));
    }

    QStringList madeTitles() const
    {
        QStringList titles;
        for (FakeListWindow *window : made)
            titles.append(window->title());
        return titles;
    }

    // Runs the event loop until the start has finished (the fakes are no widgets: nothing to
    // wait for but the next turns of the loop).
    void finishStartUp()
    {
        const QDeadlineTimer deadline(30000);
        while ((!delegate->startUpFinished() || ui->isFinishingStartUp()) && !deadline.hasExpired())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        ASSERT_TRUE(delegate->startUpFinished());
        ASSERT_FALSE(ui->isFinishingStartUp());
        ASSERT_FALSE(data->database()->hasListsToRead());
    }

    bool reminderScheduled() const
    {
        for (const TodoEvent &event : ui->reminderScheduler()->upcomingEvents())
            if (event.eventType() == TodoEvent::Reminder)
                return true;
        return false;
    }
};

TEST_F(StartUpTest, TheFirstNoteComesFirstAndTheRestOnceItIsPainted)
{
    writeLists({{"one"}, {"hidden 1", false}, {"two"}, {"hidden 2", false}}, 0);
    start();
    EXPECT_EQ(madeTitles(), (QStringList{"one"})) << "only the first note's window before the first paint";
    QStringList toRead;
    for (const auto &list : data->database()->lists())
        if (list->todosToRead())
            toRead.append(list->title());
    EXPECT_EQ(toRead, (QStringList{"hidden 1", "two", "hidden 2"}));
    EXPECT_TRUE(ui->hasListWindowsToMake());
    EXPECT_FALSE(reminderScheduled()) << "the schedule comes once every list is read";
    ASSERT_EQ(made.size(), 1);
    EXPECT_TRUE(made.first()->onScreen); // asking the registry for a window would make them all

    finishStartUp();
    EXPECT_EQ(madeTitles(), (QStringList{"one", "two"})) << "hidden lists' windows wait until needed";
    EXPECT_TRUE(made.last()->onScreen);
    EXPECT_TRUE(reminderScheduled());
    const int counted = ui->badgeNumber();
    EXPECT_GT(counted, 0) << "counted once every list is read";
    ui->setupBadgeNumber();
    EXPECT_EQ(ui->badgeNumber(), counted);
    EXPECT_EQ(windowTitles(), (QStringList{"one", "hidden 1", "two", "hidden 2"})) << "the database's order";
    EXPECT_FALSE(windowTitled("hidden 1")->onScreen);
    EXPECT_FALSE(windowTitled("hidden 2")->onScreen);
}

TEST_F(StartUpTest, TheRegistryNeverLooksIncomplete)
{
    // Each question is asked right after the start, before the windows of hidden lists were made.
    const struct {
        const char *what;
        std::function<void()> ask;
    } cases[] = {
        {"every window", [this] {
             EXPECT_EQ(windowTitles(), (QStringList{"one", "hidden 1", "two", "hidden 2"}));
         }},
        {"the count", [this] { EXPECT_EQ(ui->listWindowCount(), 4); }},
        {"a window by index", [this] { EXPECT_EQ(fake(1)->title(), QStringLiteral("hidden 1")); }},
        {"the index of a window", [this] {
             EXPECT_EQ(ui->indexOfListWindow(windowTitled("two")), 2);
         }},
        {"the windows by state and title", [this] {
             QStringList titles;
             for (TodoListWindow *window : ui->windowsSortedByOpenCloseAZ())
                 titles.append(window->data()->title());
             EXPECT_EQ(titles, (QStringList{"one", "two", "hidden 1", "hidden 2"}));
         }},
        {"a hidden list's window", [this] {
             const auto list = data->database()->lists().at(3);
             TodoListWindow *window = ui->windowOfList(list.get());
             ASSERT_NE(window, nullptr);
             EXPECT_EQ(window->data(), list);
             EXPECT_EQ(ui->madeListWindows().indexOf(window), ui->madeListWindows().size() - 1)
                 << "made at its place, after the windows of the lists before it";
         }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        TearDown();
        made.clear();
        SetUp();
        writeLists({{"one"}, {"hidden 1", false}, {"two"}, {"hidden 2", false}}, 0);
        start();
        ASSERT_TRUE(ui->hasListWindowsToMake());
        c.ask();
        finishStartUp();
        EXPECT_EQ(windowTitles(), (QStringList{"one", "hidden 1", "two", "hidden 2"})) << "each window once";
    }
}

// A shown list's note asked for early is on screen at once; every list hidden before the shown
// lists were all read keeps them hidden as it does the others, floating lists aside unless asked.
TEST_F(StartUpTest, ShownListsReadLaterFollowHidingAllLists)
{
    const struct {
        const char *name;
        bool includingFloating;
    } cases[] = {{"floating lists kept", false}, {"floating lists too", true}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        made.clear();
        SetUp();
        writeLists({{"one"}, {"two"}, {"three"}, {"floating", true, true}}, 0);
        start();
        ASSERT_EQ(madeTitles(), (QStringList{"one"}));
        const auto *two = static_cast<FakeListWindow *>(ui->windowOfList(data->database()->lists().at(1).get()));
        ASSERT_NE(two, nullptr);
        EXPECT_TRUE(two->onScreen) << "made on request, shown as the start would";
        ASSERT_EQ(madeTitles(), (QStringList{"one", "two"})) << "three and floating are made after the hiding";
        ui->hideAllListWindows(c.includingFloating);
        finishStartUp();
        EXPECT_FALSE(windowTitled("one")->onScreen);
        EXPECT_FALSE(windowTitled("two")->onScreen);
        EXPECT_FALSE(windowTitled("three")->onScreen);
        EXPECT_EQ(windowTitled("floating")->onScreen, !c.includingFloating);

        ui->showAllListWindows();
        for (const char *title : {"one", "two", "three", "floating"})
            EXPECT_TRUE(windowTitled(title)->onScreen) << title;
    }
}

TEST_F(StartUpTest, AHiddenDefaultListIsBroughtForwardAtStartAsBefore)
{
    writeLists({{"one"}, {"hidden default", false}, {"hidden", false}}, 1);
    start();
    EXPECT_EQ(madeTitles(), (QStringList{"one", "hidden default"}));
    EXPECT_EQ(FakeListWindow::activeNote, windowTitled("hidden default"));

    // A todo handed over meanwhile goes to the default list, as ever.
    delegate->handleRequest({SingleInstance::Request::Kind::AddTask, QStringLiteral("handed over")});
    QCoreApplication::processEvents();
    EXPECT_EQ(windowTitled("hidden default")->data()->rootTodos().first()->textAsString(), QStringLiteral("handed over"));
}

TEST_F(StartUpTest, AListDeletedOrReplacedBeforeItsWindowWasMadeGetsNone)
{
    writeLists({{"one"}, {"hidden 1", false}, {"hidden 2", false}, {"hidden 3", false}}, 0);
    start();
    ui->deleteList(*data->database()->lists().at(1), false);
    // Taken out of the database without the interface (as no command does): no window either.
    data->deleteTodoList(*data->database()->lists().at(2));
    finishStartUp();
    EXPECT_EQ(madeTitles(), (QStringList{"one"}));
    EXPECT_EQ(windowTitles(), (QStringList{"one", "hidden 2"}));

    // A database loaded from a file replaces the lists: the windows left to make go with them.
    TearDown();
    made.clear();
    SetUp();
    writeLists({{"one"}, {"hidden 1", false}}, 0);
    const QString other = path(QStringLiteral("other.qdb"));
    ASSERT_TRUE(writeFile(other, databaseBytes({"other"})));
    start();
    ASSERT_TRUE(ui->hasListWindowsToMake());
    EXPECT_EQ(ui->load(other, true), TodoUIController::LoadResult::LoadedFile);
    EXPECT_FALSE(ui->hasListWindowsToMake()) << "a load after the start makes every window at once";
    finishStartUp();
    EXPECT_EQ(windowTitles(), (QStringList{"other"}));
}

// ---- Waiting for the first paint

TEST(AfterFirstPaintTest, RunsOnceAfterTheFirstPaintOfAShownWindow)
{
    QWidget shown;
    shown.resize(100, 100);
    QWidget hidden;
    int runs = 0;
    int paintsBeforeRun = 0;
    int paints = 0;
    struct PaintCounter : QObject {
        int *paints;
        explicit PaintCounter(int *p) : paints(p) {}
        bool eventFilter(QObject *, QEvent *event) override
        {
            if (event->type() == QEvent::Paint)
                ++*paints;
            return false;
        }
    } counter(&paints);
    shown.installEventFilter(&counter);
    AfterFirstPaint after([&] {
        ++runs;
        paintsBeforeRun = paints;
    });
    shown.show();
    after.start({&hidden, &shown}, 60000);
    EXPECT_EQ(runs, 0);
    const QDeadlineTimer deadline(30000);
    while (!after.hasRun() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    EXPECT_EQ(runs, 1);
    EXPECT_GE(paintsBeforeRun, 1) << "after a paint, not before";

    shown.update();
    QCoreApplication::processEvents();
    after.start({&shown}, 60000);
    QCoreApplication::processEvents();
    EXPECT_EQ(runs, 1) << "once";
}

TEST(AfterFirstPaintTest, WithoutAShownWindowRunsOnTheNextTurn)
{
    QWidget hidden;
    int runs = 0;
    AfterFirstPaint after([&] { ++runs; });
    after.start({&hidden, nullptr}, 60000);
    EXPECT_EQ(runs, 0) << "not inside start()";
    QCoreApplication::processEvents();
    EXPECT_EQ(runs, 1);
}

} // namespace
