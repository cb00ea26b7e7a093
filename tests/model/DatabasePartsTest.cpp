#include "RecordTestSupport.h"
#include "model/TodoDataController.h"
#include "model/TodoPreferences.h"
#include "platform/Alert.h"
#include "platform/Plist.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace recordtest;

namespace {

// Lists with nested todos of their own, made in a database.
void addList(QuiloraData &db, const QString &title, int todos)
{
    auto list = db.createNewTodoList();
    list->setTitle(title);
    std::shared_ptr<TodoData> parent;
    for (int i = 0; i < todos; ++i) {
        auto todo = db.createNewTodo();
        todo->setTextAsString(QStringLiteral("%1 todo %2").arg(title).arg(i));
        todo->setList(list);
        if (parent && i % 2 == 1) {
            todo->setParent(parent);
            todo->setParentGuid(parent->guid());
            parent->mutableSubtodos().append(todo);
        } else {
            list->mutableRootTodos().append(todo);
            parent = todo;
        }
    }
}

QByteArray wholeBytes(const QuiloraData &db)
{
    return plist::writeBinary(db.saveToDictionary());
}

class DatabasePartsTest : public ::testing::Test
{
public:
    ScopedTimeZone zone{"UTC"};
    ScopedManualClock time;
    std::shared_ptr<QuiloraData> db = std::make_shared<QuiloraData>();

    void SetUp() override
    {
        addList(*db, QStringLiteral("Home"), 5);
        addList(*db, QStringLiteral("Work"), 12);
        addList(*db, QStringLiteral("Empty"), 0);
    }
};

TEST_F(DatabasePartsTest, WritingListByListGivesTheBytesOfTheWholeDictionary)
{
    const QByteArray bytes = plist::writeBinary(db->saveToDeferredDictionary());
    ASSERT_FALSE(bytes.isEmpty());
    EXPECT_EQ(bytes, wholeBytes(*db));
}

TEST_F(DatabasePartsTest, ReadingListByListLoadsWhatAWholeReadLoads)
{
    const QByteArray bytes = wholeBytes(*db);

    auto byParts = std::make_shared<QuiloraData>();
    plist::DeferredReader reader;
    ASSERT_TRUE(reader.open(bytes));
    EXPECT_TRUE(byParts->loadFromDeferredReader(reader));

    auto whole = std::make_shared<QuiloraData>();
    whole->loadFromDictionary(plist::read(bytes)->toMap());

    ASSERT_EQ(byParts->lists().size(), 3);
    EXPECT_EQ(wholeBytes(*byParts), wholeBytes(*whole));
}

TEST_F(DatabasePartsTest, ADamagedValueCostsOnlyItself)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    TodoPreferences::setUserDefaultsFilePath(dir.filePath(QStringLiteral("defaults.plist")));
    QStringList alerts;
    alert::setPresenter([&alerts](const alert::Request &request) {
        alerts << request.message;
        return alert::Response{alert::FirstButton, false};
    });

    TodoDataController controller;
    controller.setDataFolder(dir.path());
    // The title of the second list turned into a string a reader must refuse, deep inside an
    // otherwise readable file.
    QByteArray bytes = wholeBytes(*db);
    const qsizetype title = bytes.indexOf(QByteArray("\x54Work"));
    ASSERT_GT(title, 0);
    bytes[title + 1] = char(0xD7);
    ASSERT_FALSE(plist::read(bytes));
    plist::DeferredReader reader;
    ASSERT_TRUE(reader.open(bytes));
    {
        QFile file(controller.databasePath());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_EQ(file.write(bytes), bytes.size());
    }

    LogCapture log;
    controller.loadDatabase();
    // Only the title is lost: every list is there, and the file waits to be kept aside.
    EXPECT_EQ(controller.database()->lists().size(), db->lists().size());
    EXPECT_TRUE(controller.hasUnreadableDatabaseFile());
    EXPECT_TRUE(alerts.isEmpty());
    EXPECT_EQ(log.count(QStringLiteral("Fatal error : cannot read database contents.")), 0);
    EXPECT_EQ(log.count(QStringLiteral("Warning! The database file %1 is damaged; 1 damaged values were left out")
                            .arg(controller.databasePath())),
              1);
    QFile file(controller.databasePath());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), bytes);

    alert::setPresenter({});
    TodoPreferences::setUserDefaultsFilePath(QString());
}

} // namespace
