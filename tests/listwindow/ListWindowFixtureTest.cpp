// Two lists for looking at list windows: nesting, completed, urgent, overdue and repeating
// todos, reminders, notes, links and a dark list. tools/screenshot-fixture.sh runs this test
// with QUILORA_FIXTURE_DATABASE naming the database file to write and starts the program on it;
// without the variable the test writes a temporary file and checks that it reads back whole.

#include "model/QuiloraData.h"
#include "model/TodoData.h"
#include "model/TodoListData.h"
#include "model/TodoPreferences.h"
#include "platform/Plist.h"
#include "platform/RichText.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

std::shared_ptr<TodoData> add(TodoListData &list, const QString &text,
                              const std::shared_ptr<TodoData> &parent = nullptr)
{
    const auto &siblings = parent ? parent->subtodos() : list.rootTodos();
    const auto todo = list.addNewSubtodo(parent, siblings.isEmpty() ? nullptr : siblings.last());
    todo->setTextAsString(text);
    return todo;
}

std::shared_ptr<QuiloraData> fixtureDatabase()
{
    // One reading of the clock serves all the dates, which are offsets from it: whenever the file
    // is written, the plumber is a day overdue and the bill is due in three days, with its
    // reminder two hours away.
    const QDateTime now = QDateTime::currentDateTimeUtc();
    auto db = std::make_shared<QuiloraData>();

    const auto errands = db->createNewTodoList();
    errands->setTitle(QStringLiteral("Groceries & errands"));
    errands->setBackgroundColor(0xFFF8C0);
    errands->setFontColor(0x2B2B2B);
    errands->setShowRepeating(true);
    errands->setLastUsedFrame(QRectF(60, 240, 300, 440));
    add(*errands, QStringLiteral("Buy milk and bread"));
    const auto cake = add(*errands, QStringLiteral("Bake a cake for Saturday"));
    add(*errands, QStringLiteral("Flour"), cake)->setIsCompleted(true);
    add(*errands, QStringLiteral("Eggs"), cake);
    const auto sugar = add(*errands, QStringLiteral("Sugar"), cake);
    Q_UNUSED(sugar);
    const auto plumber = add(*errands, QStringLiteral("Call the plumber about the kitchen tap"));
    plumber->setHasDueDate(true);
    plumber->setDueDate(now.addDays(-1));
    plumber->setComments(RichText(QStringLiteral("Ask for a quote first")));
    const auto bill = add(*errands, QStringLiteral("Pay the electricity bill"));
    bill->setHasDueDate(true);
    bill->setDueDate(now.addDays(3));
    bill->setIsReminderEnabled(true);
    bill->setReminderTime(now.addSecs(2 * 3600));
    const auto plants = add(*errands, QStringLiteral("Water the plants"));
    plants->setIsRepeating(true);
    plants->setRepeatingStartDate(now);
    add(*errands, QStringLiteral("Read https://example.org/garden-tips before planting\n- tomatoes\n- basil"));
    add(*errands, QStringLiteral("Renew the passport"))->setIsUrgent(true);
    add(*errands, QStringLiteral("Return the library books"))->setIsCompleted(true);

    const auto work = db->createNewTodoList();
    work->setTitle(QStringLiteral("Work"));
    work->setBackgroundColor(0x1E2A38);
    work->setFontColor(0xFFFFFF);
    work->setLastUsedFrame(QRectF(420, 330, 280, 300));
    const auto report = add(*work, QStringLiteral("Prepare the quarterly report"));
    add(*work, QStringLiteral("Collect the figures"), report)->setIsCompleted(true);
    add(*work, QStringLiteral("Draft the summary"), report);
    const auto meeting = add(*work, QStringLiteral("Team meeting"));
    meeting->setIsReminderEnabled(true);
    meeting->setReminderTime(now.addSecs(3 * 3600));
    add(*work, QStringLiteral("Reply to Anna"))->setIsCompleted(true);
    return db;
}

QByteArray fileBytes(const std::shared_ptr<QuiloraData> &db)
{
    return plist::writeBinary(db->saveToDictionary());
}

TEST(ListWindowFixture, DatabaseWritesAndReadsBack)
{
    TodoPreferences prefs;
    const auto db = fixtureDatabase();
    QString path = qEnvironmentVariable("QUILORA_FIXTURE_DATABASE");
    // Removes its directory when the test ends, so the default file leaves nothing behind; a file
    // named by the variable stays for the program to open.
    QTemporaryDir temporary;
    if (path.isEmpty())
        path = temporary.filePath(QStringLiteral("QuiloraDatabase.qdb"));
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // A failed write gives -1 and an empty serialisation gives 0, so both stop the test here.
    ASSERT_GT(file.write(fileBytes(db)), 0);
    file.close();

    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const auto read = plist::read(file.readAll());
    ASSERT_TRUE(read);
    auto loaded = std::make_shared<QuiloraData>();
    loaded->loadFromDictionary(read->toMap());
    ASSERT_EQ(loaded->lists().size(), 2);
    EXPECT_EQ(loaded->lists()[0]->allTodos().size(), 11);
    EXPECT_EQ(loaded->lists()[1]->allTodos().size(), 5);
    EXPECT_EQ(loaded->lists()[1]->title(), QStringLiteral("Work"));
}

} // namespace
