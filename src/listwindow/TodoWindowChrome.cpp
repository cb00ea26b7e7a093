#include "TodoWindowChrome.h"

#include "TodoAnimatedButton.h"
#include "TodoItemTextView.h"
#include "TodoItemView.h"
#include "TodoItemsArea.h"
#include "TodoItemsAreaPlaceholder.h"
#include "TodoWindow.h"
#include "TodoWindowBottomPanel.h"
#include "TodoWindowController.h"
#include "TodoWindowFrame.h"
#include "TodoWindowKeys.h"
#include "TodoWindowPlacement.h"
#include "TodoWindowTopPanel.h"
#include "model/TodoListData.h"
#include "model/TodoModelDelegate.h"
#include "platform/Compositing.h"
#include "platform/FlippedGeometry.h"
#include "platform/ScreenInfo.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLoggingCategory>
#include <QMouseEvent>
#include <QRegion>
#include <QScreen>
#include <QToolButton>
#include <QWindow>

// Moves and resizes of the frame (the rule quilora.frame.debug shows them).
Q_LOGGING_CATEGORY(lcFrame, "quilora.frame", QtWarningMsg)

int ClickSeries::press(qulonglong timestamp, QPoint at, bool platformDoubleClick, qulonglong interval, int distance)
{
    // A double click as the platform saw it, or a later click of the series (a triple click).
    const bool series = platformDoubleClick
                        || (m_count > 0 && timestamp - m_lastTime <= interval
                            && (at - m_lastPosition).manhattanLength() <= distance);
    m_count = series ? m_count + 1 : 1;
    m_lastTime = timestamp;
    m_lastPosition = at;
    return m_count;
}

namespace {
QPointF globalYUp(const QPointF &globalYDown)
{
    return FlippedGeometry::current().toYUp(globalYDown);
}
} // namespace

TodoWindowChrome::TodoWindowChrome(TodoWindow &window) : m_window(window)
{
    // Over the rows at the window's edges; presses on them reach the window's frame handling.
    using namespace TodoWindowGeometry;
    for (const auto &area : resizeAreas(QSizeF(window.width(), window.height()), true)) {
        auto *strip = new QWidget(&window);
        const Edges e = area.edges;
        if (e == LeftEdge || e == RightEdge)
            strip->setCursor(Qt::SizeHorCursor);
        else if (e == TopEdge || e == BottomEdge)
            strip->setCursor(Qt::SizeVerCursor);
        else
            strip->setCursor(TodoWindowFrame::cornerCursor(e == (LeftEdge | TopEdge) || e == (RightEdge | BottomEdge)));
        m_resizeStrips.append(strip);
    }
}

void TodoWindowChrome::press(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    const QPoint at = event->position().toPoint();
    // Clicks in a series: close in time and place, like the platform's double click.
    const int clicks = m_clicks.press(event->timestamp(), at, event->type() == QEvent::MouseButtonDblClick,
                                      qulonglong(QApplication::doubleClickInterval()),
                                      QApplication::startDragDistance());

    TodoWindowTopPanel *topPanel = m_window.topPanel();
    QWidget *child = m_window.childAt(at);
    m_pressTarget = child;
    if (child && (child == topPanel || topPanel->isAncestorOf(child))
        && topPanel->pressed(topPanel->mapFrom(&m_window, at), clicks)) {
        m_window.toggleRolledUp();
        m_drag.reset();
        return;
    }
    // The press ends any editing in the window.
    topPanel->endTitleEditing(true);
    m_window.textEditor()->endEditing();
    m_window.setFocus(Qt::MouseFocusReason);

    const QPointF local = FlippedGeometry::localToYUp(QPointF(event->position()), m_window.height());
    const auto list = m_window.data();
    const TodoWindowGeometry::Edges edges = (list && list->isRolledUp())
        ? TodoWindowGeometry::NoEdge
        : TodoWindowGeometry::edgesAt(QSizeF(m_window.width(), m_window.height()), local);
    m_systemResizing = false;
    // A window manager resizes with its own feedback; without one the window resizes itself.
    QWindow *handle = m_window.windowHandle();
    if (edges != TodoWindowGeometry::NoEdge && handle
        && handle->startSystemResize(TodoWindowGeometry::qtEdges(edges))) {
        qCDebug(lcFrame, "resize handed to the window manager");
        m_systemResizing = true;
        m_drag.reset();
        return;
    }
    m_drag.emplace(edges, globalYUp(event->globalPosition()), m_window.frameYUp());
    m_resizing = edges != TodoWindowGeometry::NoEdge;
    if (m_resizing)
        m_window.todoArea()->setupTopVisibleItemAndOffset();
}

void TodoWindowChrome::move(QMouseEvent *event)
{
    if (!m_drag || !(event->buttons() & Qt::LeftButton))
        return;
    if (!m_drag->dragged())
        m_window.topPanel()->dragged();
    m_noSnapping = event->modifiers() & Qt::ControlModifier;
    m_movedByUser = true;
    QList<TodoWindowGeometry::ScreenFrames> screens;
    for (const QScreen *screen : QGuiApplication::screens()) {
        const ScreenInfo info = ScreenInfo::fromScreen(*screen);
        screens.append({info.frame, info.visibleFrame});
    }
    const QSizeF minimum(TodoWindow::minimumFrameSize());
    m_window.setFrame(m_drag->frameFor(globalYUp(event->globalPosition()), minimum, std::nullopt, screens));
}

void TodoWindowChrome::release(QMouseEvent *event)
{
    if (!m_drag || event->button() != Qt::LeftButton)
        return;
    const bool click = !m_drag->dragged();
    m_drag.reset();
    m_resizing = false;
    m_noSnapping = false;
    // A press that no drag followed is a click on the view under the pointer.
    if (click && m_pressTarget) {
        QWidget *target = m_pressTarget;
        TodoWindowTopPanel *topPanel = m_window.topPanel();
        TodoWindowBottomPanel *bottomPanel = m_window.bottomPanel();
        if (target == topPanel || topPanel->isAncestorOf(target))
            topPanel->clicked(topPanel->mapFrom(&m_window, event->position().toPoint()), m_clicks.count());
        else if (target == bottomPanel || bottomPanel->isAncestorOf(target))
            bottomPanel->clicked(m_clicks.count());
        else if (target == m_window.placeholder())
            m_window.placeholder()->clicked(m_clicks.count());
    }
    m_window.saveScreenAndFrame();
}

void TodoWindowChrome::moved()
{
    if ((m_movedByUser || m_systemResizing) && !m_drag) {
        m_window.saveScreenAndFrame();
        m_movedByUser = false;
    }
}

void TodoWindowChrome::aboutToShow()
{
    // Without a compositor the transparent corners would show black.
    m_shaped = !Compositing::isActive();
    applyShape();
    // Presses and keys are looked at before any part of the window gets them (the native window
    // is made anew when the window's flags change).
    if (QWindow *handle = m_window.windowHandle(); handle && handle != m_watchedHandle) {
        m_watchedHandle = handle;
        handle->installEventFilter(&m_window);
    }
}

void TodoWindowChrome::fitToWindow()
{
    m_window.frameView()->setGeometry(m_window.rect());
    placeResizeStrips();
    applyShape();
}

void TodoWindowChrome::placeResizeStrips()
{
    const auto list = m_window.data();
    // A rolled-up list, even one unrolled for the moment, is not resized.
    const bool shown = list && !list->isRolledUp();
    const QRect rect = m_window.rect();
    const auto areas = TodoWindowGeometry::resizeAreas(QSizeF(rect.size()), true);
    // The bars' buttons near the edges stay clickable, but for the outer band every edge keeps:
    // the corners' squares leave them out inside that band.
    const int band = int(TodoWindowGeometry::kResizeEdgeWidth);
    const QRegion outerBand = QRegion(rect) - QRegion(rect.adjusted(band, band, -band, -band));
    QRegion buttons;
    for (const QWidget *button : {static_cast<QWidget *>(m_window.topPanel()->closeButton()),
                                  static_cast<QWidget *>(m_window.topPanel()->settingsButtonWidget()),
                                  static_cast<QWidget *>(m_window.bottomPanel()->buttonAddItem()),
                                  static_cast<QWidget *>(m_window.bottomPanel()->buttonSettings())})
        if (button && button->parentWidget() && button->parentWidget()->isVisibleTo(&m_window))
            buttons += QRect(button->mapTo(&m_window, QPoint(0, 0)), button->size());
    buttons -= outerBand;
    for (qsizetype i = 0; i < m_resizeStrips.size() && i < areas.size(); ++i) {
        QWidget *strip = m_resizeStrips[i];
        const QRect place = FlippedGeometry::localToYDown(areas[i].rect, rect.height()).toRect();
        strip->setGeometry(place);
        const QRegion left = QRegion(strip->rect()) - buttons.translated(-place.topLeft());
        if (left == QRegion(strip->rect()))
            strip->clearMask();
        else
            strip->setMask(left);
        strip->setVisible(shown && !left.isEmpty());
        strip->raise();
    }
}

void TodoWindowChrome::applyShape()
{
    if (!m_shaped) {
        if (!m_window.mask().isEmpty())
            m_window.clearMask();
        return;
    }
    m_window.setMask(TodoWindowFrame::shape(m_window.size()));
}

std::optional<QRectF> TodoWindowChrome::pickupFrame() const
{
    const auto list = m_window.data();
    if (!list)
        return std::nullopt;
    QList<TodoWindowPlacement::Screen> screens;
    const QScreen *primary = QGuiApplication::primaryScreen();
    for (const QScreen *screen : QGuiApplication::screens()) {
        const ScreenInfo info = ScreenInfo::fromScreen(*screen);
        const TodoWindowPlacement::Screen entry{info.identifier, info.frame, info.visibleFrame};
        // The main screen comes first: the last resort of the placement.
        if (screen == primary)
            screens.prepend(entry);
        else
            screens.append(entry);
    }
    const auto frame = TodoWindowPlacement::pickupPosition(list->knownScreenFrames(), list->lastUsedScreen(),
                                                           list->lastUsedFrame(), screens,
                                                           TodoModelDelegate::current().frameForNewList().size());
    const QRectF target = frame ? *frame : list->lastUsedFrame();
    if (target.width() > 0 && target.height() > 0)
        return target;
    return std::nullopt;
}

void TodoWindowChrome::saveScreenAndFrame()
{
    const auto list = m_window.data();
    if (!list)
        return;
    const QRectF frame = m_window.frameYUp();
    list->setLastUsedFrame(frame);
    const QScreen *shown = m_window.screen();
    if (!shown) {
        list->setLastUsedScreen(QString());
        return;
    }
    // A rolled-up list is recorded as it stands unrolled, its top edge kept.
    QRectF recorded = frame;
    if (list->isRolledUp()) {
        const QSizeF unrolled = list->unrolledSize().height() > 0 ? list->unrolledSize() : m_window.unrolledSize();
        recorded = QRectF(frame.x(), frame.y() + frame.height() - unrolled.height(), frame.width(), unrolled.height());
    }
    const ScreenInfo info = ScreenInfo::fromScreen(*shown);
    list->setLastUsedScreen(info.identifier);
    list->mutableKnownScreenFrames().insert(info.identifier, TodoWindowPlacement::screenEntry(recorded, info.frame));
    TodoModelDelegate::current().markListChanged(*list);
}

QRectF TodoWindowChrome::snapNewFrame(const QRectF &frame) const
{
    QList<QRectF> screens;
    for (const QScreen *screen : QGuiApplication::screens())
        screens.append(ScreenInfo::fromScreen(*screen).visibleFrame);
    QList<TodoWindowPlacement::OtherWindow> others;
    for (TodoListWindow *window : m_window.controller().madeListWindows()) {
        auto *other = qobject_cast<TodoWindow *>(window ? window->object() : nullptr);
        if (!other || other == &m_window || !other->isVisible() || !other->screen())
            continue;
        others.append({other->frameYUp(), ScreenInfo::fromScreen(*other->screen()).frame});
    }
    return TodoWindowPlacement::snapNewFrame(frame, m_window.frameYUp(), m_resizing, screens, others);
}

bool TodoWindowChrome::nativeEvent(QEvent *event)
{
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick: {
        activateAtPress();
        // Only a press on the title is kept from renaming when it activates the window: after
        // any other press the next click on the title renames.
        TodoWindowTopPanel *topPanel = m_window.topPanel();
        const QWidget *target = m_window.childAt(static_cast<const QMouseEvent *>(event)->position().toPoint());
        if (target != topPanel && !topPanel->isAncestorOf(target))
            topPanel->setIgnoreFirstMouseDown(false);
        return false;
    }
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
        if (passKeyToActiveWindow(event))
            return true;
        // Typed text is delivered after this filter to the widget with the keys then: the title
        // field. Any other key (Escape, a command) means the person went on: a rename that
        // started later would take the text typed next, into a new todo's editor say.
        if (event->type() == QEvent::KeyPress) {
            const auto *key = static_cast<const QKeyEvent *>(event);
            if (TodoWindowKeys::isModifierKey(key->key()))
                return false;
            const bool text = !key->text().isEmpty() && key->text().front().isPrint()
                && !(key->modifiers() & (Qt::ControlModifier | Qt::MetaModifier));
            if (text && !qobject_cast<const TodoItemTextView *>(QApplication::focusWidget()))
                m_window.topPanel()->startPendingRename();
            else
                m_window.topPanel()->cancelPendingRename();
        }
        return false;
    default:
        return false;
    }
}

void TodoWindowChrome::activateAtPress()
{
    if (m_window.isActiveWindow())
        return;
    // The window system moves the keyboard here only after it hears from the program, and keys
    // typed meanwhile still go to the note that had it: the clicked note is the active one at
    // once, and those keys are passed on to it (passKeyToActiveWindow).
    m_window.QWidget::activateWindow();
    QApplication::setActiveWindow(&m_window);
}

bool TodoWindowChrome::passKeyToActiveWindow(QEvent *event)
{
    if (m_window.isActiveWindow())
        return false;
    auto *active = qobject_cast<TodoWindow *>(QApplication::activeWindow());
    if (!active || active == &m_window || !active->chrome().watchedHandle())
        return false;
    QCoreApplication::sendEvent(active->chrome().watchedHandle(), event);
    return true;
}
