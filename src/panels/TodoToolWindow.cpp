/*
 * Shows a borderless panel with an arrow beside an anchor and closes it again when the user turns
 * to a note or the preferences window. A popup runs through popupForView or popupForRect, which
 * place the frame and content, then through popupConfigured, which shows and fades the panel in.
 * Losing the focus and mouse presses seen by an application-wide filter both lead to closeSoon,
 * whose timer does the closing. hideEvent undoes what showing set up and announces the end.
 */
#include "TodoToolWindow.h"

#include "TodoToolWindowFrame.h"
#include "TodoToolWindowPlacement.h"
#include "platform/Compositing.h"
#include "platform/FlippedGeometry.h"

#include <QApplication>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QPropertyAnimation>
#include <QScreen>
#include <QTimer>
#include <QWindow>
#include <cmath>

TodoToolWindow::TodoToolWindow(QWidget *parent)
    : QWidget(parent, Qt::Tool | Qt::FramelessWindowHint | Qt::NoDropShadowWindowHint)
    , m_frame(new TodoToolWindowFrame(this))
    , m_fade(new QPropertyAnimation(this, "windowOpacity", this))
    , m_closeTimer(new QTimer(this))
{
    m_closeTimer->setSingleShot(true);
    m_closeTimer->setInterval(kCloseDelayMilliseconds);
    connect(m_closeTimer, &QTimer::timeout, this, &QWidget::close);
    setAttribute(Qt::WA_TranslucentBackground);
    // Closing only hides the panel, so the same object can be popped up again.
    setAttribute(Qt::WA_DeleteOnClose, false);
    setWindowOpacity(kAlpha);
    m_fade->setDuration(kFadeInMilliseconds);
    connect(qApp, &QGuiApplication::focusWindowChanged, this, &TodoToolWindow::focusWindowChanged);
}

TodoToolWindow::~TodoToolWindow() = default;

void TodoToolWindow::setContentView(QWidget *view)
{
    // The panel deletes the content it replaces, so setting the same view again must not reach the
    // deletion below.
    if (view == m_child)
        return;
    if (m_child) {
        m_child->hide();
        m_child->deleteLater();
    }
    m_child = view;
    if (!view)
        return;
    view->setParent(m_frame);
    m_frame->resize(size());
    // A window of 200 by 100 gives the view 190 by 90. popupForRect later reads the view's size as
    // the size to place.
    view->setGeometry(rect().adjusted(5, 5, -5, -5));
    view->show();
}

bool TodoToolWindow::closesToolWindows(const QWidget *window)
{
    if (!window)
        return false;
    // The exact classes only: a dialog or a subclass of another kind leaves the panel open.
    const QByteArray name = window->metaObject()->className();
    return name == "TodoWindow" || name == "TodoPreferencesWindow";
}

void TodoToolWindow::focusWindowChanged(QWindow *window)
{
    // Only a move of the focus away from this panel counts. When it goes to another program,
    // window is null, no widget matches and the panel stays open.
    const bool key = window && window == windowHandle();
    if (m_wasKey && !key && isVisible()) {
        QWidget *newKey = nullptr;
        for (QWidget *w : QApplication::topLevelWidgets())
            if (window && w->windowHandle() == window)
                newKey = w;
        if (closesToolWindows(newKey))
            closeSoon();
    }
    m_wasKey = key;
}

void TodoToolWindow::closeSoon()
{
    // Starting a running timer restarts it, so a click noticed by both the filter and the focus
    // change closes the panel once.
    m_closeTimer->start();
}

bool TodoToolWindow::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::MouseButtonPress && isVisible()) {
        const auto *widget = qobject_cast<QWidget *>(watched);
        const QWidget *window = widget ? widget->window() : nullptr;
        // This also works when the panel never had the focus, where focusWindowChanged does
        // nothing. The event is passed on, so the click still reaches the window under it.
        if (window && window != this && closesToolWindows(window))
            closeSoon();
    }
    return QWidget::eventFilter(watched, event);
}

void TodoToolWindow::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Watches for a click into a note while shown (only then: every event of the program passes).
    qApp->installEventFilter(this);
}

void TodoToolWindow::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        close();
        return;
    }
    QWidget::keyPressEvent(event);
}

void TodoToolWindow::popupForView(QWidget *anchor)
{
    if (!anchor) {
        popupForRect(QRect(), nullptr);
        return;
    }
    const QRect global(anchor->mapToGlobal(QPoint(0, 0)), anchor->size());
    // Kept above the window it belongs to, a floating note too, by the desktop.
    winId();
    // windowHandle() is null until a native window exists, which the winId() call brings about.
    if (QWindow *owner = anchor->window() ? anchor->window()->windowHandle() : nullptr; owner && windowHandle())
        windowHandle()->setTransientParent(owner);
    popupForRect(global, anchor->window() ? anchor->window()->screen() : nullptr);
}

void TodoToolWindow::popupForRect(const QRect &globalAnchor, QScreen *screen)
{
    // A hidden panel is not closed again: its owner has just set up what it shows.
    if (isVisible())
        close();
    // Runs after the old popup has emitted closed() and before the content is measured, so a size
    // changed here still counts in the placement.
    aboutToPopup();
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    const FlippedGeometry flip = FlippedGeometry::current();
    const QRectF screenArea = screen ? flip.toYUp(QRectF(screen->availableGeometry())) : QRectF();
    const QRectF anchor = flip.toYUp(QRectF(globalAnchor));
    const QSizeF child = m_child ? QSizeF(m_child->size()) : QSizeF(0, 0);
    using namespace TodoToolWindowPlacement;
    const Placement p = place(anchor, screenArea, child, m_frame->arrowSize(), m_defaultPosition);
    m_frame->setArrowPosition(p.arrowPosition);
    m_frame->setArrowOffset(p.arrowOffset);
    const QRectF frame = flip.toYDown(p.frame);
    // Rounded, not cut: 100.6 becomes 101, where a plain int() would give 100.
    setGeometry(QRect(int(std::lround(frame.x())), int(std::lround(frame.y())),
                      int(std::lround(frame.width())), int(std::lround(frame.height()))));
    m_frame->setGeometry(rect());
    if (m_child)
        m_child->setGeometry(FlippedGeometry::localToYDown(p.childFrame, p.frame.height()).toRect());
    // Needed even when the size is unchanged and no resize event comes, since the outline depends
    // on the arrow set above.
    applyShape();
    popupConfigured();
}

void TodoToolWindow::applyShape()
{
    // Without a compositor the transparent corners and the space beside the arrow show black.
    if (!Compositing::isActive())
        setMask(QRegion(m_frame->outline().toFillPolygon().toPolygon()));
}

void TodoToolWindow::popupConfigured()
{
    // A close still pending from closeSoon would shut the panel soon after it opened.
    m_closeTimer->stop();
    m_fade->stop();
    // Transparent before show(), or the panel would flash at its previous opacity before the fade
    // begins.
    setWindowOpacity(0.0);
    show();
    raise();
    activateWindow();
    m_fade->setStartValue(0.0);
    m_fade->setEndValue(kAlpha);
    m_fade->start();
}

void TodoToolWindow::closeEvent(QCloseEvent *event)
{
    m_fade->stop();
    QWidget::closeEvent(event);
}

void TodoToolWindow::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    // Done on hiding, not in closeEvent, so a plain hide() also stops the filtering of the
    // program's events.
    qApp->removeEventFilter(this);
    m_closeTimer->stop();
    m_wasKey = false;
    // Emitted last, so a receiver that pops the panel up again finds the filter, timer and focus
    // flag already reset.
    emit closed();
}

void TodoToolWindow::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // The frame is not in a layout and must follow the window by hand; the mask is cut from its
    // outline, so it comes after.
    m_frame->setGeometry(rect());
    applyShape();
}
