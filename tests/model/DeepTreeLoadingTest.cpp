// A damaged or hand-made file can hold a depth limit far out of range and a chain of sub-todos
// as deep as it has todos. The limit reads as something the program can work with, and a deep
// chain loads whole, with every todo's depth found in one walk of the tree.

#include "RecordTestSupport.h"
#include "model/QuiloraData.h"
#include "model/TodoData.h"
#include "model/TodoDataController.h"
#include "model/TodoListData.h"
#include "model/TodoPreferences.h"
#include "TreeLinks.h"

#include <QElapsedTimer>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <cmath>
#include <limits>

using namespace recordtest;

namespace {

TEST(StoredTodoLevelLimitTest, ReadsIntoARangeThatKeepsTheTree)
{
    // Out of range means no limit (-1): a damaged value must never flatten a tree it was not
    // asked to, and flattening is what a small or wrapped-around number would do.
    struct Case {
        const char *name;
        QVariant stored; // invalid: no entry
        int expected;
    };
    const Case cases[] = {
        {"missing", QVariant(), 1},
        {"top level only", QVariant(qint64(0)), 0},
        {"two levels", QVariant(qint64(2)), 2},
        {"deepest limit read", QVariant(qint64(TodoPreferences::kDeepestTodoLevelLimit)),
         TodoPreferences::kDeepestTodoLevelLimit},
        {"one past the deepest", QVariant(qint64(TodoPreferences::kDeepestTodoLevelLimit + 1)), -1},
        {"no limit", QVariant(qint64(-1)), -1},
        {"other negative", QVariant(qint64(-7)), -1},
        {"largest 32-bit", QVariant(qint64(std::numeric_limits<qint32>::max())), -1},
        {"smallest 32-bit", QVariant(qint64(std::numeric_limits<qint32>::min())), -1},
        {"2^40 (low bits zero)", QVariant(qint64(1) << 40), -1},
        {"2^32 + 2 (low bits two)", QVariant((qint64(1) << 32) + 2), -1},
        {"largest 64-bit", QVariant(std::numeric_limits<qint64>::max()), -1},
        {"real two", QVariant(2.0), 2},
        {"huge real", QVariant(1e300), -1},
        {"negative huge real", QVariant(-1e300), -1},
        {"not a number", QVariant(std::nan("")), 0},
        {"infinity", QVariant(std::numeric_limits<double>::infinity()), -1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TodoPreferences prefs;
        QVariantMap stored;
        if (c.stored.isValid())
            stored.insert(QStringLiteral("maximumTodoLevel"), c.stored);
        prefs.loadFromDictionary(stored);
        EXPECT_EQ(prefs.maximumTodoLevel(), c.expected);
    }
}

class DeepTreeLoadingTest : public ControllerFolderTest
{
protected:
    static constexpr int kDepth = 100000;

    TodoPreferences &prefs() { return *TodoPreferences::prefs(); } // the controller's

    // One list holding a single chain: todo i is the only sub-todo of todo i - 1.
    void writeChain(int storedLimit)
    {
        auto list = db().createNewTodoList();
        list->setTitle(QStringLiteral("Chain"));
        std::shared_ptr<TodoData> parent;
        for (int i = 0; i < kDepth; ++i) {
            auto todo = db().createTodo(QStringLiteral("C-%1").arg(i));
            todo->setTextAsString(QString::number(i));
            treelinks::append(todo, list, parent);
            parent = todo;
        }
        prefs().setMaximumTodoLevel(storedLimit);
        ASSERT_TRUE(controller->saveDatabase());
        controller->clearDatabase();
        prefs().setMaximumTodoLevel(1);
    }

    // Loads the file and prepares its lists as the program does before showing them; returns
    // the milliseconds it took, for the record.
    qint64 loadAsAtStart()
    {
        QElapsedTimer timer;
        timer.start();
        controller->loadDatabase();
        for (const auto &list : db().lists()) {
            db().limitParentsInListIfNeeded(*list);
            db().autoSortTodosInList(*list);
            for (const auto &todo : list->visibleTodos())
                todo->todoLevel();
        }
        return timer.elapsed();
    }
};

TEST_F(DeepTreeLoadingTest, AChainAsDeepAsItHasTodosLoadsWhole)
{
    writeChain(-1);
    const qint64 ms = loadAsAtStart();
    RecordProperty("loadMilliseconds", std::to_string(ms));
    EXPECT_EQ(prefs().maximumTodoLevel(), -1);

    ASSERT_EQ(db().lists().size(), 1);
    const auto list = db().lists().first();
    const auto all = list->allTodos();
    ASSERT_EQ(all.size(), kDepth);
    EXPECT_EQ(list->rootTodos().size(), 1);
    EXPECT_EQ(list->visibleTodos().size(), kDepth);
    for (int i = 0; i < kDepth; i += kDepth / 10) {
        EXPECT_EQ(all[i]->textAsString(), QString::number(i));
        EXPECT_EQ(all[i]->todoLevel(), i);
    }
    EXPECT_EQ(all.last()->todoLevel(), kDepth - 1);
    EXPECT_EQ(list->rootTodos().first()->maxSubtodoLevel(), kDepth - 1);
}

TEST_F(DeepTreeLoadingTest, AChainUnderTheDefaultLimitIsFlattenedWithoutLosingATodo)
{
    writeChain(1);
    const qint64 ms = loadAsAtStart();
    RecordProperty("loadMilliseconds", std::to_string(ms));
    EXPECT_EQ(prefs().maximumTodoLevel(), 1);

    ASSERT_EQ(db().lists().size(), 1);
    const auto list = db().lists().first();
    ASSERT_EQ(list->rootTodos().size(), 1);
    const auto root = list->rootTodos().first();
    EXPECT_EQ(root->subtodos().size(), kDepth - 1);
    EXPECT_EQ(root->maxSubtodoLevel(), 1);
    QSet<QString> texts;
    for (const auto &todo : list->allTodos())
        texts.insert(todo->textAsString());
    EXPECT_EQ(texts.size(), kDepth);
}

} // namespace
