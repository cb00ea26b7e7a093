// The private drag type of todos: what a row writes and what a window reads back.
#include "listwindow/TodoDragData.h"
#include "model/TodoData.h"
#include "platform/Plist.h"
#include "platform/Rtf.h"

#include <QMimeData>
#include <gtest/gtest.h>
#include <memory>

namespace {

TEST(TodoDragDataTest, TodosTravelAsGuidsWithTheirTextForOtherPrograms)
{
    TodoData::List todos;
    for (const char *guid : {"A-1", "B-2", "C-3"}) {
        auto todo = std::make_shared<TodoData>();
        todo->setGuid(QString::fromLatin1(guid));
        todos.append(todo);
    }
    const RichText text(QStringLiteral("Buy milk\nCall Anna"));
    const std::unique_ptr<QMimeData> data(TodoDragData::mimeDataForTodos(todos, text));
    EXPECT_EQ(TodoDragData::todoGuids(data.get()), (QStringList{"A-1", "B-2", "C-3"}));
    EXPECT_EQ(data->text(), text.text());
    const auto rtfText = rtf::read(data->data(QStringLiteral("text/rtf")));
    ASSERT_TRUE(rtfText);
    EXPECT_EQ(rtfText->text(), text.text());
}

// Holds raw bytes for the private type, so that reading can be tested apart from writing. No value
// in guids means that no list could be read, which differs from an empty list.
struct DamagedCase {
    const char *name;
    QByteArray bytes;
    std::optional<QStringList> guids;
};

class TodoDragDataDamageTest : public ::testing::TestWithParam<DamagedCase>
{
};

TEST_P(TodoDragDataDamageTest, ReadsWhatItCanAndNothingElse)
{
    QMimeData data;
    data.setData(TodoDragData::TodoItemsType, GetParam().bytes);
    EXPECT_EQ(TodoDragData::todoGuids(&data), GetParam().guids);
}

// Damage to the outer structure loses everything, while a wrong entry inside the array costs just
// that entry: "A", 5, "B" reads as "A", "B".
INSTANTIATE_TEST_SUITE_P(
    Contents, TodoDragDataDamageTest,
    ::testing::Values(
        DamagedCase{"NotAPropertyList", "garbage", std::nullopt},
        DamagedCase{"Empty", QByteArray(), std::nullopt},
        DamagedCase{"NotADictionary", plist::writeBinary(QVariantList{QStringLiteral("A")}), std::nullopt},
        DamagedCase{"TodosNotAnArray", plist::writeBinary(QVariantMap{{QStringLiteral("todos"), QStringLiteral("A")}}), std::nullopt},
        DamagedCase{"OtherEntriesSkipped",
                    plist::writeBinary(QVariantMap{{QStringLiteral("todos"), QVariantList{QStringLiteral("A"), qint64(5), QStringLiteral("B")}}}),
                    QStringList{"A", "B"}}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(TodoDragDataTest, NothingWithoutThePrivateType)
{
    QMimeData data;
    data.setText(QStringLiteral("plain"));
    EXPECT_FALSE(TodoDragData::todoGuids(&data));
    // Null data is a valid argument and gives no value, like data without the private type.
    EXPECT_FALSE(TodoDragData::todoGuids(nullptr));
}

} // namespace
