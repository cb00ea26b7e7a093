/*
 * Computes a Shift range from a row count, selected flags and three indexes, with no knowledge of
 * widgets. Extending moves the range's end while the anchor stays, selecting rows as the end moves
 * away from the anchor and deselecting them as it comes back. For a rebuild of the rows, the
 * indexes are turned into GUIDs and later looked up again among the new rows.
 */
#include "TodoWindowSelection.h"

namespace TodoWindowSelection {

qsizetype selectedIndex(const Rows &rows, const Indexes &indexes)
{
    const qsizetype count = rows.count();
    // The last index may be stale: 7 in a list of five rows, or a row deselected since, falls
    // through to the scan.
    if (indexes.last >= 0 && indexes.last < count && rows.isSelected(indexes.last))
        return indexes.last;
    for (qsizetype i = 0; i < count; ++i)
        if (rows.isSelected(i))
            return i;
    return None;
}

bool extend(Rows &rows, Indexes &ix, bool down)
{
    const qsizetype count = rows.count();
    // An empty list does not count as a refusal, and the indexes stay as they are.
    if (count == 0)
        return true;
    const qsizetype lastIndex = count - 1;
    // Indexes kept from an earlier, longer list count as no range.
    if (ix.anchor >= count || ix.end >= count || ix.anchor < 0 || ix.end < 0)
        ix.anchor = ix.end = None;
    bool refused = false;

    if (down) {
        if (ix.anchor == None) {
            const qsizetype i = selectedIndex(rows, ix);
            if (i != None) {
                // Of five rows with row 2 current, Down gives anchor 2 and end 3. On the bottom
                // row the key is refused, yet a one-row range is set there, from which Up can then
                // extend.
                ix.anchor = i;
                if (i == lastIndex) {
                    ix.end = i;
                    refused = true;
                } else {
                    ix.end = i + 1;
                    rows.setSelected(ix.end, true);
                }
            } else {
                ix.anchor = ix.end = 0;
                rows.setSelected(0, true);
            }
        } else if (ix.anchor <= ix.end) {
            if (ix.end == lastIndex) {
                refused = true;
            } else {
                ++ix.end;
                rows.setSelected(ix.end, true);
            }
        } else {
            // The end lies above the anchor, so Down shrinks the range: with anchor 4 and end 2,
            // row 2 is deselected and end becomes 3.
            rows.setSelected(ix.end, false);
            ++ix.end;
        }
        // Takes in rows below that are already selected, so the next Down reaches an unselected
        // one: with end 2 and rows 3 and 4 selected, end becomes 4.
        while (ix.anchor <= ix.end && ix.end + 1 < count && rows.isSelected(ix.end + 1))
            ++ix.end;
    } else {
        if (ix.anchor == None) {
            const qsizetype i = selectedIndex(rows, ix);
            if (i != None) {
                ix.anchor = i;
                if (i == 0) {
                    ix.end = 0;
                    refused = true;
                } else {
                    ix.end = i - 1;
                    rows.setSelected(ix.end, true);
                }
            } else {
                ix.anchor = ix.end = lastIndex;
                rows.setSelected(lastIndex, true);
            }
        } else if (ix.end == 0) {
            refused = true;
        } else {
            // After the step, an end still at or below the anchor means the row just left is
            // dropped: anchor 2, end 4 deselects row 4. From anchor 2, end 2, row 1 is selected
            // instead.
            --ix.end;
            if (ix.anchor <= ix.end)
                rows.setSelected(ix.end + 1, false);
            else
                rows.setSelected(ix.end, true);
        }
        while (ix.end <= ix.anchor && ix.end > 0 && rows.isSelected(ix.end - 1))
            --ix.end;
    }
    // Makes the moving end the row that selectedIndex returns next.
    ix.last = ix.end;
    return !refused;
}

Kept keep(const Rows &rows, const Indexes &indexes, const GuidAt &guidAt)
{
    const qsizetype count = rows.count();
    auto guidOf = [&](qsizetype index) { return (index >= 0 && index < count) ? guidAt(index) : QString(); };
    Kept kept;
    kept.last = guidOf(indexes.last);
    kept.end = guidOf(indexes.end);
    kept.anchor = guidOf(indexes.anchor);
    // True when the range runs down the list; restore uses it to choose the direction of its walk.
    // Equal indexes give false.
    kept.anchorBelowEnd = indexes.anchor < indexes.end;
    for (qsizetype i = 0; i < count; ++i)
        if (rows.isSelected(i))
            kept.selected.append(guidAt(i));
    return kept;
}

Indexes restore(const Rows &rows, const Kept &kept, const IndexOfGuid &indexOfGuid)
{
    Indexes indexes;
    const qsizetype anchor = kept.anchor.isEmpty() ? None : indexOfGuid(kept.anchor);
    if (!kept.anchor.isEmpty() && !kept.end.isEmpty() && kept.selected.contains(kept.anchor)
        && kept.selected.contains(kept.end) && anchor != None) {
        indexes.anchor = anchor;
        // The end's GUID is not looked up. The walk stops at the first unselected row: with the
        // anchor at 3 and a new unselected row at 4, end stays 3.
        qsizetype end = anchor;
        if (kept.anchorBelowEnd) {
            while (end + 1 < rows.count() && rows.isSelected(end + 1))
                ++end;
        } else {
            while (end - 1 >= 0 && rows.isSelected(end - 1))
                --end;
        }
        indexes.end = end;
    }
    if (!kept.last.isEmpty()) {
        const qsizetype last = indexOfGuid(kept.last);
        // Stays None when the last row is gone and no range survived.
        indexes.last = last != None ? last : indexes.end;
    }
    return indexes;
}

} // namespace TodoWindowSelection
