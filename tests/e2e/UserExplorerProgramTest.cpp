// The user-level explorer: the real program on its own display, driven with random but valid user
// actions (UserActions.h). After each action the program must live (and, in the sanitizer build,
// have reported nothing); at each check the saved database must read back and hold the todo just
// handed to the program. A failing sequence is cut down to the shortest one that still fails, and
// printed with its seed; what it found is kept under explorer-cases/ and replayed by every run.
//
//   QUILORA_EXPLORE_SECONDS  how long to explore (default: one fixed-seed sequence)
//   QUILORA_EXPLORE_SEED     the first seed (default fixed; `make fuzz` gives the time)
//   QUILORA_EXPLORE_REPLAY   a file of actions to replay instead
//   QUILORA_EXPLORE_SHOTS    a folder for a screenshot after each action (and within each check)
#include "ProgramHarness.h"
#include "UserActions.h"

#include <QDirIterator>
#include <QElapsedTimer>
#include <algorithm>
#include <cstdio>

using namespace programtest;
using namespace explorer;

namespace {

const QString ClipboardTool = QStringLiteral(QUILORA_BIN_DIR "/text_drag_source");
const QString CasesDir = QStringLiteral(QUILORA_SOURCE_DIR "/tests/e2e/explorer-cases");
// A run of `make test` stays short; a long run makes longer sequences from a fresh program each.
constexpr int ShortRunActions = 24, LongRunActions = 40;

struct Outcome {
    bool failed = false;
    QString kind; // what failed: "crash", "sanitizer", "database"
    QString detail;
    qsizetype at = -1; // the action after which it was seen
};

class UserExplorer : public X11ProgramTest
{
protected:
    void TearDown() override
    {
        stopClipboard();
        X11ProgramTest::TearDown();
    }

    // A fresh home with two notes: "Home" long enough to scroll, with a link, a nested todo and
    // a long text; "Work" short.
    void startFresh()
    {
        killProgram();
        QDir(home + QStringLiteral("/data")).removeRecursively();
        QDir(home + QStringLiteral("/config")).removeRecursively();
        QStringList homeTodos{"Water plants", "Read https://example.com today", "Call mum", "Buy milk and bread",
                              QStringLiteral("A long one: ") + QString(40, u'x').replace(u'x', QStringLiteral("word "))};
        for (int i = 1; i <= 30; ++i)
            homeTodos << QStringLiteral("Item %1").arg(i);
        writeDatabase(notesDatabaseBytes({{QStringLiteral("Home"), QRectF(60, 120, 280, 520), homeTodos},
                                          {QStringLiteral("Work"), QRectF(420, 260, 260, 360), {"Report", "Review", "Plan"}}}));
        startProgram();
        waitForWindows(QStringLiteral("^Work$"));
    }

    // The program's visible windows, in the order they were made.
    QStringList programWindows()
    {
        QStringList ids = xdotool({"search", "--onlyvisible", "--classname", "^quilora$"}).split(u'\n', Qt::SkipEmptyParts);
        std::sort(ids.begin(), ids.end(), [](const QString &a, const QString &b) { return a.toULongLong() < b.toULongLong(); });
        return ids;
    }
    // A point of the window-th program window; none when no window shows.
    std::optional<QPoint> pointIn(int window, int x, int y)
    {
        const QStringList ids = programWindows();
        if (ids.isEmpty())
            return std::nullopt;
        const QRect frame = windowGeometry(ids.at(window % ids.size()));
        if (frame.width() < 2 || frame.height() < 2)
            return std::nullopt;
        const int px = x < 0 ? qMax(0, frame.width() + x) : qMin(x, frame.width() - 1);
        const int py = y < 0 ? qMax(0, frame.height() + y) : qMin(y, frame.height() - 1);
        return frame.topLeft() + QPoint(px, py);
    }

    bool putOnClipboard(const QString &text)
    {
        stopClipboard();
        const QString file = path(QStringLiteral("clipboard.txt"));
        if (!writeFile(file, text.toUtf8()))
            return false;
        m_clipboard.setProcessEnvironment(env);
        m_clipboard.start(ClipboardTool, {"--clipboard", "text/plain", file});
        QString said;
        return m_clipboard.waitForStarted(StartTimeoutMs) && QTest::qWaitFor(
                                                                  [&] {
                                                                      said += QString::fromUtf8(m_clipboard.readAllStandardOutput());
                                                                      return said.contains(QLatin1String("owned"))
                                                                          || m_clipboard.state() == QProcess::NotRunning;
                                                                  },
                                                                  EventTimeoutMs)
            && said.contains(QLatin1String("owned"));
    }
    void stopClipboard()
    {
        if (m_clipboard.state() != QProcess::NotRunning) {
            m_clipboard.kill();
            m_clipboard.waitForFinished(5000);
        }
    }

    // The options panel of the selected todo, made repeating every `units` of the base and applied.
    void makeRepeating(int units, int base)
    {
        key(QStringLiteral("ctrl+shift+o"));
        QStringList ids = waitForWindows(QStringLiteral("^To-do Options$"), 1, 3000);
        if (ids.size() != 1)
            return; // nothing selected: no panel
        QRect panel = windowGeometry(ids.first());
        if (panel.height() < 380) { // a plain todo: "Make Repeating..." below the reminder
            click(panel.topLeft() + QPoint(80, 185));
            (void)QTest::qWaitFor([&] { return windowGeometry(ids.first()).height() > panel.height(); }, 3000);
            panel = windowGeometry(ids.first());
        }
        click(panel.topLeft() + QPoint(135, 50)); // "Repeat every"
        key(QStringLiteral("ctrl+a"));
        type(QString::number(units));
        click(panel.topLeft() + QPoint(260, 50)); // days, weeks, months, years
        waitForInputHandled(); // its list is open
        for (int i = 0; i < base; ++i)
            key(QStringLiteral("Down"));
        key(QStringLiteral("Return"));
        waitForInputHandled();
        click(panel.bottomRight() - QPoint(45, 22)); // Apply
    }

    // Runs one action; a check that finds the database wrong sets the outcome.
    void perform(const Action &a, Outcome &outcome)
    {
        switch (a.kind) {
        case Action::Click:
            if (const auto at = pointIn(a.window, a.x, a.y))
                click(*at, a.button, a.count);
            break;
        case Action::Key: key(a.text); break;
        case Action::Type: type(a.text); break;
        case Action::Paste:
            if (putOnClipboard(a.text))
                key(QStringLiteral("ctrl+v"));
            break;
        case Action::Drag: {
            const auto from = pointIn(a.window, a.x, a.y);
            const auto to = pointIn(a.toWindow, a.toX, a.toY);
            if (from && to)
                drag(*from, *to, 6);
            break;
        }
        case Action::Repeat: makeRepeating(a.units, a.base); break;
        case Action::Launch: launch({}); break;
        case Action::Check: {
            // A todo handed over as another launch hands it, and one typed into a note, must reach
            // the saved database.
            QStringList expected;
            if (const QString typed = typeIntoANote(a.text + QStringLiteral(" typed")); !typed.isEmpty()) {
                expected << typed;
                ++m_typedChecks;
            }
            if (handOver({SingleInstance::Request::Kind::AddTask, a.text}) != SingleInstance::Delivery::Accepted) {
                // A program that quits (a menu's Quit was clicked) refuses it, as a launch then
                // finds; the run ends there.
                (void)waitForExit(StartTimeoutMs);
                if (programRunning())
                    outcome = {true, QStringLiteral("database"), QStringLiteral("the program took no todo"), -1};
                return;
            }
            expected << a.text;
            ++m_checks;
            std::shared_ptr<QuiloraData> db;
            const auto holdsAll = [&] {
                return std::all_of(expected.cbegin(), expected.cend(), [&](const QString &t) { return hasTodo(*db, t); });
            };
            const bool held = QTest::qWaitFor(
                [&] {
                    db = savedDatabase();
                    return (db && holdsAll()) || !programRunning();
                },
                3 * EventTimeoutMs);
            if (!held && programRunning()) {
                QStringList missing;
                for (const QString &t : expected)
                    if (!db || !hasTodo(*db, t))
                        missing << QStringLiteral("\"%1\"").arg(t);
                QStringList marks; // what was saved of the marks, for the report
                for (const auto &todo : db ? db->todos() : TodoData::List{})
                    if (todo->textAsString().startsWith(a.text.left(8)))
                        marks << QStringLiteral("\"%1\"").arg(todo->textAsString().left(200));
                outcome = {true, QStringLiteral("database"),
                           db ? missing.join(QStringLiteral(", ")) + QStringLiteral(" not saved; saved: ")
                                   + marks.join(QStringLiteral(", "))
                              : QStringLiteral("the database does not read back"),
                           -1};
            }
            break;
        }
        }
    }

    // Types `text` as a new todo of a note when only notes show, unrolled, each titled as a saved
    // list (a panel, a menu or a dialog would take the keys, a title being edited would change);
    // the text typed, or none.
    QString typeIntoANote(const QString &text)
    {
        const auto db = savedDatabase();
        if (!db)
            return {};
        QStringList titles;
        for (const auto &list : db->lists())
            titles << list->title();
        const QStringList ids = programWindows();
        for (const QString &id : ids) {
            const QString name = xdotool({"getwindowname", id}).trimmed();
            if (!titles.contains(name) || windowGeometry(id).height() < 80)
                return {};
        }
        if (ids.isEmpty())
            return {};
        focusWindow(ids.first());
        key(QStringLiteral("Escape"));
        key(QStringLiteral("ctrl+n"));
        type(text);
        waitForInputHandled();
        shot(QStringLiteral("typed"));
        key(QStringLiteral("Escape"));
        waitForInputHandled();
        return text;
    }

    // Whether the program lives and has reported nothing; the outcome when not.
    std::optional<Outcome> lifeCheck()
    {
        const QString &log = output();
        for (const char *report : {"ERROR: AddressSanitizer", "ERROR: LeakSanitizer", "runtime error:"})
            if (log.contains(QLatin1String(report)))
                return Outcome{true, QStringLiteral("sanitizer"), log.right(6000), -1};
        if (!programRunning()) {
            const int code = waitForExit(1000);
            if (code != 0)
                return Outcome{true, QStringLiteral("crash"), QStringLiteral("exit %1\n").arg(code) + log.right(3000), -1};
        }
        return std::nullopt;
    }

    // The actions on a fresh program, stopping at the first failure. A program quit by one of the
    // actions (a menu's Quit) ends the run without a failure.
    Outcome run(const Actions &actions)
    {
        startFresh();
        Outcome outcome;
        for (qsizetype i = 0; i < actions.size(); ++i) {
            m_step = i;
            perform(actions.at(i), outcome);
            // The next action, and what a check sees, come after this one was handled (a menu it
            // opened shows).
            QElapsedTimer answered;
            answered.start();
            if (!waitForInputHandled() && programRunning() && answered.elapsed() >= EventTimeoutMs)
                std::printf("explorer: the program did not answer within %d ms after action %lld\n", EventTimeoutMs,
                            static_cast<long long>(i));
            shot(actions.at(i).toLine().section(u' ', 0, 0));
            if (auto dead = lifeCheck())
                outcome = *dead;
            if (outcome.failed) {
                outcome.at = i;
                return outcome;
            }
            if (!programRunning())
                return outcome; // quit
        }
        // A fault set off by the last actions may come a moment later.
        QTest::qWait(500);
        if (auto dead = lifeCheck()) {
            outcome = *dead;
            outcome.at = actions.size() - 1;
        }
        return outcome;
    }

    // Cuts the failing sequence down (to its failing action first) and reports it with its seed.
    void reportFailure(quint32 seed, const Actions &actions, const Outcome &first)
    {
        Actions failing = actions.mid(0, first.at + 1);
        QElapsedTimer shrinking;
        shrinking.start();
        const qint64 budgetMs = qEnvironmentVariableIntValue("QUILORA_EXPLORE_SHRINK_SECONDS") > 0
            ? qEnvironmentVariableIntValue("QUILORA_EXPLORE_SHRINK_SECONDS") * 1000LL
            : 600000;
        int replays = 0;
        failing = shrink(
            failing,
            [&](const Actions &candidate) {
                if (shrinking.elapsed() > budgetMs)
                    return false;
                ++replays;
                const Outcome again = run(candidate);
                return again.failed && again.kind == first.kind;
            },
            200);
        const QString text = toText(failing);
        const QString saved = QStringLiteral(QUILORA_BIN_DIR "/../explorer-failures/seed-%1.actions").arg(seed);
        writeFile(saved, QStringLiteral("# seed %1, %2: %3\n").arg(seed).arg(first.kind, first.detail.left(200).simplified()).toUtf8()
                             + text.toUtf8());
        ADD_FAILURE() << "The explorer found a fault (" << qPrintable(first.kind) << ") with seed " << seed
                      << "; shortest sequence (" << failing.size() << " actions, " << replays
                      << " replays to find it), kept in " << qPrintable(saved) << ":\n"
                      << qPrintable(text) << "\nwhat was seen first:\n" << qPrintable(first.detail);
    }

    // A screenshot named after the step, when asked for.
    void shot(const QString &what)
    {
        static const QString dir = qEnvironmentVariable("QUILORA_EXPLORE_SHOTS");
        if (!dir.isEmpty() && QDir().mkpath(dir))
            screenshot(QStringLiteral("%1/%2-%3.png").arg(dir).arg(m_step, 3, 10, QLatin1Char('0')).arg(what));
    }

    QProcess m_clipboard;
    qsizetype m_step = 0;
    int m_checks = 0, m_typedChecks = 0; // of the database, and those with a todo typed
};

TEST_F(UserExplorer, RandomUserActionsLeaveTheProgramRunningAndTheDatabaseWhole)
{
    if (!QFileInfo(ClipboardTool).isExecutable())
        GTEST_SKIP() << "the clipboard client is not built: " << qPrintable(ClipboardTool);
    const QString replay = qEnvironmentVariable("QUILORA_EXPLORE_REPLAY");
    if (!replay.isEmpty()) {
        const Actions actions = fromText(QString::fromUtf8(readFile(replay)));
        const Outcome outcome = run(actions);
        EXPECT_FALSE(outcome.failed) << qPrintable(outcome.kind) << " after action " << outcome.at << ": "
                                     << qPrintable(outcome.detail);
        std::printf("explorer: replayed %lld actions, %d checks of the database (%d with a todo typed)\n",
                    static_cast<long long>(actions.size()), m_checks, m_typedChecks);
        std::fflush(stdout);
        return;
    }
    const int seconds = qEnvironmentVariableIntValue("QUILORA_EXPLORE_SECONDS");
    quint32 seed = qEnvironmentVariableIsSet("QUILORA_EXPLORE_SEED") ? quint32(qEnvironmentVariable("QUILORA_EXPLORE_SEED").toULong())
                                                                    : 20261218u;
    QElapsedTimer elapsed;
    elapsed.start();
    qint64 actionsRun = 0;
    int runs = 0, faults = 0;
    do {
        const Actions actions = generate(seed, seconds > 0 ? LongRunActions : ShortRunActions);
        const Outcome outcome = run(actions);
        ++runs;
        actionsRun += outcome.failed ? outcome.at + 1 : actions.size();
        if (outcome.failed) {
            ++faults;
            const int checks = m_checks, typedChecks = m_typedChecks; // the replays while shrinking not counted
            reportFailure(seed, actions, outcome);
            m_checks = checks, m_typedChecks = typedChecks;
            if (seconds <= 0)
                break;
        }
        ++seed;
    } while (elapsed.elapsed() < qint64(seconds) * 1000);
    std::printf("explorer: %d runs, %lld actions, %d checks of the database (%d with a todo typed), %d faults in %lld s"
                " (seeds up to %u)\n",
                runs, static_cast<long long>(actionsRun), m_checks, m_typedChecks, faults,
                static_cast<long long>(elapsed.elapsed() / 1000), seed);
    std::fflush(stdout);
}

// ---- What the explorer found, kept: each case replays its shortest sequence.

QStringList keptCases()
{
    QStringList names;
    QDirIterator it(CasesDir, {QStringLiteral("*.actions")}, QDir::Files);
    while (it.hasNext())
        names << QFileInfo(it.next()).completeBaseName();
    names.sort();
    return names;
}

class UserExplorerCase : public UserExplorer, public ::testing::WithParamInterface<QString>
{
};

TEST_P(UserExplorerCase, RunsClean)
{
    if (!QFileInfo(ClipboardTool).isExecutable())
        GTEST_SKIP() << "the clipboard client is not built: " << qPrintable(ClipboardTool);
    const Actions actions = fromText(QString::fromUtf8(readFile(CasesDir + u'/' + GetParam() + QStringLiteral(".actions"))));
    ASSERT_FALSE(actions.isEmpty());
    const Outcome outcome = run(actions);
    EXPECT_FALSE(outcome.failed) << qPrintable(outcome.kind) << " after action " << outcome.at << " ("
                                 << qPrintable(actions.value(outcome.at).toLine()) << "): " << qPrintable(outcome.detail);
}

INSTANTIATE_TEST_SUITE_P(Kept, UserExplorerCase, ::testing::ValuesIn(keptCases()), [](const auto &info) {
    QString name = info.param;
    name.replace(u'-', u'_');
    return name.toStdString();
});

// ---- The explorer's own parts, without a display.

TEST(UserActionsText, EveryGeneratedActionReadsBackFromItsLine)
{
    const Actions actions = generate(7, 300);
    const Actions again = fromText(toText(actions));
    ASSERT_EQ(again.size(), actions.size());
    for (qsizetype i = 0; i < actions.size(); ++i)
        EXPECT_EQ(again.at(i).toLine(), actions.at(i).toLine());
    EXPECT_EQ(toText(generate(7, 300)), toText(actions)) << "one seed, one sequence";
}

TEST(UserActionsShrink, KeepsOnlyTheActionsTheFailureNeeds)
{
    // Fails when "ctrl+z" comes somewhere after "F2".
    const auto fails = [](const Actions &actions) {
        qsizetype f2 = -1;
        for (qsizetype i = 0; i < actions.size(); ++i) {
            if (actions.at(i).text == u"F2" && f2 < 0)
                f2 = i;
            if (actions.at(i).text == u"ctrl+z" && f2 >= 0)
                return true;
        }
        return false;
    };
    Actions actions;
    for (const char *k : {"Down", "Up", "F2", "Return", "Escape", "Down", "ctrl+z", "Up", "Tab"})
        actions.append(*Action::fromLine(QStringLiteral("key ") + QLatin1String(k)));
    ASSERT_TRUE(fails(actions));
    EXPECT_EQ(toText(shrink(actions, fails, 100)), QStringLiteral("key F2\nkey ctrl+z\n"));
}

} // namespace
