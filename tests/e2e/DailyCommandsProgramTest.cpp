// Commands of the first minutes with a note, end to end: deleting a list behind its warning,
// bold, italic and underline by their keys, pasting lines from the clipboard.
#include "DrawnRows.h"
#include "ProgramHarness.h"

#include "model/TodoData.h"

using namespace programtest;

namespace {

const QString ClientTool = QStringLiteral(QUILORA_BIN_DIR "/text_drag_source");

class DailyCommandsProgramTest : public X11ProgramTest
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
    // Starts the program on the notes; the frame of the named one once its rows are drawn.
    QRect startWith(const QList<TestNote> &notes, const QString &title)
    {
        writeDatabase(notesDatabaseBytes(notes));
        startProgram();
        const QRect frame = waitForWindowGeometry(u'^' + title + u'$');
        if (frame.isValid())
            for (const TestNote &note : notes)
                if (note.title == title)
                    rows = waitForDrawnRows([this] { return grabScreen(); }, frame, int(note.todos.size()));
        return frame;
    }
    // The program's message box (titled with the program's name): its id once it shows.
    QString waitForMessageBox()
    {
        return waitForWindows(QStringLiteral("^Quilora$")).value(0);
    }
    bool waitForNoMessageBox()
    {
        return QTest::qWaitFor([&] { return windowIds(QStringLiteral("^Quilora$")).isEmpty(); }, EventTimeoutMs);
    }
    bool noteShown(const QString &title) { return !windowIds(u'^' + title + u'$').isEmpty(); }
    // Owns the clipboard with the bytes as the MIME type (another X client), until the test ends.
    bool putOnClipboard(const QString &type, const QByteArray &bytes)
    {
        const QString file = path(QStringLiteral("clipboard.data"));
        if (!writeFile(file, bytes))
            return false;
        m_client.setProcessEnvironment(env);
        m_client.start(ClientTool, {"--clipboard", type, file});
        return m_client.waitForStarted(StartTimeoutMs)
            && QTest::qWaitFor(
                [&] {
                    m_clientOutput += QString::fromUtf8(m_client.readAllStandardOutput());
                    return m_clientOutput.contains(QLatin1String("owned")) || m_client.state() == QProcess::NotRunning;
                },
                EventTimeoutMs)
            && m_clientOutput.contains(QLatin1String("owned"));
    }
    void shoot(const QString &name)
    {
        const QString dir = qEnvironmentVariable("QUILORA_SCREENSHOT_DIR");
        if (!dir.isEmpty())
            screenshot(dir + u'/' + name + QStringLiteral(".png"));
    }

    DrawnRows rows; // of the note startWith waited for
    QProcess m_client;
    QString m_clientOutput;
};

TEST_F(DailyCommandsProgramTest, DeletingAListAsksOkDeletesCancelKeepsAndTheTickOnlySilencesTheQuestion)
{
    const QRect keep = startWith({{QStringLiteral("Keep"), QRectF(100, 300, 260, 300), {"Keep this"}},
                                  {QStringLiteral("Gone"), QRectF(450, 300, 260, 300), {"Throw away"}},
                                  {QStringLiteral("Later"), QRectF(800, 300, 260, 300), {"Later too"}}},
                                 QStringLiteral("Keep"));
    ASSERT_TRUE(keep.isValid()) << qPrintable(output());
    const QRect gone = waitForWindowGeometry(QStringLiteral("^Gone$"));
    const QRect later = waitForWindowGeometry(QStringLiteral("^Later$"));
    // Below the notes' one row, on their empty part.
    const auto emptyPart = [](const QRect &frame) { return QPoint(frame.center().x(), frame.bottom() - 60); };

    // OK, by Return: the list goes, from the screen and from the saved file.
    click(emptyPart(gone));
    key(QStringLiteral("ctrl+shift+BackSpace"));
    ASSERT_FALSE(waitForMessageBox().isEmpty()) << "the warning shows";
    key(QStringLiteral("Return"));
    EXPECT_TRUE(QTest::qWaitFor([&] { return !noteShown("Gone"); }, EventTimeoutMs)) << "OK deleted the list";
    EXPECT_TRUE(waitForDatabase([](const QuiloraData &db) { return !listTitled(db, "Gone"); }))
        << "and it is gone from the saved file";

    // Cancel, by Escape: the list stays.
    click(emptyPart(keep));
    key(QStringLiteral("ctrl+shift+BackSpace"));
    ASSERT_FALSE(waitForMessageBox().isEmpty());
    key(QStringLiteral("Escape"));
    ASSERT_TRUE(waitForNoMessageBox());
    EXPECT_TRUE(noteShown("Keep")) << "Cancel kept the list";

    // The tick with Cancel: the list stays, and the next time there is no question.
    click(emptyPart(keep));
    key(QStringLiteral("ctrl+shift+BackSpace"));
    ASSERT_FALSE(waitForMessageBox().isEmpty());
    key(QStringLiteral("shift+Tab")); // from the default button back to the box
    key(QStringLiteral("space"));
    key(QStringLiteral("Escape"));
    ASSERT_TRUE(waitForNoMessageBox());
    EXPECT_TRUE(noteShown("Keep")) << "Cancel with the tick kept the list";

    click(emptyPart(later));
    key(QStringLiteral("ctrl+shift+BackSpace"));
    EXPECT_TRUE(QTest::qWaitFor([&] { return !noteShown("Later"); }, EventTimeoutMs))
        << "with the tick, the next delete goes on without a question";
    EXPECT_TRUE(windowIds(QStringLiteral("^Quilora$")).isEmpty());

    EXPECT_EQ(terminateProgram(), 0);
    const auto db = savedDatabase();
    ASSERT_TRUE(db);
    QStringList titles;
    for (const auto &list : db->lists())
        titles.append(list->title());
    EXPECT_EQ(titles, QStringList{"Keep"});
}

TEST_F(DailyCommandsProgramTest, BoldItalicAndUnderlineKeysStyleTheEditedWordsAndWholeSelectedTodos)
{
    const QRect note = startWith({{QStringLiteral("Notes"), QRectF(200, 300, 320, 300), {"alpha beta gamma", "delta"}}},
                                 QStringLiteral("Notes"));
    ASSERT_TRUE(note.isValid() && rows.count() == 2) << qPrintable(output());

    // A click selects the row, Return edits it.
    click(rows.text(0));
    key(QStringLiteral("Return"));
    for (const char *k : {"Home", "shift+ctrl+Right", "ctrl+b",                // "alpha " bold
                          "End", "shift+ctrl+Left", "ctrl+u",                  // "gamma" underlined
                          "End", "ctrl+Left", "ctrl+Left", "shift+ctrl+Right", // "beta "
                          "ctrl+i"})
        key(QString::fromLatin1(k));
    key(QStringLiteral("Escape"));

    // Not editing: the selected todo is styled whole.
    click(rows.text(1));
    key(QStringLiteral("ctrl+b"));

    const auto styled = [](const QuiloraData &db, const QString &text) -> std::optional<RichText> {
        if (const auto list = listTitled(db, "Notes"))
            for (const auto &todo : list->allTodos())
                if (todo->textAsString() == text)
                    return todo->text();
        return std::nullopt;
    };
    const auto db = waitForDatabase([&](const QuiloraData &d) {
        const auto first = styled(d, "alpha beta gamma");
        const auto second = styled(d, "delta");
        return first && second && first->formatAt(0).bold && first->formatAt(15).underline && second->formatAt(0).bold;
    });
    shoot(QStringLiteral("bold-italic-underline"));
    ASSERT_TRUE(db) << "the styles were saved with the todos' texts";
    const RichText first = *styled(*db, "alpha beta gamma");
    EXPECT_TRUE(first.formatAt(0).bold && first.formatAt(4).bold) << "alpha";
    EXPECT_FALSE(first.formatAt(6).bold);
    EXPECT_TRUE(first.formatAt(6).italic && first.formatAt(9).italic) << "beta";
    EXPECT_FALSE(first.formatAt(0).italic || first.formatAt(11).italic);
    EXPECT_TRUE(first.formatAt(11).underline && first.formatAt(15).underline) << "gamma";
    EXPECT_FALSE(first.formatAt(0).underline || first.formatAt(6).underline);
    const RichText second = *styled(*db, "delta");
    EXPECT_TRUE(second.formatAt(0).bold && second.formatAt(4).bold) << "the whole selected todo";

    // One undo step takes the whole-todo style back.
    key(QStringLiteral("ctrl+z"));
    EXPECT_TRUE(waitForDatabase([&](const QuiloraData &d) {
        const auto again = styled(d, "delta");
        return again && !again->formatAt(0).bold;
    })) << "undone";
    EXPECT_EQ(terminateProgram(), 0);
}

TEST_F(DailyCommandsProgramTest, FortyCopiedLinesPasteAsOneTodoFirstInTheListInOneStep)
{
    if (!QFileInfo(ClientTool).isExecutable())
        GTEST_SKIP() << "the clipboard client is not built: " << qPrintable(ClientTool);
    const QRect note = startWith({{QStringLiteral("Inbox"), QRectF(200, 100, 300, 600), {"First", "Second"}}},
                                 QStringLiteral("Inbox"));
    ASSERT_TRUE(note.isValid() && rows.count() == 2) << qPrintable(output());
    QStringList lines;
    for (int i = 1; i <= 40; ++i)
        lines << QStringLiteral("Line %1").arg(i);
    const QString copied = lines.join(u'\n') + u'\n';
    ASSERT_TRUE(putOnClipboard(QStringLiteral("text/plain"), copied.toUtf8())) << qPrintable(m_clientOutput);

    click(rows.text(1)); // selects "Second": the paste still comes first
    key(QStringLiteral("ctrl+v"));
    const auto pasted = waitForDatabase([&](const QuiloraData &db) { return todoTexts(db, "Inbox").size() == 3; });
    ASSERT_TRUE(pasted) << "the paste made todos: " << qPrintable(todoTexts(*savedDatabase(), "Inbox").join(u'|'));
    EXPECT_EQ(todoTexts(*pasted, "Inbox"), (QStringList{copied, "First", "Second"}))
        << "the whole text as one todo, first in the list";

    key(QStringLiteral("Escape"));
    key(QStringLiteral("ctrl+z"));
    EXPECT_TRUE(waitForDatabase([](const QuiloraData &db) {
        return todoTexts(db, "Inbox") == QStringList({"First", "Second"});
    })) << "one undo step takes it back";
    EXPECT_EQ(terminateProgram(), 0);
}

// The editor marks the edited todo's link; once editing ends and the selection walks far down,
// the first row lets its text go. Pasting then edits the new todo: the editor must follow it
// without reaching for the marks of the text let go.
TEST_F(DailyCommandsProgramTest, PastingFarBelowARowEditedBeforeEditsThePastedTodo)
{
    if (!QFileInfo(ClientTool).isExecutable())
        GTEST_SKIP() << "the clipboard client is not built: " << qPrintable(ClientTool);
    QStringList todos{QStringLiteral("Read the xqzzt notes on https://example.com first")};
    for (int i = 1; i <= 60; ++i)
        todos << QStringLiteral("Item %1").arg(i);
    writeDatabase(notesDatabaseBytes({{QStringLiteral("Long"), QRectF(200, 100, 300, 400), todos}}));
    // A desktop in English: the editor underlines the word it does not know.
    env.insert(QStringLiteral("LANG"), QStringLiteral("en_US.UTF-8"));
    startProgram();
    const QRect note = waitForWindowGeometry(QStringLiteral("^Long$"));
    ASSERT_TRUE(note.isValid()) << qPrintable(output());
    rows = waitForDrawnRows([this] { return grabScreen(); }, note, 3);
    ASSERT_GE(rows.count(), 3);

    click(rows.text(0));
    key(QStringLiteral("Return")); // edits the first todo, its link marked
    key(QStringLiteral("Escape"));
    for (int i = 0; i < 60; ++i)
        key(QStringLiteral("Down"));
    ASSERT_TRUE(putOnClipboard(QStringLiteral("text/plain"), "Pasted line")) << qPrintable(m_clientOutput);
    key(QStringLiteral("ctrl+v"));
    key(QStringLiteral("End"));
    type(QStringLiteral(" too"));
    key(QStringLiteral("Escape"));

    const auto db = waitForDatabase([](const QuiloraData &d) { return hasTodo(d, QStringLiteral("Pasted line too")); });
    ASSERT_TRUE(programRunning()) << qPrintable(output());
    ASSERT_TRUE(db) << "the pasted todo was edited: " << qPrintable(todoTexts(*savedDatabase(), "Long").join(u'|'));
    EXPECT_EQ(todoTexts(*db, "Long").size(), 62);
    EXPECT_EQ(terminateProgram(), 0) << qPrintable(output());
}

} // namespace
