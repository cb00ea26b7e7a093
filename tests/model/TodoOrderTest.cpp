#include "model/QuiloraData.h"
#include "model/QuiloraPatch.h"
#include "model/TodoListData.h"
#include "model/TodoOrder.h"
#include "platform/Plist.h"

#include <QHash>
#include <QSet>
#include <QUuid>
#include <gtest/gtest.h>

namespace {

QStringList guids(int count)
{
    QStringList result;
    for (int i = 0; i < count; ++i)
        result.append(QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper());
    return result;
}

// How many pieces of b are the very pieces of a (shared, not copied).
qsizetype sharedPieces(const TodoOrder &a, const TodoOrder &b)
{
    QSet<const TodoOrder::Piece *> ofA;
    for (const auto &piece : a.pieces())
        ofA.insert(piece.data());
    qsizetype shared = 0;
    for (const auto &piece : b.pieces())
        shared += ofA.contains(piece.data()) ? 1 : 0;
    return shared;
}

// How many pieces of b read as pieces of a, each checked to be a's very piece (a piece alike is
// shared, never copied).
qsizetype alikePiecesShared(const TodoOrder &a, const TodoOrder &b)
{
    const auto textsOf = [](const TodoOrder::PiecePtr &piece) {
        QStringList texts;
        for (const Guid &guid : piece->guids)
            texts.append(guid.toString());
        return texts;
    };
    QHash<QStringList, const TodoOrder::Piece *> ofA;
    for (const auto &piece : a.pieces())
        ofA.insert(textsOf(piece), piece.data());
    qsizetype alike = 0;
    for (const auto &piece : b.pieces()) {
        if (const auto *same = ofA.value(textsOf(piece))) {
            ++alike;
            EXPECT_EQ(piece.data(), same) << "a piece alike is shared";
        }
    }
    return alike;
}

struct OrderCase {
    const char *name;
    QStringList guids;
};

class TodoOrderRoundTrip : public ::testing::TestWithParam<OrderCase>
{
};

TEST_P(TodoOrderRoundTrip, GivesBackEveryGuidInOrder)
{
    const QStringList &given = GetParam().guids;
    TodoOrder::Pieces pieces;
    const TodoOrder order = TodoOrder::fromGuids(given, &pieces);
    EXPECT_EQ(order.guids(), given);
    EXPECT_EQ(order.size(), given.size());
    for (const auto &piece : order.pieces()) {
        EXPECT_FALSE(piece->guids.isEmpty());
        EXPECT_LE(piece->guids.size(), TodoOrder::kMaximumPieceSize);
    }
    EXPECT_EQ(TodoOrder::fromGuids(given).guids(), given) << "without pieces to share";
}

INSTANTIATE_TEST_SUITE_P(
    Orders, TodoOrderRoundTrip,
    ::testing::Values(OrderCase{"Empty", {}}, OrderCase{"One", guids(1)}, OrderCase{"AThousand", guids(1000)},
                      // Texts of other writers are kept as they were, lower case and braces too.
                      OrderCase{"OtherTexts",
                                {QStringLiteral("abc"), QStringLiteral("{6F9619FF-8B86-D011-B42D-00C04FC964FF}"),
                                 QStringLiteral("6f9619ff-8b86-d011-b42d-00c04fc964ff"), QString(), QStringLiteral("abc")}}),
    [](const auto &info) { return std::string(info.param.name); });

struct ChangeCase {
    const char *name;
    std::function<void(QStringList &)> change;
};

class TodoOrderSharing : public ::testing::TestWithParam<ChangeCase>
{
};

// A small change to a large list makes new only a piece or two of the next order kept.
TEST_P(TodoOrderSharing, ASmallChangeKeepsAlmostEveryPiece)
{
    QStringList order = guids(2000);
    TodoOrder::Pieces pieces;
    const TodoOrder before = TodoOrder::fromGuids(order, &pieces);
    GetParam().change(order);
    const TodoOrder after = TodoOrder::fromGuids(order, &pieces);
    EXPECT_EQ(after.guids(), order);
    EXPECT_GT(before.pieces().size(), 20);
    // An edit remakes the pieces around it (two on each side when it removes or adds a piece's
    // end, more when a piece cut at its greatest size moves the next cut): a handful at most.
    EXPECT_EQ(sharedPieces(before, after), alikePiecesShared(before, after));
    EXPECT_GE(sharedPieces(before, after), after.pieces().size() - 8);
}

INSTANTIATE_TEST_SUITE_P(
    Changes, TodoOrderSharing,
    ::testing::Values(ChangeCase{"AddedAtTheTop", [](QStringList &o) { o.prepend(guids(1).first()); }},
                      ChangeCase{"AddedInTheMiddle", [](QStringList &o) { o.insert(1000, guids(1).first()); }},
                      ChangeCase{"DeletedInTheMiddle", [](QStringList &o) { o.removeAt(777); }},
                      ChangeCase{"MovedToTheBottom", [](QStringList &o) { o.move(10, o.size() - 1); }},
                      ChangeCase{"Unchanged", [](QStringList &) {}}),
    [](const auto &info) { return std::string(info.param.name); });

// ---- Records keep their lists' orders compactly and give them back whole.

class PatchCompaction : public ::testing::Test
{
protected:
    void SetUp() override
    {
        list = db->createNewTodoList();
        list->setTitle(QStringLiteral("Home"));
        for (int i = 0; i < 300; ++i) {
            const auto todo = list->addNewSubtodo(nullptr, list->rootTodos().isEmpty() ? nullptr : list->rootTodos().last());
            todo->setTextAsString(QStringLiteral("todo %1").arg(i));
        }
        list->saveCurrentState();
    }
    std::shared_ptr<QuiloraData> db = std::make_shared<QuiloraData>();
    std::shared_ptr<TodoListData> list;
};

TEST_F(PatchCompaction, ARecordOfTodosKeepsOnlyTheOrderOfItsLists)
{
    const QVariantMap state = list->saveToDictionaryForPatch();
    auto patch = QuiloraPatch::patchForTodoListModification(*list, QuiloraPatch::TodoReordering);
    patch->compact(db.get());
    const QVariantMap kept = patch->modifiedLists().value(list->guid()).toMap();
    EXPECT_EQ(kept.keys(), QStringList{QStringLiteral("tasks")});
    EXPECT_EQ(QuiloraPatch::orderOfListState(kept), QuiloraPatch::orderOfListState(state));
    EXPECT_EQ(QuiloraPatch::orderOfListState(kept), list->allTodosGUIDs());
    // The dictionary form holds the order as the array of GUIDs it stands for.
    EXPECT_EQ(patch->saveToDictionary().value(QStringLiteral("modifiedLists")).toMap().value(list->guid()).toMap(),
              QVariantMap({{QStringLiteral("tasks"), QVariant(list->allTodosGUIDs())}}));
}

TEST_F(PatchCompaction, RecordsThatReadTheListKeepItsSettings)
{
    for (const qint32 code : {QuiloraPatch::ListClosing, QuiloraPatch::ListFontChange, QuiloraPatch::OperationNone}) {
        SCOPED_TRACE(code);
        auto patch = QuiloraPatch::patchForTodoListModification(*list, code);
        patch->compact(db.get());
        const QVariantMap kept = patch->modifiedLists().value(list->guid()).toMap();
        EXPECT_EQ(kept.value(QStringLiteral("title")).toString(), QStringLiteral("Home"));
        EXPECT_EQ(QuiloraPatch::orderOfListState(kept), list->allTodosGUIDs());
    }
    auto deletion = QuiloraPatch::patchForTodoListDeletion(*list);
    deletion->compact(db.get());
    const QVariantMap deleted = deletion->deletedLists().value(list->guid()).toMap();
    EXPECT_EQ(deleted.value(QStringLiteral("title")).toString(), QStringLiteral("Home"));
    EXPECT_EQ(QuiloraPatch::orderOfListState(deleted), list->allTodosGUIDs());
    EXPECT_EQ(deletion->deletedTodos().size(), 300);
}

TEST_F(PatchCompaction, RecordsOfOneListShareTheirOrders)
{
    // One addition after another: each record keeps the order before it, sharing its pieces.
    QList<std::shared_ptr<QuiloraPatch>> kept;
    for (int i = 0; i < 20; ++i) {
        list->saveCurrentState();
        const auto todo = list->addNewSubtodo(nullptr, nullptr);
        auto patch = QuiloraPatch::patchForTodoAddition(*todo);
        patch->compact(db.get());
        kept.append(patch);
    }
    const auto orderOf = [this](const std::shared_ptr<QuiloraPatch> &p) {
        return p->modifiedLists().value(list->guid()).toMap().value(QStringLiteral("tasks")).value<TodoOrder>();
    };
    const TodoOrder first = orderOf(kept.first());
    const TodoOrder last = orderOf(kept.last());
    EXPECT_EQ(last.size(), 319);
    // How many pieces an addition remakes depends on where the random GUIDs end pieces (a piece
    // cut at its greatest size moves the cuts after it): every piece alike is shared.
    const qsizetype alike = alikePiecesShared(first, last);
    EXPECT_EQ(sharedPieces(first, last), alike);
    EXPECT_GT(alike, 0);
    // A record is counted at what it made, not at the 319 GUIDs of its order.
    const qsizetype whole = TodoOrder::fromGuids(last.guids()).approximateBytes();
    EXPECT_GT(whole, 319 * 16);
    EXPECT_LT(last.approximateBytes(), whole);
}

} // namespace
