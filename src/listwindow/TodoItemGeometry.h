#pragma once

#include <QRectF>
#include <QString>
#include <QSizeF>
#include <optional>

// Where everything of a todo's row goes, as plain numbers. Coordinates are the row's own, y up:
// the origin is the row's bottom-left corner.
namespace TodoItemGeometry {

// The list window's scroller lies over the right edge of the rows and is this wide.
inline constexpr double kScrollerWidth = 6;
// The text editor is never smaller than this, either way.
inline constexpr double kMinimumEditorSize = 12;

// Left offset of the text for a nesting level (0 for a top-level todo): 38, then 51, 59, 67, ...
double textLeftOffset(int level);
double editorX(int level);
double checkBoxX(int level);
double checkBoxSize(int level);
double disclosureX(int level);
double disclosureSize(int level);
// The editor's width in a row of the given width.
double textWidth(double rowWidth, int level, bool scrollerShown);
// The height a row needs for an editor of the given (fitted) height; none for a row without
// an editor.
int contentHeight(std::optional<double> editorHeight, double verticalSpacing);
// The first line's baseline in the row from the editor's frame and its font's line height and
// descender (negative, below the baseline).
double firstLineBaselineY(const QRectF &editorFrame, double lineHeight, double descender);

// The height of a text before it is laid out, from its characters alone: each line (a line feed
// ends one) takes as many lines of the given height as its characters fill at the average
// advance in the width. Rows not yet on screen take this, so no text is laid out for them.
double estimatedTextHeight(QStringView text, double width, double lineHeight, double averageCharWidth);

// What a row's layout depends on besides its level and width.
struct RowInput {
    int level = 0;
    double width = 100;
    bool scrollerShown = false;
    double verticalSpacing = 3;
    double editorHeight = kMinimumEditorSize; // fitted to the text at textWidth
    double lineHeight = 16;                   // of the editor's font
    double descender = -4;
    bool hasSubtodos = false;
    bool hasComments = false;
    bool repeats = false;
    bool reminderOn = false;
    bool reminderTextShown = false;
    QSizeF reminderTextSize;
    bool hasDueDate = false;
    QSizeF dueTextSize;
    QSizeF noteImageSize;
    QSizeF reminderImageSize;
    QSizeF dueImageSize;
    QSizeF repeatImageSize;
    QSizeF optionsImageSize;
};

// The frames of one row; badges that are not shown have none.
struct RowFrames {
    int height = 0;
    QRectF editor;
    QRectF checkBox;
    QRectF disclosure;
    bool disclosureShown = false;
    std::optional<QRectF> note;
    std::optional<QRectF> reminderText;
    std::optional<QRectF> reminderIcon;
    std::optional<QRectF> dueText;
    std::optional<QRectF> dueIcon;
    std::optional<QRectF> repeatIcon;
    QRectF options;
};

RowFrames layoutRow(const RowInput &input);

} // namespace TodoItemGeometry
