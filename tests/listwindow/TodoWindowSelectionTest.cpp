// Extending a list window's selection with Shift, over plain rows.
#include "listwindow/TodoWindowSelection.h"

#include <gtest/gtest.h>
#include <string>

namespace {

using namespace TodoWindowSelection;

// Rows written as a string: 'x' selected, '.' not.
struct TextRows : Rows {
    std::string rows;
    explicit TextRows(std::string r) : rows(std::move(r)) {}
    qsizetype count() const override { return qsizetype(rows.size()); }
    // The string is indexed without a range check, so a caller has to rule out None and pass 0 to
    // count() - 1. The same holds for setSelected.
    bool isSelected(qsizetype i) const override { return rows[size_t(i)] == 'x'; }
    void setSelected(qsizetype i, bool s) override { rows[size_t(i)] = s ? 'x' : '.'; }
};

// The brace lists for Indexes read last, anchor, end. {4, 2, 4} means row 4 was selected last in a
// range that began at row 2 and now ends at row 4.
struct ExtendCase {
    const char *name;
    const char *rows;
    Indexes before;
    const char *keys; // 'd' Shift+Down, 'u' Shift+Up
    const char *after;
    Indexes expected;
    bool lastRefused;
};

class ExtendTest : public ::testing::TestWithParam<ExtendCase>
{
};

TEST_P(ExtendTest, ShiftWithArrows)
{
    const ExtendCase &c = GetParam();
    TextRows rows(c.rows);
    Indexes ix = c.before;
    bool accepted = true;
    // Each key overwrites the result, so lastRefused speaks for the final key alone. The indexes
    // carry over from one key to the next.
    for (const char *k = c.keys; *k; ++k)
        accepted = extend(rows, ix, *k == 'd');
    EXPECT_EQ(rows.rows, c.after);
    EXPECT_EQ(ix.anchor, c.expected.anchor);
    EXPECT_EQ(ix.end, c.expected.end);
    EXPECT_EQ(ix.last, c.expected.last);
    EXPECT_EQ(!accepted, c.lastRefused);
}

// In DownFromASelectedRow the first key takes row 2 as the anchor and selects row 3, and the
// second selects row 4. In DownJoinsRowsSelectedWithCtrl one key selects row 3, and the end runs
// on over rows 4 and 5, which were selected already. A refused key changes no row but still sets
// anchor and end to the row it started from.
INSTANTIATE_TEST_SUITE_P(
    Sequences, ExtendTest,
    ::testing::Values(
        ExtendCase{"DownFromASelectedRow", "..x...", {2, None, None}, "dd", "..xxx.", {4, 2, 4}, false},
        ExtendCase{"DownOnTheLastRowRefuses", ".....x", {5, None, None}, "d", ".....x", {5, 5, 5}, true},
        ExtendCase{"DownJoinsRowsSelectedWithCtrl", "..x.xx", {2, None, None}, "d", "..xxxx", {5, 2, 5}, false},
        ExtendCase{"DownAfterAnUpwardRangeShrinksIt", "...xxx", {3, 5, 3}, "d", "....xx", {4, 5, 4}, false},
        ExtendCase{"DownWithNothingSelectedStartsAtTheTop", "....", {None, None, None}, "d", "x...", {0, 0, 0}, false},
        ExtendCase{"UpWithNothingSelectedStartsAtTheBottom", "....", {None, None, None}, "u", "...x", {3, 3, 3}, false},
        ExtendCase{"UpOnTheFirstRowRefuses", "x...", {0, None, None}, "u", "x...", {0, 0, 0}, true},
        ExtendCase{"UpThenDownReturnsToTheAnchor", "..x.", {2, None, None}, "ud", "..x.", {2, 2, 2}, false},
        ExtendCase{"UpJoinsSelectedRowsAbove", "xx.x", {3, None, None}, "u", "xxxx", {0, 3, 0}, false}),
    [](const auto &info) { return std::string(info.param.name); });

struct ClickCase {
    const char *name;
    const char *rows;
    Indexes before;
    qsizetype clicked;
    const char *after;
    Indexes expected;
};

class ShiftClickTest : public ::testing::TestWithParam<ClickCase>
{
};

TEST_P(ShiftClickTest, ShiftClick)
{
    const ClickCase &c = GetParam();
    TextRows rows(c.rows);
    Indexes ix = c.before;
    // The callback is the fallback for a click with no selected row to start from. It sets only
    // last, so the anchor and end expected in that case have to come from shiftSelectTo itself.
    ASSERT_TRUE(shiftSelectTo(rows, ix, c.clicked, [&](qsizetype i) {
        for (qsizetype j = 0; j < rows.count(); ++j)
            rows.setSelected(j, j == i);
        ix.last = i;
    }));
    EXPECT_EQ(rows.rows, c.after);
    EXPECT_EQ(ix.anchor, c.expected.anchor);
    EXPECT_EQ(ix.end, c.expected.end);
    EXPECT_EQ(ix.last, c.expected.last);
}

// In AgainFromTheSameAnchor the old range is rows 0 to 3. A click on row 1 drops rows 2 and 3,
// while row 5 stays because it was never in that range.
INSTANTIATE_TEST_SUITE_P(
    Clicks, ShiftClickTest,
    ::testing::Values(
        // From the last selected row: the range is added, the last selected row stays.
        ClickCase{"FromTheLastSelectedRow", "x.....", {0, None, None}, 3, "xxxx..", {0, 0, 3}},
        // With a range: rows selected with Ctrl outside the new range are dropped from the old one.
        ClickCase{"AgainFromTheSameAnchor", "xxxx.x", {3, 0, 3}, 1, "xx...x", {1, 0, 1}},
        ClickCase{"NothingSelectedSelectsTheRowAlone", "......", {None, None, None}, 4, "....x.", {4, 4, 4}}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(Selection, TheSelectedRowIsTheLastOneWhileItIsStillSelected)
{
    TextRows rows(".x.x");
    EXPECT_EQ(selectedIndex(rows, {3, None, None}), 3);
    // Row 2 is not selected, so the answer falls back to a row that is, here row 1.
    EXPECT_EQ(selectedIndex(rows, {2, None, None}), 1);
    EXPECT_EQ(selectedIndex(TextRows("...."), {2, None, None}), None);
}

// A reload of the rows keeps the selection by GUID: rows named by letters, before and after.
struct ReloadCase {
    const char *name;
    const char *namesBefore;
    const char *rowsBefore; // 'x' selected
    Indexes before;
    const char *namesAfter; // the rows kept selected are selected again
    Indexes expected;
};

class ReloadTest : public ::testing::TestWithParam<ReloadCase>
{
};

TEST_P(ReloadTest, KeepsTheSelectionByGuid)
{
    const ReloadCase &c = GetParam();
    const QString before = QString::fromLatin1(c.namesBefore);
    const Kept kept = keep(TextRows(c.rowsBefore), c.before, [&](qsizetype i) { return QString(before.at(i)); });
    const QString after = QString::fromLatin1(c.namesAfter);
    // restore reads the selection to find the range's end again, so the kept rows must be selected
    // before it is called. These flags do that by GUID.
    std::string flags;
    for (const QChar name : after)
        flags += kept.selected.contains(QString(name)) ? 'x' : '.';
    // indexOf reports a missing name as -1, which is turned into None, the value for no row.
    const Indexes ix = restore(TextRows(flags), kept, [&](const QString &guid) -> qsizetype {
        const qsizetype i = after.indexOf(guid);
        return i < 0 ? None : i;
    });
    EXPECT_EQ(ix.anchor, c.expected.anchor);
    EXPECT_EQ(ix.end, c.expected.end);
    EXPECT_EQ(ix.last, c.expected.last);
}

// In AnUpwardRangeReachesOverTheSelectedRowsAbove the anchor is C, and the end moves from B up to
// A because A is selected too, while last stays on B. In IndexesBeyondTheRowsKeepNothing row A is
// selected, yet it does not stand in for the lost indexes.
INSTANTIATE_TEST_SUITE_P(
    Reloads, ReloadTest,
    ::testing::Values(
        ReloadCase{"ARowAddedAboveMovesTheRange", "ABCD", ".xx.", {2, 1, 2}, "XABCD", {3, 2, 3}},
        // The range's end is found again from its anchor, over the selected rows next to it.
        ReloadCase{"AnUpwardRangeReachesOverTheSelectedRowsAbove", "ABCDE", "xxx..", {1, 2, 1}, "ABCDE", {1, 2, 0}},
        ReloadCase{"TheAnchorGoneDropsTheRange", "ABCD", ".xx.", {2, 1, 2}, "ACD", {1, None, None}},
        ReloadCase{"AnEndNoLongerSelectedDropsTheRange", "ABCD", "x...", {0, 0, 2}, "ABCD", {0, None, None}},
        ReloadCase{"TheLastRowGoneFallsBackToTheRangesEnd", "ABCD", "xxx.", {3, 0, 2}, "ABC", {2, 0, 2}},
        ReloadCase{"IndexesBeyondTheRowsKeepNothing", "AB", "x.", {5, 7, 9}, "AB", {None, None, None}},
        ReloadCase{"NothingSelectedStaysSo", "AB", "..", {None, None, None}, "BA", {None, None, None}}),
    [](const auto &info) { return std::string(info.param.name); });

} // namespace
