// What the database file holds must not change when the way it is made changes: a generated
// database gives fixed bytes, in the binary and in the XML form, and reading a file and writing it
// again gives the same bytes. The digests were taken from the program before its saving moved off
// the main thread and the XML codec lost its document tree.

#include "GeneratedDatabase.h"
#include "RecordTestSupport.h"
#include "model/QuiloraData.h"
#include "model/TodoData.h"
#include "model/TodoDataController.h"
#include "model/TodoHelpers.h"
#include "model/TodoListData.h"
#include "model/TodoPreferences.h"
#include "platform/Plist.h"

#include <QCryptographicHash>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace recordtest;

namespace {

std::string sha256(const QByteArray &bytes)
{
    return QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex().toStdString();
}

QByteArray readBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

constexpr int kLists = 3;
constexpr int kShown = 2;

class DatabaseBytesTest : public ControllerFolderTest
{
protected:
    void SetUp() override
    {
        ControllerFolderTest::SetUp();
        generated::generate(*controller->database(), kLists, kShown);
    }
};

// The digests of the bytes of the generated database (3 lists of 1,000 todos with the default
// preferences).
const std::string kBinaryDigest = "023f9da71f4160c49da8c360a2ab6409233d442b12133936b631e892fa2b7ae9";
const std::string kXmlDigest = "6d937e58a847c223209b04b9b8d65367e6f4adb564082289195956d2a53d1977";

} // namespace

TEST_F(DatabaseBytesTest, GeneratedDatabaseGivesItsKnownBytes)
{
    const QByteArray bytes = plist::writeBinary(db().saveToDeferredDictionary());
    ASSERT_FALSE(bytes.isEmpty());
    EXPECT_EQ(sha256(bytes), kBinaryDigest);
    EXPECT_EQ(plist::writeBinary(db().saveToDictionary()), bytes) << "the whole dictionary at once";

    ASSERT_TRUE(controller->saveDatabase());
    EXPECT_EQ(sha256(readBytes(controller->databasePath())), kBinaryDigest) << "the saved file";
}

TEST_F(DatabaseBytesTest, ReadAndWrittenAgainGivesTheSameBytes)
{
    ASSERT_TRUE(controller->saveDatabase());
    const QByteArray first = readBytes(controller->databasePath());
    for (int round = 1; round <= 2; ++round) {
        SCOPED_TRACE(round);
        controller->loadDatabase();
        ASSERT_EQ(db().lists().size(), kLists);
        ASSERT_TRUE(controller->saveDatabase());
        EXPECT_EQ(readBytes(controller->databasePath()), first);
    }
}

TEST_F(DatabaseBytesTest, XmlFormGivesItsKnownBytesAndReadsBackUnchanged)
{
    const auto value = plist::read(plist::writeBinary(db().saveToDeferredDictionary()));
    ASSERT_TRUE(value);
    const QByteArray xml = plist::writeXml(*value);
    EXPECT_EQ(sha256(xml), kXmlDigest);
    const auto back = plist::readXml(xml);
    ASSERT_TRUE(back);
    EXPECT_EQ(plist::writeXml(*back), xml);
}

// The change digest and the undo records compare records by their bytes: a todo's record keeps them.
TEST_F(DatabaseBytesTest, TodoRecordsKeepTheirBytes)
{
    QByteArray records;
    for (const auto &list : db().lists())
        for (const auto &todo : list->allTodos())
            records += plist::writeBinary(todo->saveToDictionary());
    EXPECT_EQ(sha256(records), "73aed809649b7d61d611972a7cc8f9e124e0581d3890b34ef16c5d89d5bb6826");
    const auto todo = db().lists().at(1)->allTodos().at(421);
    EXPECT_EQ(propertyListDigest(todo->saveToDictionary()).toHex().toStdString(), "d3a3d228139a2d202c165e3d64dac3b4");
}

// After a load, the todos' stored fields are taken ahead of the first save, while the program is
// idle: the saves that follow keep the same bytes and still see every change.
TEST_F(DatabaseBytesTest, StoredFieldsTakenAfterALoadKeepTheBytesAndTheChanges)
{
    ASSERT_TRUE(controller->saveDatabase());
    const QByteArray first = readBytes(controller->databasePath());
    controller->loadDatabase();
    for (int slice = 0; slice < 50; ++slice)
        time.clock.advance(slice == 0 ? 1000 : 0);
    ASSERT_TRUE(controller->saveDatabase());
    EXPECT_EQ(readBytes(controller->databasePath()), first);

    const auto todo = db().lists().at(2)->allTodos().at(500);
    const QString guid = todo->guid();
    todo->setTextAsString(QStringLiteral("changed after the fields were taken"));
    ASSERT_TRUE(controller->saveDatabase());
    EXPECT_NE(readBytes(controller->databasePath()), first);
    controller->loadDatabase();
    const auto again = db().todoWithGuid(guid);
    ASSERT_TRUE(again);
    EXPECT_EQ(again->textAsString(), QStringLiteral("changed after the fields were taken"));
}
