// GUIDs of every form another writer may use (lower case, mixed case, braces, not UUIDs at all)
// are held compactly or as their text: either way a file keeps its bytes, and parents, repeating
// parents and the registry find their todos by them.

#include "RecordTestSupport.h"

#include "model/QuiloraData.h"
#include "model/TodoData.h"
#include "model/TodoListData.h"
#include "platform/Plist.h"

#include <QFile>
#include <gtest/gtest.h>

using namespace recordtest;

namespace {

QByteArray readBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

struct GuidForm
{
    const char *name;
    QString guid;
};

// Each form is a todo's GUID; the todo after it is its sub-todo, and repeats it.
const GuidForm forms[] = {
    {"Upper", QStringLiteral("8A3F1C2D-1234-ABCD-9876-0123456789AB")},
    {"Lower", QStringLiteral("8a3f1c2d-1234-abcd-9876-0123456789ab")},
    {"Mixed", QStringLiteral("8a3f1c2d-1234-ABCD-9876-0123456789ab")},
    {"Braces", QStringLiteral("{8A3F1C2D-1234-ABCD-9876-0123456789AB}")},
    {"ShortId", QStringLiteral("t1")},
    {"NotAscii", QStringLiteral("t\u00e9che-\u4e00")},
};

class TodoGuidFormsTest : public ControllerFolderTest
{
protected:
    void SetUp() override
    {
        ControllerFolderTest::SetUp();
        const auto list = db().createTodoList(QStringLiteral("list-of-another-writer"));
        TodoData::List todos;
        for (const GuidForm &form : forms) {
            const auto parent = db().createTodo(form.guid);
            parent->setTextAsString(QString::fromLatin1(form.name));
            const auto sub = db().createTodo(form.guid + QStringLiteral("-sub"));
            sub->setParentGuid(form.guid);
            sub->setRepeatingParentGuid(form.guid);
            todos << parent << sub;
        }
        for (const auto &todo : todos)
            todo->setList(list);
        list->setupChildTodos(todos);
    }
};

TEST_F(TodoGuidFormsTest, AFileKeepsItsBytesAndItsLinks)
{
    // Read once first: a list's frame as made here is not one reading gives.
    ASSERT_TRUE(controller->saveDatabase());
    controller->loadDatabase();
    ASSERT_TRUE(controller->saveDatabase());
    const QByteArray first = readBytes(controller->databasePath());
    for (int round = 1; round <= 2; ++round) {
        SCOPED_TRACE(round);
        controller->loadDatabase();
        ASSERT_EQ(db().lists().size(), 1);
        const auto list = db().lists().first();
        EXPECT_EQ(list->guid(), QStringLiteral("list-of-another-writer"));
        for (const GuidForm &form : forms) {
            SCOPED_TRACE(form.name);
            const auto todo = db().todoWithGuid(form.guid);
            ASSERT_TRUE(todo);
            EXPECT_EQ(todo->guid(), form.guid);
            EXPECT_EQ(todo->textAsString(), QString::fromLatin1(form.name));
            const auto sub = db().todoWithGuid(form.guid + QStringLiteral("-sub"));
            ASSERT_TRUE(sub);
            EXPECT_EQ(sub->parent(), todo);
            EXPECT_EQ(sub->parentGuid(), form.guid);
            EXPECT_EQ(sub->repeatingParent(), todo);
            EXPECT_EQ(sub->repeatingParentGuid(), form.guid);
            const QVariantMap record = sub->saveToDictionary();
            EXPECT_EQ(record.value(QStringLiteral("parentGuid")).toString(), form.guid);
            EXPECT_EQ(record.value(QStringLiteral("listGuid")).toString(), list->guid());
            EXPECT_EQ(record.value(QStringLiteral("guid")).toString(), sub->guid());
        }
        ASSERT_TRUE(controller->saveDatabase());
        EXPECT_EQ(readBytes(controller->databasePath()), first);
    }
}

// A GUID differing from a todo's only in case is another GUID: it finds no todo, and a sub-todo
// naming it as its parent is moved to the top level (as any unknown parent).
TEST_F(TodoGuidFormsTest, ACaseOtherThanTheTodosFindsNoTodo)
{
    EXPECT_FALSE(db().todoWithGuid(QStringLiteral("8a3f1c2d-1234-abcd-9876-0123456789AB")));
    EXPECT_FALSE(db().todoWithGuid(QStringLiteral("8A3F1C2D-1234-ABCD-9876-0123456789aB")));
    EXPECT_NE(db().todoWithGuid(forms[0].guid), db().todoWithGuid(forms[1].guid));

    const auto list = db().lists().first();
    const auto stray = db().createTodo(QStringLiteral("stray"));
    stray->setList(list);
    TodoData::List todos = list->allTodos();
    todos << stray;
    list->setupChildTodos(todos);
    // As a file would name it: the case of the GUID of a todo, but another.
    stray->setParentGuid(QStringLiteral("8a3f1c2d-1234-abcd-9876-0123456789AB"));
    ASSERT_TRUE(controller->saveDatabase());
    controller->loadDatabase();
    const auto loaded = db().todoWithGuid(QStringLiteral("stray"));
    ASSERT_TRUE(loaded);
    EXPECT_FALSE(loaded->parent());
    EXPECT_EQ(loaded->parentGuid(), QString());
}

} // namespace
