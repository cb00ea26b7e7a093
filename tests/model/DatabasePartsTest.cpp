#include "RecordTestSupport.h"
#include "model/TodoDataController.h"
#include "model/TodoNumberedKeys.h"
#include "model/TodoPreferences.h"
#include "platform/Alert.h"
#include "platform/Plist.h"

#include <QFile>
#include <QHash>
#include <QTemporaryDir>
#include <functional>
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

// What a database holds, with every GUID of its lists and todos written as their place among
// them: a todo given a new GUID on loading (its own was taken) gets a random one.
QVariant describe(const QuiloraData &db)
{
    QHash<QString, QString> places;
    for (const auto &list : db.lists()) {
        places.insert(list->guid(), QStringLiteral("#%1").arg(places.size()));
        for (const auto &todo : list->allTodos())
            places.insert(todo->guid(), QStringLiteral("#%1").arg(places.size()));
    }
    const std::function<QVariant(const QVariant &)> placed = [&](const QVariant &value) -> QVariant {
        if (value.typeId() == QMetaType::QString)
            return places.value(value.toString(), value.toString());
        if (value.typeId() == QMetaType::QVariantList) {
            QVariantList list;
            for (const QVariant &element : value.toList())
                list.append(placed(element));
            return list;
        }
        if (value.typeId() == QMetaType::QVariantMap) {
            QVariantMap map = value.toMap();
            for (auto it = map.begin(); it != map.end(); ++it)
                *it = placed(*it);
            return map;
        }
        return value;
    };
    QVariantList lists;
    for (const auto &list : db.lists()) {
        QVariantList todos;
        for (const auto &todo : list->allTodos())
            todos.append(QVariantList{qint64(todo->todoLevel()), todo->saveToDictionary()});
        lists.append(QVariantList{list->saveTodictionaryWithoutTodos(), todos});
    }
    const auto defaultList = db.defaultList();
    return placed(QVariantList{lists, defaultList ? defaultList->guid() : QString()});
}

// The lists read whole, one at a time, as the database load read them before it read the todos'
// records straight into the todos.
void loadListsReadWhole(QuiloraData &db, plist::DeferredReader &reader)
{
    QVariantMap root = reader.entries();
    const int count = root.value(QStringLiteral("window_count")).toInt();
    for (const auto &[number, key] : numberedEntryKeys(root, QStringLiteral("window_"), count)) {
        if (const auto list = reader.dictionaryAt(key))
            root.insert(key, *list);
        else
            root.remove(key);
    }
    db.loadFromDictionary(root);
}

// Every single corrupted byte: the database load gives the lists, todos and damage that reading
// each list whole gives. (Each byte changed one way, the ways taken in turn, to keep it short.)
TEST_F(DatabasePartsTest, EveryCorruptedByteLoadsWhatTheListsReadWholeLoad)
{
    const QByteArray bytes = wholeBytes(*db);
    LogCapture log;
    const char flips[] = {'\x01', '\x80', '\xFF', '\x04'};
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        {
            QByteArray damaged = bytes;
            damaged[i] = char(damaged[i] ^ flips[i % qsizetype(std::size(flips))]);
            plist::DeferredReader whole;
            plist::DeferredReader byRecords;
            whole.setTolerant(true);
            byRecords.setTolerant(true);
            const bool opened = whole.open(damaged);
            ASSERT_EQ(byRecords.open(damaged), opened) << "offset " << i;
            if (!opened)
                continue;
            auto expected = std::make_shared<QuiloraData>();
            loadListsReadWhole(*expected, whole);
            auto loaded = std::make_shared<QuiloraData>();
            EXPECT_EQ(loaded->loadFromDeferredReader(byRecords), !whole.failed()) << "offset " << i;
            const QVariant read = describe(*loaded);
            const QVariant readWhole = describe(*expected);
            ASSERT_EQ(plist::writeBinary(read), plist::writeBinary(readWhole))
                << "offset " << i << "\n" << plist::writeXml(read).toStdString() << "\n" << plist::writeXml(readWhole).toStdString();
            ASSERT_EQ(byRecords.damageCount(), whole.damageCount()) << "offset " << i;
            ASSERT_EQ(byRecords.failed(), whole.failed()) << "offset " << i;
        }
    }
}

TEST_F(DatabasePartsTest, ADamagedValueCostsOnlyItself)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    TodoPreferences::setSettingsFilePath(dir.filePath(QStringLiteral("defaults.plist")));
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
    // The person is told what was left out and where the original goes.
    ASSERT_EQ(alerts, QStringList{QStringLiteral("Some of your to-dos could not be read")});
    EXPECT_EQ(log.count(QStringLiteral("Fatal error : cannot read database contents.")), 0);
    EXPECT_EQ(log.count(QStringLiteral("Warning! The database file %1 is damaged; 1 damaged values were left out")
                            .arg(controller.databasePath())),
              1);
    QFile file(controller.databasePath());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), bytes);

    alert::setPresenter({});
    TodoPreferences::setSettingsFilePath(QString());
}

} // namespace
