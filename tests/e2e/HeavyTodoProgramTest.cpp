// Databases whose single todos are heavy: the program starts, shows the list, takes a request
// and ends on SIGTERM within generous deadlines, and the todos come back whole from its save.
// (How long each takes is measured by bench_listwindow, not here.)
#include "ProgramHarness.h"

#include "model/TodoPreferences.h"

#include <functional>

using namespace programtest;

namespace {

constexpr int kChainDepth = 100000;
// Generous: the sanitizer build on a loaded machine is many times slower than a user's start.
constexpr int kHeavyTimeoutMs = 240000;
const QString kLongWord = QString(1 << 20, QLatin1Char('w'));

// The preferences travel in the database.
QByteArray databaseWithOneList(const std::function<void(TodoListData &)> &fill, int maximumTodoLevel)
{
    TodoPreferences prefs;
    prefs.setMaximumTodoLevel(maximumTodoLevel);
    auto db = std::make_shared<QuiloraData>();
    const auto list = db->createNewTodoList();
    list->setTitle(QStringLiteral("Heavy"));
    fill(*list);
    db->setDefaultList(list);
    return plist::writeBinary(db->saveToDictionary());
}

struct HeavyCase {
    const char *name;
    // The preference that limits nesting (1 by default; -1: none, the tree kept as it is).
    int maximumTodoLevel;
    std::function<void(TodoListData &)> fill;
    // What the saved list lacks of what it must still hold; empty when nothing.
    std::function<QString(const TodoListData &)> missing;
};

void PrintTo(const HeavyCase &c, std::ostream *out)
{
    *out << c.name;
}

void chain(TodoListData &list)
{
    std::shared_ptr<TodoData> parent;
    for (int i = 0; i < kChainDepth; ++i) {
        parent = list.addNewSubtodo(parent, nullptr);
        parent->setTextAsString(QStringLiteral("level %1").arg(i));
    }
}

const HeavyCase kCases[] = {
    {"OneMebibyteWord", 1,
     [](TodoListData &list) {
         list.addNewSubtodo(nullptr, nullptr)->setTextAsString(kLongWord);
         list.addNewSubtodo(nullptr, list.rootTodos().last())->setTextAsString(QStringLiteral("after the word"));
     },
     [](const TodoListData &list) {
         // In their order, whatever the request added around them.
         QStringList texts;
         for (const auto &todo : list.rootTodos())
             if (todo->textAsString() != QStringLiteral("Added while heavy"))
                 texts.append(todo->textAsString());
         if (texts != QStringList{kLongWord, QStringLiteral("after the word")})
             return QStringLiteral("the word or the todo after it");
         return QString();
     }},
    // Nested one level deep by the default preference: every todo is still there, in order.
    {"ChainOfAHundredThousandSubTodos", 1, chain,
     [](const TodoListData &list) {
         qsizetype next = 0;
         for (const auto &todo : list.allTodos()) {
             if (todo->textAsString() == QStringLiteral("Added while heavy"))
                 continue;
             if (todo->textAsString() != QStringLiteral("level %1").arg(next))
                 return QStringLiteral("level %1 in pre-order: %2").arg(next).arg(todo->textAsString());
             ++next;
         }
         return next == kChainDepth ? QString() : QStringLiteral("levels from %1 on").arg(next);
     }},
    // Without a limit the chain stays a chain: rows 100,000 levels deep.
    {"ChainOfAHundredThousandSubTodosUnlimited", -1, chain,
     [](const TodoListData &list) {
         std::shared_ptr<TodoData> todo;
         for (const auto &root : list.rootTodos())
             if (root->textAsString() == QStringLiteral("level 0"))
                 todo = root;
         if (!todo)
             return QStringLiteral("the chain's top");
         // Down the chain: every level there, in order.
         for (int i = 1; i < kChainDepth; ++i) {
             const auto next = todo->subtodos();
             if (next.size() != 1)
                 return QStringLiteral("level %1 under %2 (%3 sub-todos)").arg(i).arg(todo->textAsString()).arg(next.size());
             todo = next.first();
             if (todo->textAsString() != QStringLiteral("level %1").arg(i))
                 return QStringLiteral("level %1: %2").arg(i).arg(todo->textAsString());
         }
         return todo->subtodos().isEmpty() ? QString() : QStringLiteral("nothing below the last level");
     }},
};

class HeavyTodoProgramTest : public X11ProgramTest, public ::testing::WithParamInterface<HeavyCase>
{
};

TEST_P(HeavyTodoProgramTest, StartsTakesARequestAndQuitsKeepingEverything)
{
    const HeavyCase &heavy = GetParam();
    writeDatabase(databaseWithOneList(heavy.fill, heavy.maximumTodoLevel));
    {
        const auto written = savedDatabase();
        ASSERT_TRUE(written && !written->lists().isEmpty());
        ASSERT_EQ(heavy.missing(*written->lists().first()), QString()) << "the database written for the test";
    }
    startProgram({}, kHeavyTimeoutMs);
    ASSERT_EQ(waitForWindows(QStringLiteral("^Heavy$"), 1, kHeavyTimeoutMs).size(), 1) << qPrintable(m_output);

    // The running program answers a second launch: its main thread is not stuck in a layout.
    EXPECT_EQ(launch({"--add-task", "Added while heavy"}), 0);

    EXPECT_EQ(terminateProgram(kHeavyTimeoutMs), 0) << qPrintable(m_output);
    const auto db = savedDatabase();
    ASSERT_TRUE(db);
    ASSERT_FALSE(db->lists().isEmpty());
    const auto list = db->lists().first();
    QStringList roots;
    for (const auto &todo : list->rootTodos())
        roots.append(todo->textAsString().left(20));
    const QString missing = heavy.missing(*list);
    EXPECT_TRUE(missing.isEmpty()) << "missing: " << qPrintable(missing) << "; " << db->lists().size()
                                   << " lists; roots: " << qPrintable(roots.join(u'|'))
                                   << "; todos: " << list->allTodos().size();
    bool added = false;
    for (const auto &todo : list->allTodos())
        added = added || todo->textAsString() == QStringLiteral("Added while heavy");
    EXPECT_TRUE(added);
}

INSTANTIATE_TEST_SUITE_P(Databases, HeavyTodoProgramTest, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<HeavyCase> &info) { return std::string(info.param.name); });

} // namespace
