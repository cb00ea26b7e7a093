#include "TodoWindowSelection.h"

namespace TodoWindowSelection {

qsizetype selectedIndex(const Rows &rows, const Indexes &indexes)
{
    const qsizetype count = rows.count();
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
            rows.setSelected(ix.end, false);
            ++ix.end;
        }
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
            --ix.end;
            if (ix.anchor <= ix.end)
                rows.setSelected(ix.end + 1, false);
            else
                rows.setSelected(ix.end, true);
        }
        while (ix.end <= ix.anchor && ix.end > 0 && rows.isSelected(ix.end - 1))
            --ix.end;
    }
    ix.last = ix.end;
    return !refused;
}

} // namespace TodoWindowSelection
