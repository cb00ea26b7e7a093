// Dragging todos end to end: to another note, within one note, and in from another X client.
#include "DrawnRows.h"
#include "ProgramHarness.h"

#include "model/TodoData.h"

using namespace programtest;

namespace {

const QString DragSourceTool = QStringLiteral(QUILORA_BIN_DIR "/text_drag_source");

// Notes of given titles and top-level todos, side by side from the left, 300 x 400 each.
QByteArray notesDatabase(const QList<std::pair<QString, QStringList>> &notes)
{
    auto db = std::make_shared<QuiloraData>();
    double x = 100;
    for (const auto &[title, todos] : notes) {
        const auto list = db->createNewTodoList();
        list->setTitle(title);
        list->setLastUsedFrame(QRectF(x, 200, 300, 400));
        std::shared_ptr<TodoData> after;
        for (const QString &text : todos) {
            after = list->addNewSubtodo(nullptr, after);
            after->setTextAsString(text);
        }
        x += 500;
    }
    db->setDefaultList(db->lists().first());
    return plist::writeBinary(db->saveToDictionary());
}

// The texts of a saved note's top-level todos, in order; of all its todos with `all`.
QStringList texts(const QuiloraData &db, const QString &title, bool all = false)
{
    QStringList found;
    for (const auto &list : db.lists())
        if (list->title() == title)
            for (const auto &todo : all ? list->allTodos() : list->rootTodos())
                found.append(todo->textAsString());
    return found;
}

// Near a note's left edge a drop goes to the top level; the notes are tall enough for this point
// to lie below their few rows.
constexpr QPoint BelowTheRows(12, 250);

class DragDropProgramTest : public X11ProgramTest
{
protected:
    void TearDown() override
    {
        if (m_client.state() != QProcess::NotRunning) {
            m_client.kill();
            m_client.waitForFinished(5000);
        }
        X11ProgramTest::TearDown();
    }
    // Starts the program on the notes; the frame of one of them once its rows are drawn.
    QRect startWith(const QList<std::pair<QString, QStringList>> &notes, const QString &note)
    {
        writeDatabase(notesDatabase(notes));
        startProgram();
        const QRect frame = waitForWindowGeometry(u'^' + note + u'$');
        if (frame.isValid())
            for (const auto &[title, todos] : notes)
                if (title == note)
                    rows = waitForDrawnRows([this] { return grabScreen(); }, frame, int(todos.size()));
        return frame;
    }
    // Starts the other X client with the text to drag, its window at a point; its frame.
    QRect startDragSource(const QString &text, QPoint at)
    {
        m_client.setProcessEnvironment(env);
        m_client.setProcessChannelMode(QProcess::SeparateChannels);
        m_client.start(DragSourceTool, {text, QString::number(at.x()), QString::number(at.y())});
        if (!m_client.waitForStarted(StartTimeoutMs) || !waitForClient(QStringLiteral("shown")))
            return {};
        return waitForWindowGeometry(QStringLiteral("^Text drag source$"));
    }
    // Waits until the client has told the line (or ended).
    bool waitForClient(const QString &line)
    {
        const auto told = [&] {
            m_clientOutput += QString::fromUtf8(m_client.readAllStandardOutput());
            return m_clientOutput.split(u'\n').contains(line);
        };
        (void)QTest::qWaitFor([&] { return told() || m_client.state() == QProcess::NotRunning; }, EventTimeoutMs);
        return told();
    }
    // Presses at one point and moves the pointer to another in steps, the button held.
    void pressAndMove(QPoint from, QPoint to, int steps = 12)
    {
        mouseMove(from);
        xdotool({"mousedown", "1"});
        for (int i = 1; i <= steps; ++i)
            mouseMove(from + (to - from) * i / steps);
    }

    DrawnRows rows; // of the note startWith waited for
    QProcess m_client;
    QString m_clientOutput;
};

TEST_F(DragDropProgramTest, TodoDraggedToAnotherNoteMovesThere)
{
    const QRect home = startWith({{QStringLiteral("Home"), {QStringLiteral("Paint the door"), QStringLiteral("Fix the tap")}},
                                  {QStringLiteral("Work"), {QStringLiteral("Send the report")}}},
                                 QStringLiteral("Home"));
    const QRect work = waitForWindowGeometry(QStringLiteral("^Work$"));
    ASSERT_TRUE(home.isValid() && work.isValid() && rows.count() == 2);
    drag(rows.text(0), work.topLeft() + BelowTheRows, 20);
    const auto moved = waitForDatabase(
        [](const QuiloraData &db) { return texts(db, QStringLiteral("Work"), true).contains(QStringLiteral("Paint the door")); });
    ASSERT_TRUE(moved) << "the dragged todo was saved in the other note";
    EXPECT_EQ(texts(*moved, QStringLiteral("Work")), (QStringList{QStringLiteral("Send the report"), QStringLiteral("Paint the door")}))
        << "after the last row, at the top level";
    EXPECT_EQ(texts(*moved, QStringLiteral("Home"), true), QStringList{QStringLiteral("Fix the tap")}) << "and gone from the first note";
    EXPECT_EQ(terminateProgram(), 0);
}

TEST_F(DragDropProgramTest, TodoDraggedAboveTheFirstRowComesFirst)
{
    const QRect home = startWith(
        {{QStringLiteral("Home"), {QStringLiteral("Paint the door"), QStringLiteral("Fix the tap"), QStringLiteral("Buy milk")}}},
        QStringLiteral("Home"));
    ASSERT_TRUE(home.isValid() && rows.count() == 3);
    drag(rows.text(2), QPoint(home.left() + 12, rows.middle(0) - 10), 12);
    const QStringList reordered{QStringLiteral("Buy milk"), QStringLiteral("Paint the door"), QStringLiteral("Fix the tap")};
    const auto saved = waitForDatabase([&](const QuiloraData &db) { return texts(db, QStringLiteral("Home"), true) == reordered; });
    ASSERT_TRUE(saved) << "the order saved: " << qPrintable(texts(*savedDatabase(), QStringLiteral("Home"), true).join(u", "));
    EXPECT_EQ(texts(*saved, QStringLiteral("Home")), reordered) << "all at the top level";
    EXPECT_EQ(terminateProgram(), 0);
}

TEST_F(DragDropProgramTest, ARowDraggedStraightDownKeepsItsLevelAndMovedRightNests)
{
    const QRect home = startWith({{QStringLiteral("Home"), {QStringLiteral("Alpha"), QStringLiteral("Beta"), QStringLiteral("Gamma")}}},
                                 QStringLiteral("Home"));
    ASSERT_TRUE(home.isValid() && rows.count() == 3);
    // Taken by its text 30 pixels in, "Gamma" goes up between "Alpha" and "Beta", straight up.
    const QPoint grip(home.left() + 2 + 38 + 30, rows.middle(2));
    const int belowAlpha = (rows.middle(0) + rows.middle(1)) / 2;
    drag(grip, QPoint(grip.x(), belowAlpha), 12);
    const auto moved = waitForDatabase([](const QuiloraData &db) {
        return texts(db, QStringLiteral("Home"), true) == QStringList({"Alpha", "Gamma", "Beta"});
    });
    ASSERT_TRUE(moved) << "the order saved: " << qPrintable(texts(*savedDatabase(), QStringLiteral("Home"), true).join(u", "));
    EXPECT_EQ(texts(*moved, QStringLiteral("Home")), QStringList({"Alpha", "Gamma", "Beta"})) << "all still at the top level";

    // "Beta", now last, goes up to the same place moved 20 pixels right: a sub-todo of "Alpha".
    const QPoint betaGrip(grip.x(), rows.middle(2));
    drag(betaGrip, QPoint(betaGrip.x() + 20, belowAlpha), 12);
    const auto nested = waitForDatabase([](const QuiloraData &db) {
        return texts(db, QStringLiteral("Home")) == QStringList({"Alpha", "Gamma"});
    });
    ASSERT_TRUE(nested) << "the order saved: " << qPrintable(texts(*savedDatabase(), QStringLiteral("Home"), true).join(u", "));
    EXPECT_EQ(texts(*nested, QStringLiteral("Home"), true), QStringList({"Alpha", "Beta", "Gamma"})) << "Beta under Alpha";
    EXPECT_EQ(terminateProgram(), 0);
}

TEST_F(DragDropProgramTest, ShiftDragOutOfTheNoteDeletesAndTheUndoKeyBringsBack)
{
    const QRect home = startWith({{QStringLiteral("Home"), {QStringLiteral("Paint the door"), QStringLiteral("Fix the tap")}}},
                                 QStringLiteral("Home"));
    ASSERT_TRUE(home.isValid() && rows.count() == 2);
    drag(rows.text(0), home.topRight() + QPoint(300, 200), 12, QStringLiteral("shift"));
    const auto deleted = waitForDatabase(
        [](const QuiloraData &db) { return texts(db, QStringLiteral("Home"), true) == QStringList{QStringLiteral("Fix the tap")}; });
    ASSERT_TRUE(deleted) << "released outside the note, the Shift-drag deleted the todo";
    key(QStringLiteral("ctrl+z"));
    ASSERT_TRUE(waitForDatabase([](const QuiloraData &db) { return texts(db, QStringLiteral("Home"), true).size() == 2; }))
        << "one undo step brings it back";
    EXPECT_EQ(terminateProgram(), 0);
}

TEST_F(DragDropProgramTest, LinesDraggedInFromAnotherClientBecomeOneTodo)
{
    if (!QFileInfo(DragSourceTool).isExecutable())
        GTEST_SKIP() << "the drag source is not built: " << qPrintable(DragSourceTool);
    const QRect home = startWith({{QStringLiteral("Home"), {QStringLiteral("Paint the door")}}}, QStringLiteral("Home"));
    ASSERT_TRUE(home.isValid());
    const QRect source = startDragSource(QStringLiteral("Call the plumber\nabout the sink"), QPoint(600, 300));
    ASSERT_TRUE(source.isValid()) << "the other client's window is up";

    pressAndMove(source.center(), home.topLeft() + BelowTheRows, 16);
    // The client sends the pointer's places one at a time, each after the answer to the last;
    // released once the note has answered, the drop lands inside the note.
    const bool answered = waitForClient(QStringLiteral("answered %1").arg(int(Qt::CopyAction)));
    xdotool({"mouseup", "1"});
    ASSERT_TRUE(answered) << "the note accepted the text as a copy: " << qPrintable(m_clientOutput);
    EXPECT_TRUE(waitForClient(QStringLiteral("ended %1").arg(int(Qt::CopyAction)))) << qPrintable(m_clientOutput);

    const auto saved = waitForDatabase(
        [](const QuiloraData &db) { return texts(db, QStringLiteral("Home")).size() > 1; });
    ASSERT_TRUE(saved) << "the text became a todo of the note, saved; the note holds: "
                       << (savedDatabase() ? qPrintable(texts(*savedDatabase(), QStringLiteral("Home"), true).join(u", ")) : "nothing saved")
                       << "\n" << qPrintable(output());
    EXPECT_EQ(texts(*saved, QStringLiteral("Home")), (QStringList{QStringLiteral("Paint the door"), QStringLiteral("Call the plumber\nabout the sink")}))
        << "the lines as one todo";
    EXPECT_EQ(terminateProgram(), 0);
}

} // namespace
