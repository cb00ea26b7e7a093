// The program among the desktop's services: a screen reader's view of the notes (AT-SPI), notes on
// every workspace (EWMH properties), spell checking as the user types, and Qt's dialogs in the
// desktop's language.
#include "ProgramHarness.h"

#include "model/TodoData.h"
#include "model/TodoListData.h"

#include <QLibraryInfo>

using namespace programtest;

namespace {

struct TodoSpec {
    QString text;
    bool completed = false;
    bool urgent = false;
};
struct ListSpec {
    QString title;
    QList<TodoSpec> todos;
};

// The lists side by side (y up, well inside a 1280 x 800 screen), the first the default list,
// with the preferences given.
QByteArray notesDatabase(const QList<ListSpec> &lists, const QVariantMap &preferences = {})
{
    auto db = std::make_shared<QuiloraData>();
    // Each note is 260 wide and the next starts 300 further on, so three notes span 60 to 920 with
    // gaps of 40 and never overlap.
    int x = 60;
    for (const ListSpec &spec : lists) {
        const auto list = db->createNewTodoList();
        list->setTitle(spec.title);
        list->setLastUsedFrame(QRectF(x, 250, 260, 300));
        x += 300;
        std::shared_ptr<TodoData> after;
        for (const TodoSpec &todo : spec.todos) {
            after = list->addNewSubtodo(nullptr, after);
            after->setTextAsString(todo.text);
            after->setIsCompleted(todo.completed);
            after->setIsUrgent(todo.urgent);
        }
    }
    // Needs at least one list, as first() must not be called on an empty one.
    db->setDefaultList(db->lists().first());
    QVariantMap dictionary = db->saveToDictionary();
    // The preferences go into the saved dictionary directly, replacing any entry already under
    // that key; without the argument an empty map is written.
    dictionary.insert(QStringLiteral("preferences"), preferences);
    return plist::writeBinary(dictionary);
}

QString shotPath(const char *name)
{
    // Creates the folder with any missing parents; one that already exists is fine.
    QDir().mkpath(QStringLiteral(QUILORA_BIN_DIR "/../screenshots"));
    return QStringLiteral(QUILORA_BIN_DIR "/../screenshots/") + QLatin1String(name);
}

class DesktopProgramTest : public X11ProgramTest
{
protected:
    // Starts the accessibility bus (the test is skipped without it), then the program.
    void startWithAccessibility()
    {
        QString reason;
        // GTEST_SKIP returns from this helper only, not from the test that called it. Callers
        // therefore check IsSkipped() straight afterwards, or they would go on without a running
        // program.
        if (!startAccessibilityBus(&reason))
            GTEST_SKIP() << qPrintable(reason);
        startProgram();
    }
    // The row of a todo in the tree, by its text.
    static const atspi::Node *row(const atspi::Node &tree, const QString &text)
    {
        // Null when there is no such row. The node belongs to the tree passed in, so use it only
        // while that tree is alive.
        return tree.find(atspi::RowRole, text);
    }
};

// ---- Screen readers

TEST_F(DesktopProgramTest, AScreenReaderSeesTheNotesTheirTodosAndTheirControls)
{
    // The flags are completed, then urgent: Milk is completed only, Bread is urgent only, so each
    // state is checked on a row that has it.
    writeDatabase(notesDatabase({{QStringLiteral("Groceries"),
                                  {{QStringLiteral("Milk"), true}, {QStringLiteral("Bread"), false, true}}}}));
    startWithAccessibility();
    if (IsSkipped())
        return;
    // Waits for both rows, not just for the program to appear, so that the checks below don't run
    // on a half-filled tree.
    const auto tree = waitForAccessibleTree([](const atspi::Node &t) {
        return row(t, QStringLiteral("Milk")) && row(t, QStringLiteral("Bread"));
    });
    ASSERT_TRUE(tree) << "the program never appeared on the accessibility bus\n" << qPrintable(output());
    const atspi::Node *milk = row(*tree, QStringLiteral("Milk"));
    const atspi::Node *bread = row(*tree, QStringLiteral("Bread"));
    ASSERT_TRUE(milk && bread) << "no rows for the todos";

    EXPECT_TRUE(milk->has(atspi::Checked)) << "a completed todo is checked";
    EXPECT_FALSE(bread->has(atspi::Checked));
    EXPECT_TRUE(milk->description.startsWith(QLatin1String("completed"))) << qPrintable(milk->description);
    EXPECT_TRUE(bread->description.contains(QLatin1String("urgent"))) << qPrintable(bread->description);

    // The rows are the items of a tree named by the note; the note and its controls are named.
    EXPECT_TRUE(tree->find(QStringLiteral("tree"), QStringLiteral("Groceries")));
    EXPECT_TRUE(tree->find(QStringLiteral("label"), QStringLiteral("Groceries"))) << "the title";
    EXPECT_TRUE(tree->find(QStringLiteral("push button"), QStringLiteral("Hide list")));
    EXPECT_TRUE(tree->find(QStringLiteral("push button"), QStringLiteral("Add new To-do")));
    // Matched by name alone, whatever role the search control reports.
    EXPECT_FALSE(tree->findAll([](const atspi::Node &n) { return n.name == u"Search"; }).isEmpty());

    // Its toggle action completes the todo, as the check box does.
    ASSERT_TRUE(doAccessibleAction(*bread, QStringLiteral("Toggle")));
    // The state is read from a newly fetched tree with the row looked up again, as the node used
    // above belongs to the earlier tree.
    const auto toggled = waitForAccessibleTree([](const atspi::Node &t) {
        const atspi::Node *b = row(t, QStringLiteral("Bread"));
        return b && b->has(atspi::Checked);
    }, StartTimeoutMs);
    ASSERT_TRUE(toggled);
    EXPECT_TRUE(row(*toggled, QStringLiteral("Bread"))->has(atspi::Checked));
    EXPECT_TRUE(waitForDatabase([](const QuiloraData &db) {
        const auto list = db.lists().value(0);
        return list && list->rootTodos().size() == 2 && list->rootTodos().at(1)->isCompleted();
    }, 60000)) << "the completion is saved";
}

// ---- Every workspace

TEST_F(DesktopProgramTest, WithThePreferenceOnEveryNoteIsOnEveryWorkspace)
{
    writeDatabase(notesDatabase({{QStringLiteral("Home"), {{QStringLiteral("Plants")}}},
                                 {QStringLiteral("Work"), {{QStringLiteral("Report")}}},
                                 {QStringLiteral("Trip"), {{QStringLiteral("Tickets")}}}},
                                {{QStringLiteral("showListsOnAllSpaces"), true}}));
    startWithAccessibility();
    if (IsSkipped())
        return;
    const QStringList notes{"Home", "Work", "Trip"};
    const auto onEveryWorkspace = [&](const QString &title) {
        // Anchored at both ends, so that only a window with exactly this title matches.
        const QStringList ids = windowIds(u'^' + title + u'$');
        // Both signs are required: the desktop number 4294967295 (0xFFFFFFFF), which EWMH defines
        // as all desktops, and the sticky state.
        return ids.size() == 1
            && windowProperty(ids.first(), QStringLiteral("_NET_WM_DESKTOP")).endsWith(QLatin1String("= 4294967295"))
            && windowProperty(ids.first(), QStringLiteral("_NET_WM_STATE")).contains(QLatin1String("_NET_WM_STATE_STICKY"));
    };
    // Each note gets a wait of its own, so one that fails doesn't keep the others from being
    // checked and named.
    for (const QString &title : notes)
        EXPECT_TRUE(QTest::qWaitFor([&] { return onEveryWorkspace(title); }, EventTimeoutMs))
            << qPrintable(title) << ": "
            << qPrintable(windowProperty(windowIds(u'^' + title + u'$').value(0), QStringLiteral("_NET_WM_DESKTOP")));

    // Switched off in the preferences window: at once, on every note.
    run({"search", "--onlyvisible", "--name", "^Home$", "windowfocus", "--sync"});
    key(QStringLiteral("ctrl+comma"));
    ASSERT_TRUE(waitForWindowGeometry(QStringLiteral("^Preferences$")).isValid());
    const auto prefs = waitForAccessibleTree([](const atspi::Node &t) {
        return t.find(QStringLiteral("check box"), QStringLiteral("Show lists on all workspaces"));
    }, StartTimeoutMs, QStringLiteral("Preferences"));
    ASSERT_TRUE(prefs) << "the preferences never appeared on the accessibility bus\n" << qPrintable(output());
    const atspi::Node *box = prefs->find(QStringLiteral("check box"), QStringLiteral("Show lists on all workspaces"));
    EXPECT_TRUE(box->has(atspi::Checked));
    // The action may go by either name. The || stops at the first that works, so the box isn't
    // switched twice.
    ASSERT_TRUE(doAccessibleAction(*box, QStringLiteral("Toggle")) || doAccessibleAction(*box, QStringLiteral("Press")));
    for (const QString &title : notes)
        EXPECT_TRUE(QTest::qWaitFor([&] {
            // The id is looked up anew on every poll, so the check doesn't depend on a note
            // keeping the same window.
            const QString id = windowIds(u'^' + title + u'$').value(0);
            return !windowProperty(id, QStringLiteral("_NET_WM_STATE")).contains(QLatin1String("_NET_WM_STATE_STICKY"))
                && !windowProperty(id, QStringLiteral("_NET_WM_DESKTOP")).endsWith(QLatin1String("= 4294967295"));
        }, EventTimeoutMs)) << qPrintable(title) << " is still on every workspace";
}

// The counterpart of the test above: with no preferences written, neither sign of being on every
// workspace may show.
TEST_F(DesktopProgramTest, WithoutThePreferenceANoteStaysOnItsWorkspace)
{
    writeDatabase(notesDatabase({{QStringLiteral("Home"), {{QStringLiteral("Plants")}}}}));
    startProgram();
    const QStringList ids = waitForWindows(QStringLiteral("^Home$"));
    ASSERT_EQ(ids.size(), 1);
    EXPECT_FALSE(windowProperty(ids.first(), QStringLiteral("_NET_WM_STATE")).contains(QLatin1String("STICKY")));
    EXPECT_FALSE(windowProperty(ids.first(), QStringLiteral("_NET_WM_DESKTOP")).contains(QLatin1String("4294967295")));
}

// ---- Spell checking

// The clearly red pixels of a part of the screen: a misspelled word's underline (dotted or wavy,
// as the style draws it, blended into the row's colour).
int redPixels(const QImage &screen, const QRect &part)
{
    int count = 0;
    // QRect's bottom() and right() are the last row and column inside it, hence <=. Clipping to
    // the screen keeps pixelColor within the image when a window hangs over the edge.
    for (int y = qMax(0, part.top()); y <= qMin(screen.height() - 1, part.bottom()); ++y)
        for (int x = qMax(0, part.left()); x <= qMin(screen.width() - 1, part.right()); ++x) {
            const QColor c = screen.pixelColor(x, y);
            // Red must be strong and stand well above the other two channels: (200, 100, 90)
            // counts with a lead of 100, pale pink (255, 200, 200) leads by only 55, and white by
            // 0.
            count += c.red() > 180 && c.red() - qMax(c.green(), c.blue()) > 80 ? 1 : 0;
        }
    return count;
}

bool englishDictionaryInstalled()
{
    // Either folder will do; the word list itself, the .dic file, is what is looked for.
    for (const char *folder : {"/usr/share/hunspell", "/usr/share/myspell"})
        if (QFileInfo::exists(QString::fromLatin1(folder) + QStringLiteral("/en_US.dic")))
            return true;
    return false;
}

// One run of the spelling test. The name ends up in the test's name, so it must be unique and made
// of letters, digits and underscores.
struct SpellingCase {
    const char *name;
    bool disabled; // the preference "Disable spell checking"
    // The expected outcome, which also picks how long to wait and which screenshot is written.
    bool underlined;
};

// WithParamInterface adds only the parameter. TestWithParam would bring in a second testing::Test
// base beside the one DesktopProgramTest already has.
class SpellingProgramTest : public DesktopProgramTest, public ::testing::WithParamInterface<SpellingCase>
{
};

TEST_P(SpellingProgramTest, AMisspelledWordTypedIntoATodo)
{
    const SpellingCase &c = GetParam();
    if (!englishDictionaryInstalled())
        GTEST_SKIP() << "no English dictionary is installed (Debian's hunspell-en-us gives one)";
    // LANG is the weakest of the locale variables, so the ones that would override it are removed;
    // otherwise the machine's own settings could choose another language.
    env.insert(QStringLiteral("LANG"), QStringLiteral("en_US.UTF-8"));
    env.remove(QStringLiteral("LANGUAGE"));
    env.remove(QStringLiteral("LC_ALL"));
    env.remove(QStringLiteral("LC_MESSAGES"));
    writeDatabase(notesDatabase({{QStringLiteral("Spelling"), {{QStringLiteral("Buy")}}}},
                                {{QStringLiteral("disableSpellchecking"), c.disabled}}));
    startProgram();
    const QStringList ids = waitForWindows(QStringLiteral("^Spelling$"));
    ASSERT_EQ(ids.size(), 1);
    const QRect note = windowGeometry(ids.first());
    focusWindow(ids.first());
    // Counted with the note already focused and before any typing, so red that was there anyway
    // isn't taken for an underline.
    const int before = redPixels(grabScreen(), note);

    // The first click selects the row, the next one edits its text.
    const QPoint text = note.topLeft() + QPoint(40, 32);
    click(text);
    click(text);
    // Puts the cursor behind "Buy", so the typed text follows it: "Buy brred tomorow", with two
    // misspelled words.
    key(QStringLiteral("End"));
    type(QStringLiteral(" brred tomorow"));
    // The typed text reaches the todo (and so the editor has it all).
    ASSERT_TRUE(waitForDatabase([](const QuiloraData &db) {
        const auto list = db.lists().value(0);
        return list && !list->rootTodos().isEmpty() && list->rootTodos().first()->textAsString().endsWith(u"tomorow");
    }, 60000)) << qPrintable(output());

    int after = 0;
    const bool marked = QTest::qWaitFor([&] {
        after = redPixels(grabScreen(), note);
        // The margin of 20 absorbs small changes in drawing: with 15 red pixels before, at least
        // 36 are needed.
        return after > before + 20;
    }, c.underlined ? EventTimeoutMs : 1500);
    // Taken before the expectation, so the picture is there whether the check passes or fails.
    screenshot(shotPath(c.underlined ? "spelling-on.png" : "spelling-off.png"));
    EXPECT_EQ(marked, c.underlined) << "red pixels before " << before << ", after " << after;
}

// Each case sets disabled and underlined to opposite values. The lambda names the runs by their
// case, so they end in /CheckingOnUnderlines and /CheckingOffLeavesItAlone instead of an index.
INSTANTIATE_TEST_SUITE_P(Preference, SpellingProgramTest,
                         ::testing::Values(SpellingCase{"CheckingOnUnderlines", false, true},
                                           SpellingCase{"CheckingOffLeavesItAlone", true, false}),
                         [](const auto &info) { return std::string(info.param.name); });

// ---- The desktop's language

TEST_F(DesktopProgramTest, QtsDialogsSpeakTheDesktopsLanguage)
{
    // Without the catalog Qt's own texts would stay English whatever the locale, so the test could
    // tell nothing about the program.
    if (!QFileInfo::exists(QLibraryInfo::path(QLibraryInfo::TranslationsPath) + QStringLiteral("/qtbase_de.qm")))
        GTEST_SKIP() << "Qt's German catalog is not installed (Debian's qt6-translations-l10n)";
    env.insert(QStringLiteral("LANG"), QStringLiteral("de_DE.UTF-8"));
    env.remove(QStringLiteral("LANGUAGE"));
    env.remove(QStringLiteral("LC_ALL"));
    env.remove(QStringLiteral("LC_MESSAGES"));
    writeDatabase(notesDatabase({{QStringLiteral("Einkauf"), {{QStringLiteral("Milch")}}}}));
    startProgram();
    const QStringList ids = waitForWindows(QStringLiteral("^Einkauf$"));
    ASSERT_EQ(ids.size(), 1);
    focusWindow(ids.first());
    key(QStringLiteral("ctrl+p"));
    // "Drucken" is the German for "Print". On failure the message lists the titles of the visible
    // windows, which shows whether the dialog came up in another language or not at all.
    EXPECT_EQ(waitForWindows(QStringLiteral("^Drucken$")).size(), 1)
        << "the print dialog's title: " << qPrintable(visibleWindowNames(QStringLiteral(".")).join(u", "));
    screenshot(shotPath("print-dialog-german.png"));
    key(QStringLiteral("Escape"));
}

} // namespace
