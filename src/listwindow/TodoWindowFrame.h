#pragma once

#include <QCursor>
#include <QRegion>
#include <QWidget>

class TodoWindow;

// Paints a list window's chrome: the body in the list's background colour with its picture and
// margin lines, the title bar and a thin outline, all with small rounded corners. The window is
// transparent around it, so the rounded corners show.
class TodoWindowFrame : public QWidget
{
    Q_OBJECT
public:
    explicit TodoWindowFrame(TodoWindow *window);

    // The colour of the title bar and the outline for a background colour.
    static QColor titleColor(quint64 backgroundColor, bool activeNote);
    // The part of an image drawn into a body, filling it without distortion, centred; in the
    // image's own coordinates with y up.
    static QRectF imageSourceRect(const QSizeF &image, const QSizeF &body);
    // The cursor of a corner: top-left/bottom-right (nwse) or top-right/bottom-left.
    static QCursor cornerCursor(bool nwse);
    // The window's shape where transparency shows black: the chrome's rounded rectangle.
    static QRegion shape(const QSize &size);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    TodoWindow *m_window;
};
