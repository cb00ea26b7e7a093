// Undo and redo always restore: random sequences of user commands on small generated databases;
// after each undo the database is the one of before that step, after each redo the one of after
// it, and the database is consistent all along. A failure prints the seed and the shortest
// sequence that still fails.
//
// `make test` runs a fixed set of seeds. QUILORA_UNDO_FUZZ_SECONDS=n runs fresh seeds for n
// seconds instead (`make fuzz-undo`), QUILORA_UNDO_SEED=s only the sequence of seed s.

#include "SeededRuns.h"
#include "UndoPropertySupport.h"
#include "app/ListCommands.h"

#include <cstdio>

using namespace undoproperty;

namespace {

constexpr quint64 kFixedSeeds = 60;

std::string failureReport(quint64 seed, const QList<Step> &steps, const Outcome &outcome)
{
    QString text = QStringLiteral("seed %1: %2 at step %3\n%4\nshortest failing sequence (%5 steps): %6\n")
                       .arg(seed)
                       .arg(outcome.failure->phase)
                       .arg(outcome.failure->step)
                       .arg(outcome.failure->message)
                       .arg(steps.size())
                       .arg(sequenceAsCode(steps));
    for (const QString &line : outcome.log)
        text += QStringLiteral("  ") + line + QLatin1Char('\n');
    return text.toStdString();
}

// Runs the sequence of the seed; on failure shrinks it and reports. Returns the commands run.
qsizetype checkSeed(quint64 seed)
{
    return seededruns::checkSequence(
               sequenceForSeed(seed), [seed](const QList<Step> &steps, bool explain) { return runSequence(seed, steps, explain); },
               400, [seed](const QList<Step> &steps, const Outcome &outcome) { return failureReport(seed, steps, outcome); })
        .commands;
}

TEST(UndoProperty, RandomCommandSequencesUndoAndRedoExactly)
{
    const seededruns::Totals totals = seededruns::runSeeds("QUILORA_UNDO_SEED", "QUILORA_UNDO_FUZZ_SECONDS", kFixedSeeds, checkSeed);
    if (totals.timed)
        std::printf("undo property: %lld sequences, %lld commands in %lld s\n", static_cast<long long>(totals.sequences),
                    static_cast<long long>(totals.work), static_cast<long long>(totals.seconds));
}

// ---- The checks themselves catch what they are for.

TEST(UndoProperty, ConsistencyCheckNamesBrokenLinks)
{
    World world;
    world.generate(7);
    ASSERT_TRUE(world.consistencyProblems().isEmpty()) << world.consistencyProblems().join(QLatin1Char('\n')).toStdString();

    const auto list = world.db()->lists().first();
    const auto todo = list->allTodos().first();
    todo->setParentGuid(QStringLiteral("00000000-0000-4000-8000-000000000001"));
    EXPECT_TRUE(world.consistencyProblems().join(QLatin1Char('\n')).contains(QLatin1String("orphan")));
    todo->setParentGuid(QString());

    const auto stray = world.db()->createNewTodo(); // registered, in no list
    EXPECT_TRUE(world.consistencyProblems().join(QLatin1Char('\n')).contains(QLatin1String("in no list")));
    world.db()->deleteTodo(*stray);
    EXPECT_TRUE(world.consistencyProblems().isEmpty());
}

TEST(UndoProperty, ChangesThatUndoCannotGiveBackFail)
{
    // Renaming a list records no undo step; a command that records a step but gives back less
    // than it changed leaves the database different after undo.
    const QList<Command> table{
        {"Rename",
         [](World &w, Random &) {
             w.controller().userRenameList(w.windows().first(), QStringLiteral("Renamed"));
             return QStringLiteral("renamed");
         }},
        {"HalfUndoable",
         [](World &w, Random &) {
             const auto list = w.db()->lists().first();
             w.controller().listCommands().switchFloatingForList(w.windowOfList(*list));
             list->setTitle(list->title() + QStringLiteral(" changed"));
             return QStringLiteral("floating and renamed");
         }},
    };
    {
        World world;
        const Outcome outcome = world.run(3, {{QStringLiteral("Rename"), 1}}, table);
        ASSERT_TRUE(outcome.failure);
        EXPECT_EQ(outcome.failure->phase, QStringLiteral("command"));
        EXPECT_TRUE(outcome.failure->message.contains(QLatin1String("without an undo step")));
    }
    {
        World world;
        const Outcome outcome = world.run(3, {{QStringLiteral("HalfUndoable"), 1}}, table, true);
        ASSERT_TRUE(outcome.failure);
        EXPECT_EQ(outcome.failure->phase, QStringLiteral("undo"));
        EXPECT_TRUE(outcome.failure->message.contains(QLatin1String("title"))) << outcome.failure->message.toStdString();
    }
}

TEST(UndoProperty, SameSeedSameSequence)
{
    const QList<Step> a = sequenceForSeed(42);
    const QList<Step> b = sequenceForSeed(42);
    ASSERT_EQ(a.size(), b.size());
    for (qsizetype i = 0; i < a.size(); ++i) {
        EXPECT_EQ(a[i].command, b[i].command);
        EXPECT_EQ(a[i].seed, b[i].seed);
    }
    EXPECT_GE(a.size(), 1);
    EXPECT_LE(a.size(), 40);
}

// ---- Every fault the property found, with its shrunk sequence.

struct Regression {
    const char *name;
    quint64 databaseSeed;
    QList<Step> steps;
};

class UndoRegression : public ::testing::TestWithParam<Regression>
{
};

TEST_P(UndoRegression, UndoAndRedoRestore)
{
    const Regression &c = GetParam();
    const Outcome outcome = runSequence(c.databaseSeed, c.steps, true);
    EXPECT_FALSE(outcome.failure) << failureReport(c.databaseSeed, c.steps, outcome);
}

const Regression kRegressions[] = {
    // Undoing a move that kept the pre-order (an indent) after the list was re-created by undo:
    // the todo's parent came back but the tree was not rebuilt.
    {"IndentUndoneInAListWhoseDeletionWasUndone", 1,
     {{"DeleteList", 4158894101530450147ull}, {"Indent", 17047359288402314732ull}, {"DeleteList", 2624825449801711380ull}}},
    // An undone list deletion left another list the default one.
    {"ListDeletionUndoneMakesItTheDefaultAgain", 6, {{"DeleteList", 7962004714004906291ull}}},
    {"ListDeletionUndoneMakesItTheDefaultAgainToo", 28, {{"DeleteList", 2825737699879668716ull}}},
    // An undone list deletion sorted the list again when its window was made.
    {"ListDeletionUndoneKeepsItsOrder", 1797504055251028ull,
     {{"Paste", 16325311495803134444ull}, {"DeleteList", 3081180341782117795ull}}},
    {"ListDeletionUndoneKeepsACopiedTodoInPlace", 1797504055251031ull,
     {{"DropOnAnotherList", 7757714906328112280ull}, {"DeleteList", 10704217738782851194ull}}},
    // A hand-over or paste into a closed list opened it; undo left it open.
    {"HandOverToAClosedDefaultList", 22, {{"HandOver", 8851038920868168124ull}}},
    {"HandOverAfterTheDefaultListWasHidden", 9, {{"HideList", 9854486736288086727ull}, {"HandOver", 13333104734261756046ull}}},
    {"PasteIntoAClosedList", 27, {{"CloseList", 15800643968264381666ull}, {"Paste", 14200935965657738334ull}}},
    // An occurrence moved to another list kept its link to the repeating todo that undo of a
    // list deletion had replaced by a new one.
    {"OccurrenceInAnotherListAfterItsListCameBack", 1797510180094160ull,
     {{"DropOnAnotherList", 10681276402439904605ull}, {"DeleteList", 8492932431812462463ull}}},
    // A hand-over with no list made one that undo left behind.
    {"HandOverWithoutAnyListMakesOneThatUndoRemoves", 1797504177904213ull,
     {{"DeleteList", 15099654244710132766ull}, {"DeleteList", 10597535135326668486ull}, {"HandOver", 10461732895037837254ull}}},
};

INSTANTIATE_TEST_SUITE_P(Found, UndoRegression, ::testing::ValuesIn(kRegressions),
                         [](const auto &info) { return std::string(info.param.name); });

} // namespace
