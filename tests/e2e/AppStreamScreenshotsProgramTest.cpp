// The screenshots the AppStream file names (docs/screenshots/), taken of the real program: two
// notes with nested, due and completed todos, and the options panel of a todo. Written to the
// folder QUILORA_SCREENSHOT_DIR names when set (to refresh the repository's copies), else into
// the test's own folder.
#include "DrawnRows.h"
#include "ProgramHarness.h"

#include "model/TodoData.h"
#include "model/TodoListData.h"

using namespace programtest;

namespace {

class AppStreamScreenshotsProgramTest : public X11ProgramTest
{
protected:
    QString target(const QString &name) const
    {
        const QString dir = qEnvironmentVariable("QUILORA_SCREENSHOT_DIR");
        return dir.isEmpty() ? path(name) : dir + u'/' + name;
    }
    // The part of the screen around the windows, with a margin.
    bool shootAround(const QList<QRect> &windows, const QString &name)
    {
        QRect area;
        for (const QRect &window : windows)
            area |= window;
        const QImage screen = grabScreen();
        const QImage part = screen.copy(area.adjusted(-12, -12, 12, 12) & screen.rect());
        return !part.isNull() && part.save(target(name));
    }
};

QByteArray twoNotesBytes()
{
    auto db = std::make_shared<QuiloraData>();
    const auto home = db->createNewTodoList();
    home->setTitle(QStringLiteral("Home"));
    home->setLastUsedFrame(QRectF(40, 360, 300, 380)); // y up: the top 60 points down the screen
    home->setBackgroundColor(0xA5D7F5);
    std::shared_ptr<TodoData> last;
    const auto add = [&](const std::shared_ptr<TodoData> &parent, const QString &text) {
        last = home->addNewSubtodo(parent, parent ? nullptr : last);
        last->setTextAsString(text);
        return last;
    };
    const auto paint = add(nullptr, QStringLiteral("Paint the garden door"));
    add(paint, QStringLiteral("Buy green paint"))->setIsCompleted(true);
    add(paint, QStringLiteral("Sand the old coat off"));
    last = paint;
    const auto call = add(nullptr, QStringLiteral("Call the plumber"));
    call->setIsUrgent(true);
    const auto gift = add(nullptr, QStringLiteral("Birthday present for Anna"));
    gift->setHasDueDate(true);
    gift->setDueDate(QDateTime::currentDateTimeUtc().addDays(3));
    add(nullptr, QStringLiteral("Return the library books"));

    const auto work = db->createNewTodoList();
    work->setTitle(QStringLiteral("Work"));
    work->setLastUsedFrame(QRectF(370, 400, 280, 340));
    std::shared_ptr<TodoData> after;
    for (const char *text : {"Quarterly report", "Review Tom's slides", "Book the meeting room", "Answer the mail"}) {
        after = work->addNewSubtodo(nullptr, after);
        after->setTextAsString(QString::fromUtf8(text));
    }
    db->setDefaultList(home);
    return plist::writeBinary(db->saveToDictionary());
}

TEST_F(AppStreamScreenshotsProgramTest, NotesAndTheOptionsPanel)
{
    writeDatabase(twoNotesBytes());
    startProgram();
    const QRect home = waitForWindowGeometry(QStringLiteral("^Home$"));
    const QRect work = waitForWindowGeometry(QStringLiteral("^Work$"));
    ASSERT_TRUE(home.isValid() && work.isValid()) << qPrintable(output());
    // Work keeps the colour for new lists, on which the lines under the rows are found.
    ASSERT_EQ(waitForDrawnRows([this] { return grabScreen(); }, work, 4).count(), 4) << "the rows are drawn";
    EXPECT_TRUE(shootAround({home, work}, QStringLiteral("notes.png")));

    // The options panel of a todo of Work, beside it.
    click(work.topLeft() + QPoint(90, 36));
    key(QStringLiteral("ctrl+shift+o"));
    const QRect panel = waitForWindowGeometry(QStringLiteral("^To-do Options$"));
    ASSERT_TRUE(panel.isValid());
    focusWindow(waitForWindows(QStringLiteral("^To-do Options$")).value(0));
    for (int i = 0; i < 2; ++i)
        key(QStringLiteral("Tab"));
    key(QStringLiteral("space")); // a due date
    EXPECT_TRUE(shootAround({work, panel}, QStringLiteral("todo-options.png")));

    for (const char *name : {"notes.png", "todo-options.png"}) {
        const QImage shot(target(QString::fromLatin1(name)));
        EXPECT_GT(shot.width(), 300) << name;
        EXPECT_GT(shot.height(), 300) << name;
    }
    EXPECT_EQ(terminateProgram(), 0);
}

} // namespace
