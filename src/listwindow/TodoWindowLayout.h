#pragma once

#include <QList>
#include <QRectF>
#include <functional>
#include <optional>

// The geometry inside a list window, as plain numbers: bars, items area, rows, placeholder,
// corner strip, whether the scroller is needed, and the window's own height when it follows its
// content. Window coordinates, y up (origin at the window's bottom-left corner); the frame is
// the window's frame in the y-up global space.
namespace TodoWindowLayout {

inline constexpr double kBorder = 2;
inline constexpr double kTitleBarHeight = 22;
inline constexpr double kBottomBarHeight = 25;
inline constexpr double kBarsHeight = 47;      // title bar and bottom bar
inline constexpr double kChromeHeight = 51;    // bars and borders
inline constexpr double kRowsMargin = 4;       // above the first row and below the last
inline constexpr double kRolledUpHeight = 26;
inline constexpr double kNoScreenMaximum = 500;
inline constexpr double kCornerSize = 15;

// The row that was at the top of the visible part, to be kept there: its frame's origin y and
// height in the rows' coordinates, and how far its top stuck out above the visible top.
struct TopRow {
    double y = 0;
    double height = 0;
    double offset = 0;
};

struct Input {
    QRectF frame;                     // the frame asked for
    bool rolledUp = false;            // rolled up and not temporarily unrolled
    bool automaticHeight = false;
    std::optional<QRectF> screenVisibleFrame; // y-up, global; none when the window is on no screen
    double currentDocumentHeight = 0; // for the first estimate of the scroller
    double currentClipHeight = 0;
};

struct Result {
    QRectF frame;                 // the frame the window takes
    bool rolledUp = false;        // only the title bar was laid out
    QRectF titleBar;
    // The rest holds only when not rolled up.
    bool scrollerNeeded = false;
    bool scrollerChanged = false; // the first estimate was wrong and the rows were measured again
    int rowWidth = 0;
    double documentHeight = 0;
    double areaHeight = 0;
    QRectF itemsArea;
    QRectF documentView;
    QRectF placeholder;           // empty when there is no gap below the rows
    QRectF bottomBar;
    QRectF corner;
};

// Gives every row the width, with the scroller shown or not, and answers the document height
// (the rows' heights and the two margins). With force, every row lays itself out again even
// when its width is unchanged: the room the scroller takes from the text changed.
using MeasureRows = std::function<double(int width, bool scrollerNeeded, bool force)>;

Result layoutItemsForFrame(const Input &input, const MeasureRows &measureRows);

// Where the visible part's bottom edge goes (in the rows' coordinates) to keep the recorded row
// at the top, once the rows are stacked; none when the rows fit and nothing scrolls.
std::optional<double> keepTopRow(const TopRow &row, double areaHeight, double documentHeight);

// The rows' origins from the top down: the first row's top at documentHeight - 4.
QList<double> stackRows(const QList<int> &heights, double documentHeight);

} // namespace TodoWindowLayout
