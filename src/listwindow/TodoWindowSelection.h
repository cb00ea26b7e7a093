#pragma once

#include <QString>
#include <QStringList>
#include <QtGlobal>
#include <functional>

// How Shift with a click or an arrow key extends a list window's selection, as plain code over
// the rows' selected flags and three indexes (-1 for none).
namespace TodoWindowSelection {

inline constexpr qsizetype None = -1;

// The rows as the selection sees them.
class Rows
{
public:
    virtual ~Rows() = default;
    virtual qsizetype count() const = 0;
    virtual bool isSelected(qsizetype index) const = 0;
    virtual void setSelected(qsizetype index, bool selected) = 0;
};

struct Indexes {
    qsizetype last = None;   // the row last made the single selection, or the moving end
    qsizetype anchor = None; // where a Shift range started
    qsizetype end = None;    // the moving end of that range
};

// The row the commands take as "the" selected one: the last selected when it is still selected,
// else the first selected, else none.
qsizetype selectedIndex(const Rows &rows, const Indexes &indexes);

// Shift-click on a row. False when the row is not among them (nothing changes). With no anchor
// and no last row, `selectSingle` makes the row the single selection (and sets `last`).
template<typename SelectSingle>
bool shiftSelectTo(Rows &rows, Indexes &indexes, qsizetype index, SelectSingle &&selectSingle);

// Shift with Down (down true) or Up. False when the key is refused (the caller beeps).
bool extend(Rows &rows, Indexes &indexes, bool down);

// What a reload of the rows keeps of the selection: the GUIDs of the rows at the three indexes
// (empty for none) and the selected rows' GUIDs.
struct Kept {
    QString last;
    QString anchor;
    QString end;
    bool anchorBelowEnd = false;
    QStringList selected;
};
using GuidAt = std::function<QString(qsizetype index)>;
Kept keep(const Rows &rows, const Indexes &indexes, const GuidAt &guidAt);

// The indexes after the reload, over the new rows with their selected flags restored. A Shift
// range survives when both its ends were selected and its anchor is still there; it then reaches
// over the selected rows next to the anchor. The last row falls back to the range's end.
using IndexOfGuid = std::function<qsizetype(const QString &guid)>; // None when it has no row
Indexes restore(const Rows &rows, const Kept &kept, const IndexOfGuid &indexOfGuid);

// ---- template

template<typename SelectSingle>
bool shiftSelectTo(Rows &rows, Indexes &indexes, qsizetype index, SelectSingle &&selectSingle)
{
    if (index < 0 || index >= rows.count())
        return false;
    if (indexes.anchor != None) {
        const qsizetype count = rows.count();
        for (qsizetype i = qMin(indexes.anchor, indexes.end); i <= qMax(indexes.anchor, indexes.end); ++i)
            if (i >= 0 && i < count)
                rows.setSelected(i, false);
        indexes.end = index;
        for (qsizetype i = qMin(indexes.anchor, index); i <= qMax(indexes.anchor, index); ++i)
            if (i >= 0 && i < count)
                rows.setSelected(i, true);
        indexes.last = index;
    } else if (indexes.last != None) {
        indexes.anchor = indexes.last;
        indexes.end = index;
        for (qsizetype i = qMin(indexes.anchor, index); i <= qMax(indexes.anchor, index); ++i)
            if (i < rows.count())
                rows.setSelected(i, true);
    } else {
        selectSingle(index);
        indexes.anchor = indexes.last;
        indexes.end = indexes.last;
    }
    return true;
}

} // namespace TodoWindowSelection
