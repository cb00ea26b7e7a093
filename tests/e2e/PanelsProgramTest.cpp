// The option panels and the preferences window in the running program.
#include "ProgramHarness.h"

#include "model/TodoData.h"
#include "model/TodoListData.h"

using namespace programtest;

namespace {

class PanelsProgramTest : public X11ProgramTest
{
protected:
    // The one list "Work" on screen, its window focused; its frame.
    QRect startWithWorkList(const QString &todo = QStringLiteral("Report"))
    {
        QDir().mkpath(QFileInfo(databaseFile).absolutePath());
        auto db = std::make_shared<QuiloraData>();
        const auto list = db->createNewTodoList();
        list->setTitle(QStringLiteral("Work"));
        list->setLastUsedFrame(QRectF(100, 200, 260, 400)); // y up: well inside the screen
        list->addNewSubtodo(nullptr, nullptr)->setTextAsString(todo);
        db->setDefaultList(list);
        writeDatabase(plist::writeBinary(db->saveToDictionary()));
        startProgram();
        const QRect frame = waitForWindowGeometry(QStringLiteral("^Work$"));
        run({"search", "--onlyvisible", "--name", "^Work$", "windowfocus", "--sync"});
        return frame;
    }
    QString shotPath(const char *name) const
    {
        return QStringLiteral(QUILORA_BIN_DIR "/../screenshots/") + QLatin1String(name);
    }
};

TEST_F(PanelsProgramTest, PreferencesOpenByKeyAndAChangeIsSaved)
{
    startWithWorkList();
    key(QStringLiteral("ctrl+comma"));
    const QRect prefs = waitForWindowGeometry(QStringLiteral("^Preferences$"));
    ASSERT_TRUE(prefs.isValid());
    EXPECT_EQ(prefs.size(), QSize(600, 420)) << "the General tab's size";
    QDir().mkpath(shotPath(""));
    screenshot(shotPath("preferences-general.png"));
    run({"search", "--onlyvisible", "--name", "^Preferences$", "windowfocus", "--sync"});
    // The first control of the General tab has the keyboard: "Start Quilora when you log in";
    // three more boxes down is "Fit the height of lists to their to-dos".
    for (int i = 0; i < 3; ++i)
        key(QStringLiteral("Tab"));
    key(QStringLiteral("space"));
    // The save at SIGTERM holds the preference.
    EXPECT_EQ(terminateProgram(), 0) << qPrintable(m_output);
    const auto value = plist::read(readFile(databaseFile));
    ASSERT_TRUE(value && value->typeId() == QMetaType::QVariantMap);
    const QVariantMap preferences = value->toMap().value(QStringLiteral("preferences")).toMap();
    EXPECT_TRUE(preferences.value(QStringLiteral("automaticHeightCalculation")).toBool())
        << qPrintable(QStringList(preferences.keys()).join(u' '));
}

TEST_F(PanelsProgramTest, OptionsPanelSetsADueDateThatIsSaved)
{
    const QRect work = startWithWorkList();
    // Click the todo's text: its row becomes the selected one.
    QDir().mkpath(shotPath(""));
    click(work.topLeft() + QPoint(80, 36));
    screenshot(shotPath("options-row-clicked.png"));
    key(QStringLiteral("ctrl+shift+o"));
    const QRect panel = waitForWindowGeometry(QStringLiteral("^To-do Options$"));
    ASSERT_TRUE(panel.isValid());
    QDir().mkpath(shotPath(""));
    screenshot(shotPath("options-panel.png"));
    run({"search", "--onlyvisible", "--name", "^To-do Options$", "windowfocus", "--sync"});
    // Completed, Urgent, then the due date's box.
    for (int i = 0; i < 2; ++i)
        key(QStringLiteral("Tab"));
    key(QStringLiteral("space"));
    screenshot(shotPath("options-panel-due.png"));
    // Apply sits in the bottom right corner.
    click(panel.bottomRight() - QPoint(45, 22));
    EXPECT_TRUE(QTest::qWaitFor([&] { return windowIds(QStringLiteral("^To-do Options$")).isEmpty(); },
                                EventTimeoutMs));
    screenshot(shotPath("row-due-badge.png"));
    // The delayed save writes it, without quitting.
    const auto db = waitForDatabase(
        [](const QuiloraData &d) {
            return !d.lists().isEmpty() && !d.lists().first()->rootTodos().isEmpty()
                && d.lists().first()->rootTodos().first()->hasDueDate();
        },
        20000);
    ASSERT_NE(db, nullptr) << qPrintable(m_output);
}

// Make Repeating with the defaults (every day since now) makes the first occurrence at once, which
// makes the note's rows again while Apply is still at work on the todo's row.
TEST_F(PanelsProgramTest, MakeRepeatingWithTheDefaultsIsSavedAndOneUndoTakesItBack)
{
    const QRect work = startWithWorkList(QStringLiteral("Water plants"));
    click(work.topLeft() + QPoint(80, 36));
    key(QStringLiteral("ctrl+shift+o"));
    const QRect plain = waitForWindowGeometry(QStringLiteral("^To-do Options$"));
    ASSERT_TRUE(plain.isValid());
    // "Make Repeating..." sits below the reminder's rows, at the left.
    click(plain.topLeft() + QPoint(80, 185));
    // The panel grows by the repetition's rows; Apply sits in its bottom right corner.
    QRect repeating;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            repeating = waitForWindowGeometry(QStringLiteral("^To-do Options$"));
            return repeating.height() > plain.height();
        },
        EventTimeoutMs));
    click(repeating.bottomRight() - QPoint(45, 22));
    EXPECT_TRUE(QTest::qWaitFor([&] { return windowIds(QStringLiteral("^To-do Options$")).isEmpty(); },
                                EventTimeoutMs));
    ASSERT_TRUE(programRunning()) << qPrintable(output());

    const auto repeatingTodo = [](const QuiloraData &db) -> std::shared_ptr<TodoData> {
        for (const auto &todo : db.todos())
            if (todo->isRepeating())
                return todo;
        return nullptr;
    };
    const auto occurrences = [](const QuiloraData &db) {
        int count = 0;
        for (const auto &todo : db.todos())
            count += todo->repeatingParentGuid().isEmpty() ? 0 : 1;
        return count;
    };
    const auto saved = waitForDatabase([&](const QuiloraData &db) { return repeatingTodo(db) && occurrences(db) == 1; });
    ASSERT_TRUE(saved) << "the repetition and its first occurrence were saved\n" << qPrintable(output());
    const auto rule = repeatingTodo(*saved);
    EXPECT_EQ(rule->textAsString(), QStringLiteral("Water plants"));
    EXPECT_EQ(rule->repeatRule().days(), 1);

    run({"search", "--onlyvisible", "--name", "^Work$", "windowfocus", "--sync"});
    key(QStringLiteral("ctrl+z"));
    const auto undone = waitForDatabase(
        [&](const QuiloraData &db) { return !repeatingTodo(db) && occurrences(db) == 0 && db.todos().size() == 1; });
    ASSERT_TRUE(undone) << "one undo gives the plain todo back without its occurrence";
    EXPECT_EQ(undone->todos().first()->textAsString(), QStringLiteral("Water plants"));
    EXPECT_EQ(terminateProgram(), 0) << qPrintable(output());
}

} // namespace
