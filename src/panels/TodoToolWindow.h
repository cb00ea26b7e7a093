#pragma once

#include "model/ColorInt.h"

#include <QPointer>
#include <QRectF>
#include <QWidget>

class QPropertyAnimation;
class QScreen;
class QTimer;
class QWindow;
class TodoToolWindowFrame;

// A borderless, slightly translucent pop-up panel with an arrow pointing at the view it was
// opened for. It closes itself shortly after the user goes back to a list window or to the
// preferences window, by the keys or by a click into one (which, without a window manager, moves
// no focus); other windows (dialogs, other programs) leave it open. Closing keeps it for the next
// pop-up.
class TodoToolWindow : public QWidget
{
    Q_OBJECT
public:
    explicit TodoToolWindow(QWidget *parent = nullptr);
    ~TodoToolWindow() override;

    static constexpr double kAlpha = 0.95;
    static constexpr int kFadeInMilliseconds = 200;
    static constexpr int kCloseDelayMilliseconds = 100;

    // The content shown inside the outline; the panel takes ownership. Setting the current one
    // again does nothing.
    void setContentView(QWidget *view);
    QWidget *contentView() const { return m_child; }
    TodoToolWindowFrame *frameView() const { return m_frame; }

    // Places the panel beside the anchor (a widget, or a rectangle in Qt's global coordinates on a
    // screen) and fades it in; an open panel closes first.
    void popupForView(QWidget *anchor);
    void popupForRect(const QRect &globalAnchor, QScreen *screen);

    int defaultPosition() const { return m_defaultPosition; }
    void setDefaultPosition(int position) { m_defaultPosition = position; }
    ColorInt customBackgroundColor() const { return m_customBackgroundColor; }
    void setCustomBackgroundColor(ColorInt color) { m_customBackgroundColor = color; }

    // Whether a window's class is one whose activation closes the panel.
    static bool closesToolWindows(const QWidget *window);

signals:
    void closed();

protected:
    void closeEvent(QCloseEvent *event) override;
    // Escape closes every panel, whichever of its controls has the keys.
    void keyPressEvent(QKeyEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    // The panel's own preparation before it is placed (subclasses size their content here).
    virtual void aboutToPopup() {}

private:
    void popupConfigured();
    void applyShape();
    void focusWindowChanged(QWindow *window);
    // Closes the panel a moment later, unless it pops up again before.
    void closeSoon();

    TodoToolWindowFrame *m_frame;
    QPointer<QWidget> m_child;
    QPropertyAnimation *m_fade;
    QTimer *m_closeTimer;
    int m_defaultPosition = 4;
    ColorInt m_customBackgroundColor = 0xFCFD76;
    bool m_wasKey = false;
};
