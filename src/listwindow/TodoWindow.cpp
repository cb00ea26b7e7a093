#include "TodoWindow.h"

#include "DragPositionView.h"
#include "TodoAccessibility.h"
#include "TodoItemTextView.h"
#include "TodoItemView.h"
#include "TodoItemsArea.h"
#include "TodoItemsAreaPlaceholder.h"
#include "TodoItemsView.h"
#include "TodoWindowBottomPanel.h"
#include "TodoWindowController.h"
#include "TodoWindowFrame.h"
#include "TodoWindowLayout.h"
#include "TodoWindowPlacement.h"
#include "TodoWindowTopPanel.h"
#include "model/ColorToIntAdditions.h"
#include "model/QuiloraData.h"
#include "model/TodoData.h"
#include "model/TodoListData.h"
#include "model/TodoModelDelegate.h"
#include "model/TodoDefaultAppearance.h"
#include "model/TodoImportText.h"
#include "model/TodoPreferences.h"
#include "platform/AllWorkspaces.h"
#include "platform/Compositing.h"
#include "platform/FlippedGeometry.h"
#include "platform/ScreenInfo.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QEvent>
#include <QKeyEvent>
#include <QLoggingCategory>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPainterPath>
#include <QDragEnterEvent>
#include <QDragLeaveEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QScreen>
#include <QShortcut>
#include <QToolButton>
#include <QScrollBar>
#include <QScopedValueRollback>
#include <QSet>
#include <QTimer>
#include <QWindow>
#include <algorithm>
#include <cmath>

// Moves and resizes of the frame (the rule quilora.frame.debug shows them).
Q_LOGGING_CATEGORY(lcFrame, "quilora.frame", QtWarningMsg)

TodoWindow::TodoWindow(const std::shared_ptr<TodoListData> &list)
    : QWidget(nullptr, Qt::Window | Qt::FramelessWindowHint)
    , m_list(list)
{
    setAttribute(Qt::WA_TranslucentBackground);
    // No minimum size on the widget: a rolled-up list or an empty one of automatic height is
    // smaller; the minimum binds only what the user drags.
    const QRectF frame = list ? list->lastUsedFrame() : QRectF();
    if (frame.width() > 0 && frame.height() > 0) {
        setGeometry(FlippedGeometry::current().toYDown(frame).toRect());
        m_unrolledSize = frame.size();
        // A rolled-up list's frame is only its title bar high.
        if (list->isRolledUp() && list->unrolledSize().width() > 0 && list->unrolledSize().height() > 0)
            m_unrolledSize = list->unrolledSize();
    } else {
        m_unrolledSize = QSizeF(width(), height());
    }
    if (list)
        list->setGuiObject(this);

    m_frame = new TodoWindowFrame(this);
    m_frame->setGeometry(rect());
    m_bottomPanel = new TodoWindowBottomPanel(this);
    m_topPanel = new TodoWindowTopPanel(this);
    m_todoArea = new TodoItemsArea(this);
    m_placeholder = new TodoItemsAreaPlaceholder(this);
    m_placeholder->hide();
    m_editor = new TodoItemTextView(this, m_todoArea->documentView());
    // Among the rows, so that it scrolls with them and is clipped to their area.
    m_dragPositionView = new DragPositionView(m_todoArea->documentView());
    setFocusPolicy(Qt::StrongFocus);
    setAcceptDrops(true);
    // Over the rows at the window's edges; presses on them reach the window's frame handling.
    for (const auto &area : TodoWindowGeometry::resizeAreas(QSizeF(width(), height()), true)) {
        auto *strip = new QWidget(this);
        using namespace TodoWindowGeometry;
        const Edges e = area.edges;
        if (e == LeftEdge || e == RightEdge)
            strip->setCursor(Qt::SizeHorCursor);
        else if (e == TopEdge || e == BottomEdge)
            strip->setCursor(Qt::SizeVerCursor);
        else
            strip->setCursor(TodoWindowFrame::cornerCursor(e == (LeftEdge | TopEdge) || e == (RightEdge | BottomEdge)));
        m_resizeStrips.append(strip);
    }

    // Placed once at the list's frame before the first layout places them for good.
    const double W = width(), H = height();
    m_bottomPanel->setGeometry(yDown(QRectF(0, 0, W, 25)));
    m_topPanel->setGeometry(yDown(QRectF(0, H - 22, W, 22)));
    m_todoArea->setGeometry(yDown(QRectF(0, 25, W, H - 47)));
    itemsView()->resize(0, 0);

    for (const KeyEquivalent &equivalent : keyEquivalents()) {
        auto *shortcut = new QShortcut(equivalent.keys, this);
        shortcut->setContext(Qt::WindowShortcut);
        const auto command = equivalent.command;
        connect(shortcut, &QShortcut::activated, this,
                [this, command] { TodoWindowController::current().windowCommand(this, command); });
    }
    auto *find = new QShortcut(QKeySequence::Find, this);
    find->setContext(Qt::WindowShortcut);
    connect(find, &QShortcut::activated, this, &TodoWindow::focusSearchField);
    // The rows have the keys when the window becomes active, not the first field of the window.
    setFocus(Qt::OtherFocusReason);
    // The editor and the text fields would otherwise claim some of these keys (Ctrl+E moves to
    // the end of the line in a text field on X11).
    m_editor->installEventFilter(this);
    for (QLineEdit *field : findChildren<QLineEdit *>())
        field->installEventFilter(this);

    setupFromData();
}

TodoWindow::~TodoWindow()
{
    if (TodoWindowController::current().currentWindow() == this)
        TodoWindowController::current().setCurrentWindow(nullptr);
    m_editor->endEditing();
    // Off the screen while the window is whole: the focus leaving its fields ends their edits,
    // which reach back into the window.
    QWidget::hide();
    // Rows go before the views they are drawn in.
    qDeleteAll(m_todoViews);
    m_todoViews.clear();
    m_rowIndex.clear();
}

void TodoWindow::dragEnterEvent(QDragEnterEvent *event)
{
    passDropEventToRows(event);
}

void TodoWindow::dragMoveEvent(QDragMoveEvent *event)
{
    passDropEventToRows(event);
}

void TodoWindow::dragLeaveEvent(QDragLeaveEvent *event)
{
    QDragLeaveEvent leave;
    itemsView()->dragLeaveEvent(&leave);
    event->accept();
}

void TodoWindow::dropEvent(QDropEvent *event)
{
    passDropEventToRows(event);
}

void TodoWindow::passDropEventToRows(QDropEvent *event)
{
    // The same event at the same place of the rows' view, which may lie above or below the rows;
    // handed to the view directly, as Qt would pass it back up to this window.
    const QPointF at = itemsView()->mapFrom(this, event->position());
    if (event->type() == QEvent::Drop) {
        QDropEvent drop(at, event->possibleActions(), event->mimeData(), event->buttons(), event->modifiers());
        itemsView()->dropEvent(&drop);
        event->setDropAction(drop.dropAction());
        event->setAccepted(drop.isAccepted());
        return;
    }
    if (event->type() == QEvent::DragEnter) {
        QDragEnterEvent enter(at.toPoint(), event->possibleActions(), event->mimeData(), event->buttons(),
                              event->modifiers());
        itemsView()->dragEnterEvent(&enter);
        event->setDropAction(enter.dropAction());
        event->setAccepted(enter.isAccepted());
        return;
    }
    QDragMoveEvent move(at.toPoint(), event->possibleActions(), event->mimeData(), event->buttons(), event->modifiers());
    itemsView()->dragMoveEvent(&move);
    event->setDropAction(move.dropAction());
    event->setAccepted(move.isAccepted());
}

TodoItemsView *TodoWindow::itemsView() const
{
    return m_todoArea->documentView();
}

QRect TodoWindow::yDown(const QRectF &windowRect) const
{
    return FlippedGeometry::localToYDown(windowRect, height()).toRect();
}

// ---- Binding

void TodoWindow::setData(const std::shared_ptr<TodoListData> &list)
{
    m_list = list;
}

TodoItemView *TodoWindow::createViewForTodoItem(const std::shared_ptr<TodoData> &todo)
{
    const auto list = data();
    if (!todo || !list || todo->list() != list)
        return nullptr;
    // The window lays out the text of the rows on screen and near it (layOutRowsInView).
    auto *row = new TodoItemView(todo, std::floor(width() - 2 * TodoWindowLayout::kBorder), this, true);
    row->setParent(this);
    m_rowIndex.insert(row, m_todoViews.size());
    m_todoViews.append(row);
    itemsView()->update();
    return row;
}

void TodoWindow::rebuildRowIndex()
{
    m_rowIndex.clear();
    m_rowIndex.reserve(m_todoViews.size());
    for (qsizetype i = 0; i < m_todoViews.size(); ++i)
        m_rowIndex.insert(m_todoViews[i], i);
}

qsizetype TodoWindow::indexOfRow(const TodoItemView *row) const
{
    return m_rowIndex.value(row, NotFound);
}

int TodoWindow::indexOfTodoData(const TodoData *todo) const
{
    if (!todo)
        return -1;
    const auto *row = qobject_cast<const TodoItemView *>(todo->guiObject());
    return row ? int(indexOfRow(row)) : -1;
}

bool TodoWindow::hasRow(const QObject *row) const
{
    const auto *view = qobject_cast<const TodoItemView *>(row);
    return view && m_rowIndex.contains(view);
}

void TodoWindow::setupFromData()
{
    m_editor->endEditing();
    while (!m_todoViews.isEmpty()) {
        TodoItemView *row = m_todoViews.takeLast();
        m_rowIndex.remove(row);
        delete row;
    }
    // A hidden list makes its rows when it is first shown: a database of many lists starts as fast
    // as the lists on screen allow, and its hidden lists cost no memory for rows.
    const auto list = data();
    m_rowsPending = list && !list->isVisible() && !m_everShown;
    if (list && !m_rowsPending)
        for (const auto &todo : list->visibleTodos())
            createViewForTodoItem(todo);
    setupFontColor();
    setupBackgroundColor();
    setupBackgroundImage();
    setupFloating();
    setupOpacity();
    setupRolledUp();
    setupTitle();
    setupAllIcons();
    setupShowOnAllSpaces();
    layoutItems();
    pickupPosition();
    TodoAccessibility::rowsChanged(itemsView());
}

void TodoWindow::buildPendingRows()
{
    m_everShown = true;
    if (m_rowsPending)
        setupFromData();
}

void TodoWindow::reloadTodoData()
{
    if (m_rowsPending)
        return; // made from the list as it is then, once shown
    const auto list = data();
    // 1. What to keep: the anchors and the selection by GUID, the rows by GUID.
    auto guidAt = [this](qsizetype index) {
        return (index >= 0 && index < m_todoViews.size()) ? m_todoViews[index]->dataGuid() : QString();
    };
    const QString lastSelectedGuid = guidAt(m_lastSelectedIndex);
    const QString lastShiftGuid = guidAt(m_lastShiftSelectedIndex);
    const QString firstKeyShiftGuid = guidAt(m_firstKeyShiftSelectedIndex);
    const bool anchorBelowEnd = m_firstKeyShiftSelectedIndex < m_lastShiftSelectedIndex;
    QStringList selectedGuids;
    QHash<QString, TodoItemView *> rowsByGuid;
    for (TodoItemView *row : std::as_const(m_todoViews)) {
        if (row->selected())
            selectedGuids.append(row->dataGuid());
        rowsByGuid.insert(row->dataGuid(), row);
    }
    m_todoViews.clear();
    m_rowIndex.clear();

    // 2. The rows of the todos shown, in order: kept or made. The todos shown come from one walk
    // of the tree (asking each todo about its ancestors would cost the square of the depth).
    if (list) {
        const TodoData::List visible = list->visibleTodos();
        QSet<const TodoData *> shown;
        shown.reserve(visible.size());
        for (const auto &todo : visible) {
            shown.insert(todo.get());
            if (TodoItemView *kept = rowsByGuid.take(todo->guid())) {
                m_rowIndex.insert(kept, m_todoViews.size());
                m_todoViews.append(kept);
            } else {
                createViewForTodoItem(todo);
            }
        }
        for (const auto &todo : list->allTodos())
            if (!shown.contains(todo.get()) && todo->guiObject())
                todo->setGuiObject(nullptr);
    }

    // 3. The rest go.
    TodoWindowController &controller = TodoWindowController::current();
    for (TodoItemView *row : std::as_const(rowsByGuid)) {
        if (m_editor->row() == row)
            m_editor->endEditing();
        if (controller.currentTodoItem() == row) {
            row->setData(nullptr);
            controller.setCurrentTodoItem(nullptr);
        }
        delete row;
    }

    // 4. The selection: rows kept keep their flag, new rows start unselected.
    const auto db = list ? list->database() : nullptr;
    auto rowOfGuid = [&](const QString &guid) -> TodoItemView * {
        const auto todo = db && !guid.isEmpty() ? db->todoWithGuid(guid) : nullptr;
        if (!todo || todo->list() != list)
            return nullptr;
        auto *row = qobject_cast<TodoItemView *>(todo->guiObject());
        return (row && m_rowIndex.contains(row)) ? row : nullptr;
    };
    for (const QString &guid : std::as_const(selectedGuids))
        if (TodoItemView *row = rowOfGuid(guid))
            row->setSelected(true);

    // 5. The keyboard anchor and the end of its range.
    TodoItemView *anchor = rowOfGuid(firstKeyShiftGuid);
    if (!firstKeyShiftGuid.isEmpty() && !lastShiftGuid.isEmpty() && selectedGuids.contains(firstKeyShiftGuid)
        && selectedGuids.contains(lastShiftGuid) && anchor) {
        m_firstKeyShiftSelectedIndex = indexOfRow(anchor);
        qsizetype end = m_firstKeyShiftSelectedIndex;
        if (anchorBelowEnd) {
            while (end + 1 < m_todoViews.size() && m_todoViews[end + 1]->selected())
                ++end;
        } else {
            while (end - 1 >= 0 && m_todoViews[end - 1]->selected())
                --end;
        }
        m_lastShiftSelectedIndex = end;
    } else {
        m_firstKeyShiftSelectedIndex = NotFound;
        m_lastShiftSelectedIndex = NotFound;
    }

    // 6. The last selected row.
    if (!lastSelectedGuid.isEmpty()) {
        TodoItemView *last = rowOfGuid(lastSelectedGuid);
        m_lastSelectedIndex = last ? indexOfRow(last) : m_lastShiftSelectedIndex;
    } else {
        m_lastSelectedIndex = NotFound;
    }

    // 7.
    for (TodoItemView *row : std::as_const(m_todoViews)) {
        row->setupCheckboxImages();
        row->layout();
    }
    layoutItems();
    itemsView()->update();
    TodoAccessibility::rowsChanged(itemsView());
}

// ---- Visibility

void TodoWindow::show()
{
    if (const auto list = data(); list && !list->isVisible())
        list->setIsVisible(true);
    buildPendingRows();
    pickupPosition();
    setupOpacity();
    QWidget::show();
    raise();
}

void TodoWindow::hide()
{
    if (const auto list = data())
        list->setIsVisible(false);
    windowWillClose();
    QWidget::hide();
}

void TodoWindow::closeWindow()
{
    m_editor->endEditing();
    windowWillClose();
    QWidget::hide();
}

bool TodoWindow::isKeyWindow() const
{
    return isActiveWindow();
}

void TodoWindow::makeKeyAndOrderFront()
{
    buildPendingRows();
    QWidget::show();
    raise();
    QWidget::activateWindow();
}

void TodoWindow::activateWindow(bool unroll)
{
    const auto list = data();
    if (!list)
        return;
    const bool wasVisible = list->isVisible();
    list->setIsVisible(true);
    show();
    raise();
    QWidget::activateWindow();
    bool unrolled = false;
    if (unroll && list->isRolledUp()) {
        list->setIsRolledUp(false);
        setupRolledUp();
        m_temporaryDerolled = false;
        unrolled = true;
    }
    if (!wasVisible || unrolled)
        TodoModelDelegate::current().markListChanged(*list);
}

void TodoWindow::display()
{
    update();
    m_frame->update();
    itemsView()->update();
}

bool TodoWindow::isDefault() const
{
    const auto list = data();
    const auto db = list ? list->database() : nullptr;
    return db && db->defaultList() == list;
}

// ---- Appearance

void TodoWindow::setupTitle()
{
    const auto list = data();
    const QString title = list ? list->title() : QString();
    setWindowTitle(title);
    m_topPanel->setTitle(title);
}

void TodoWindow::setupFontColor()
{
    m_topPanel->setupFontColor();
    for (TodoItemView *row : std::as_const(m_todoViews))
        row->setupFontColor();
}

void TodoWindow::setupBackgroundColor()
{
    const auto list = data();
    if (!list)
        return;
    const ColorInt background = list->backgroundColor();
    const ColorInt text = list->fontColor();
    if (isColorDark(background) && isColorDark(text)) {
        list->setFontColor(0xFFFFFF);
        setupFontColor();
    } else if (!isColorDark(background) && text == 0xFFFFFF) {
        list->setFontColor(0x2B2B2B);
        setupFontColor();
    }
    setupAllIcons();
    for (TodoItemView *row : std::as_const(m_todoViews))
        if (const auto todo = row->data(); todo && todo->isUrgent())
            todo->setupFontColor();
    m_todoArea->setBackground(colorFromInt(background), isColorDark(background));
    redrawBackground();
}

void TodoWindow::setupBackgroundImage()
{
    m_backgroundImage = QImage();
    const auto list = data();
    if (list && list->backgroundImage()) {
        const QString path = *list->backgroundImage();
        m_backgroundImage = QImage(path);
        if (m_backgroundImage.isNull())
            qWarning("Warning! Failed to load background image for window %s, image path = %s",
                     qUtf8Printable(windowTitle()), qUtf8Printable(path));
    }
    redrawBackground();
}

void TodoWindow::redrawBackground()
{
    m_frame->update();
}

void TodoWindow::setupFloating()
{
    const auto list = data();
    const bool floating = list && list->isFloating();
    if (bool(windowFlags() & Qt::WindowStaysOnTopHint) != floating) {
        // Changing the flags takes a shown window off the screen.
        const bool shown = isVisible();
        setWindowFlag(Qt::WindowStaysOnTopHint, floating);
        if (shown)
            QWidget::show();
    }
    setupShowOnAllSpaces();
}

void TodoWindow::setupShowOnAllSpaces()
{
    const TodoPreferences *prefs = TodoPreferences::prefs();
    AllWorkspaces::apply(windowHandle(), prefs && prefs->showListsOnAllSpaces());
}

void TodoWindow::setupOpacity()
{
    const auto list = data();
    const TodoPreferences *prefs = TodoPreferences::prefs();
    if (!list || !prefs)
        return;
    const bool translucent = list->isTranslucent();
    double opacity;
    if (isActiveWindow())
        opacity = translucent ? prefs->translucentWindowOpacity() : prefs->activeWindowOpacity();
    else
        opacity = translucent ? prefs->inactiveTranslucentWindowOpacity() : prefs->inactiveWindowOpacity();
    setWindowOpacity(opacity);
}

bool TodoWindow::useWhiteIcons() const
{
    const auto list = data();
    return list && isColorDark(list->backgroundColor());
}

void TodoWindow::setupAllIcons()
{
    const bool white = useWhiteIcons();
    m_topPanel->setUseWhiteIcons(white);
    m_bottomPanel->setUseWhiteIcons(white);
    for (TodoItemView *row : std::as_const(m_todoViews))
        row->setupAllIcons();
}

void TodoWindow::setupRolledUp()
{
    const auto list = data();
    const bool expanded = !list || !list->isRolledUp() || m_temporaryDerolled;
    m_bottomPanel->setVisible(expanded);
    m_todoArea->setVisible(expanded);
    if (!expanded)
        m_placeholder->hide();
    if (expanded && !m_temporaryDerolled)
        m_topPanel->setShowsTooltips(true);
    else if (!expanded)
        m_topPanel->setShowsTooltips(false);
    layoutItems();
    placeResizeStrips();
    m_frame->update();
}

void TodoWindow::pickupPosition()
{
    const auto list = data();
    if (!list)
        return;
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
                                                           list->lastUsedFrame(), screens);
    const QRectF target = frame ? *frame : list->lastUsedFrame();
    if (target.width() > 0 && target.height() > 0)
        setFrame(target);
}

void TodoWindow::saveScreenAndFrame()
{
    const auto list = data();
    if (!list)
        return;
    const QRectF frame = frameYUp();
    list->setLastUsedFrame(frame);
    const QScreen *shown = screen();
    if (!shown) {
        list->setLastUsedScreen(QString());
        return;
    }
    // A rolled-up list is recorded as it stands unrolled, its top edge kept.
    QRectF recorded = frame;
    if (list->isRolledUp()) {
        const QSizeF unrolled = list->unrolledSize().height() > 0 ? list->unrolledSize() : m_unrolledSize;
        recorded = QRectF(frame.x(), frame.y() + frame.height() - unrolled.height(), frame.width(), unrolled.height());
    }
    const ScreenInfo info = ScreenInfo::fromScreen(*shown);
    list->setLastUsedScreen(info.identifier);
    list->mutableKnownScreenFrames().insert(info.identifier, TodoWindowPlacement::screenEntry(recorded, info.frame));
    TodoModelDelegate::current().markListChanged(*list);
}

QRectF TodoWindow::snapNewFrame(const QRectF &frame) const
{
    QList<QRectF> screens;
    for (const QScreen *screen : QGuiApplication::screens())
        screens.append(ScreenInfo::fromScreen(*screen).visibleFrame);
    QList<TodoWindowPlacement::OtherWindow> others;
    for (TodoListWindow *window : TodoWindowController::current().madeListWindows()) {
        auto *other = qobject_cast<TodoWindow *>(window ? window->object() : nullptr);
        if (!other || other == this || !other->isVisible() || !other->screen())
            continue;
        others.append({other->frameYUp(), ScreenInfo::fromScreen(*other->screen()).frame});
    }
    return TodoWindowPlacement::snapNewFrame(frame, frameYUp(), m_resizing, screens, others);
}

void TodoWindow::saveUnrolledSize()
{
    if (const auto list = data())
        list->setUnrolledSize(frameYUp().size());
}

void TodoWindow::toggleRolledUp()
{
    const auto list = data();
    if (!list)
        return;
    if (!list->isRolledUp())
        saveUnrolledSize();
    if (m_temporaryDerolled) {
        m_temporaryDerolled = false;
        list->setIsRolledUp(false);
    } else {
        list->setIsRolledUp(!list->isRolledUp());
    }
    setupRolledUp();
    TodoModelDelegate::current().markListChanged(*list);
}

void TodoWindow::temporaryDerollUp()
{
    const auto list = data();
    const TodoPreferences *prefs = TodoPreferences::prefs();
    if (!list || !prefs || !prefs->shouldUnrollWhenMouseOver() || !list->isVisible() || !list->isRolledUp())
        return;
    raise();
    m_temporaryDerolled = true;
    setupRolledUp();
    const QRectF frame = frameYUp();
    const QSizeF unrolled = list->unrolledSize().height() > 0 ? list->unrolledSize() : m_unrolledSize;
    setFrame(QRectF(frame.x(), frame.y() + frame.height() - unrolled.height(), frame.width(), unrolled.height()));
}

void TodoWindow::placeResizeStrips()
{
    const auto list = data();
    // A rolled-up list, even one unrolled for the moment, is not resized.
    const bool shown = list && !list->isRolledUp();
    const auto areas = TodoWindowGeometry::resizeAreas(QSizeF(width(), height()), true);
    // The bars' buttons near the edges stay clickable, but for the outer band every edge keeps:
    // the corners' squares leave them out inside that band.
    const int band = int(TodoWindowGeometry::kResizeEdgeWidth);
    const QRegion outerBand = QRegion(rect()) - QRegion(rect().adjusted(band, band, -band, -band));
    QRegion buttons;
    for (const QWidget *button : {static_cast<QWidget *>(m_topPanel->closeButton()),
                                  static_cast<QWidget *>(m_topPanel->settingsButtonWidget()),
                                  static_cast<QWidget *>(m_bottomPanel->buttonAddItem()),
                                  static_cast<QWidget *>(m_bottomPanel->buttonSettings())})
        if (button && button->parentWidget() && button->parentWidget()->isVisibleTo(this))
            buttons += QRect(button->mapTo(this, QPoint(0, 0)), button->size());
    buttons -= outerBand;
    for (qsizetype i = 0; i < m_resizeStrips.size() && i < areas.size(); ++i) {
        QWidget *strip = m_resizeStrips[i];
        const QRect place = yDown(areas[i].rect);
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

void TodoWindow::applyShape()
{
    if (!m_shaped) {
        if (!mask().isEmpty())
            clearMask();
        return;
    }
    setMask(TodoWindowFrame::shape(size()));
}

// ---- Layout

QRectF TodoWindow::frameYUp() const
{
    return FlippedGeometry::current().toYUp(QRectF(geometry()));
}

void TodoWindow::layoutItems()
{
    // Without its rows a hidden list would take the height of an empty one.
    if (m_delayLayout || m_rowsPending)
        return;
    QRectF frame = frameYUp();
    const auto list = data();
    if (list && !list->isRolledUp() && m_unrolledSize.height() != frame.height()) {
        const double top = frame.y() + frame.height();
        frame = QRectF(frame.x(), top - m_unrolledSize.height(), m_unrolledSize.width(), m_unrolledSize.height());
    }
    setFrame(frame);
}

void TodoWindow::setFrame(const QRectF &requested)
{
    m_forceDisplay = true;
    m_settingFrame = true;
    const QRectF snapped = m_noSnapping ? requested : snapNewFrame(requested);
    const QRectF laid = layoutItemsForFrame(snapped);
    if (const auto list = data(); list && laid != list->lastUsedFrame()) {
        list->setLastUsedFrame(laid);
        TodoModelDelegate::current().markListChanged(*list);
    }
    setGeometry(FlippedGeometry::current().toYDown(laid).toRect());
    m_frame->setGeometry(rect());
    placeResizeStrips();
    applyShape();
    m_settingFrame = false;
    m_forceDisplay = false;
}

double TodoWindow::measureRows(int width, bool scrollerNeeded, bool force)
{
    m_scrollerNeeded = scrollerNeeded;
    Q_UNUSED(force);
    for (TodoItemView *row : std::as_const(m_todoViews)) {
        // An unchanged width would not lay the row out again, but the room the scroller takes
        // from the text may differ from the row's last layout. Rows without laid-out text only
        // estimate their height again.
        if (row->width() != width)
            row->setWidth(width);
        else if (row->laidOutWithScroller() != scrollerNeeded)
            row->layout();
    }
    layOutRowsInView();
    double height = 2 * TodoWindowLayout::kRowsMargin;
    for (const TodoItemView *row : std::as_const(m_todoViews))
        height += row->contentHeight();
    return height;
}

double TodoWindow::rowsReach() const
{
    // A window of automatic height may grow to the screen's height during the layout.
    double reach = m_todoArea->viewport()->height();
    if (const QScreen *shown = screen())
        reach = std::max(reach, double(shown->availableGeometry().height()));
    return std::max(reach, TodoWindowLayout::kNoScreenMaximum);
}

void TodoWindow::layOutRowsInView()
{
    if (m_todoViews.isEmpty())
        return;
    // The rows' tops from the top of the rows (y down), with the heights they have now.
    const double viewTop = m_todoArea->verticalScrollBar()->value();
    const double reach = rowsReach();
    const double margin = reach / 2;
    qsizetype anchor = 0;
    double top = TodoWindowLayout::kRowsMargin;
    double anchorTop = top;
    {
        double y = top;
        for (qsizetype i = 0; i < m_todoViews.size(); ++i) {
            const double h = m_todoViews[i]->contentHeight();
            if (y + h > viewTop || i + 1 == m_todoViews.size()) {
                anchor = i;
                anchorTop = y;
                break;
            }
            y += h;
        }
    }
    if (!m_scrollAnchor.row) {
        m_scrollAnchor.row = m_todoViews[anchor];
        m_scrollAnchor.offset = viewTop - anchorTop;
    }
    // The rows on screen and half a screen either way get their text laid out; the height of a
    // row above the one at the top of the view moves the view with it (undone after stacking).
    double above = 0;
    for (qsizetype i = anchor - 1; i >= 0 && above < margin; --i) {
        TodoItemView *row = m_todoViews[i];
        if (!row->hasLaidOutText() && row->layOutText())
            m_scrollAnchor.shifted = true;
        above += row->contentHeight();
    }
    double below = anchorTop - viewTop;
    for (qsizetype i = anchor; i < m_todoViews.size() && below < reach + margin; ++i) {
        TodoItemView *row = m_todoViews[i];
        if (!row->hasLaidOutText() && row->layOutText() && i == anchor)
            m_scrollAnchor.shifted = true;
        below += row->contentHeight();
    }
    // Rows far from the view give their documents back; their heights stay as measured.
    double y = TodoWindowLayout::kRowsMargin;
    const double keepFrom = viewTop - 3 * reach, keepTo = viewTop + 4 * reach;
    for (TodoItemView *row : std::as_const(m_todoViews)) {
        const double h = row->contentHeight();
        if (row->hasLaidOutText() && (y + h < keepFrom || y > keepTo))
            row->releaseText();
        y += h;
    }
}

bool TodoWindow::rowsInViewLaidOut() const
{
    const double viewTop = m_todoArea->verticalScrollBar()->value();
    const double margin = rowsReach() / 4;
    const double from = viewTop - margin, to = viewTop + m_todoArea->viewport()->height() + margin;
    const TodoItemsView *view = itemsView();
    auto it = std::upper_bound(m_todoViews.begin(), m_todoViews.end(), from,
                               [view](double y, const TodoItemView *row) { return y < view->rowRect(row).bottom(); });
    for (; it != m_todoViews.end() && view->rowRect(*it).top() <= to; ++it)
        if (!(*it)->hasLaidOutText())
            return false;
    return true;
}

void TodoWindow::relayoutRows()
{
    if (m_settingFrame || m_delayLayout || m_rowsPending)
        return;
    m_settingFrame = true;
    const QRectF before = frameYUp();
    const QRectF laid = layoutItemsForFrame(before);
    if (laid != before)
        setGeometry(FlippedGeometry::current().toYDown(laid).toRect());
    m_settingFrame = false;
}

void TodoWindow::rowsScrolled()
{
    if (m_layingOutRows || m_settingFrame || m_delayLayout || m_rowsPending || rowsInViewLaidOut())
        return;
    relayoutRows();
}

void TodoWindow::rowHeightChanged(TodoItemView *row)
{
    Q_UNUSED(row);
    if (m_relayoutPosted)
        return;
    m_relayoutPosted = true;
    QTimer::singleShot(0, this, [this] {
        m_relayoutPosted = false;
        relayoutRows();
    });
}

QRectF TodoWindow::layoutItemsForFrame(const QRectF &frame)
{
    if (m_delayLayout)
        return frameYUp();
    using namespace TodoWindowLayout;
    const auto list = data();
    Input in;
    in.frame = frame;
    in.rolledUp = list && list->isRolledUp() && !m_temporaryDerolled;
    const TodoPreferences *prefs = TodoPreferences::prefs();
    in.automaticHeight = prefs && prefs->automaticHeightCalculation();
    if (const QScreen *shown = screen())
        in.screenVisibleHeight = ScreenInfo::fromScreen(*shown).visibleFrame.height();
    in.currentDocumentHeight = itemsView()->height();
    in.currentClipHeight = m_todoArea->viewport()->height();
    m_scrollAnchor = {};

    // Scrolling during the layout lays out no rows of its own.
    const QScopedValueRollback<bool> layingOut(m_layingOutRows, true);
    const Result r = TodoWindowLayout::layoutItemsForFrame(
        in, [this](int width, bool scroller, bool force) { return measureRows(width, scroller, force); });
    const double H = r.frame.height();
    auto place = [H](QWidget *widget, const QRectF &rect) {
        widget->setGeometry(FlippedGeometry::localToYDown(rect, H).toRect());
    };

    if (r.rolledUp) {
        place(m_topPanel, r.titleBar);
        m_topPanel->layout();
        return r.frame;
    }

    m_scrollerNeeded = r.scrollerNeeded;
    const double D = r.documentHeight;
    itemsView()->resize(int(r.documentView.width()), int(D));
    place(m_todoArea, r.itemsArea);
    if (r.placeholder.isEmpty()) {
        m_placeholder->hide();
    } else {
        place(m_placeholder, r.placeholder);
        m_placeholder->show();
    }

    QList<int> heights;
    heights.reserve(m_todoViews.size());
    for (const TodoItemView *row : std::as_const(m_todoViews))
        heights.append(int(row->frame().height()));
    const QList<double> origins = stackRows(heights, D);
    for (qsizetype i = 0; i < m_todoViews.size(); ++i)
        m_todoViews[i]->setFrameOrigin(QPointF(0, origins[i]));

    if (const TodoItemView *top = m_todoArea->topVisibleItem()) {
        const QRectF f = top->frame();
        if (const auto bottom = keepTopRow(TopRow{f.y(), f.height(), m_todoArea->topVisibleItemOffset()},
                                           r.areaHeight, D)) {
            m_todoArea->scrollToVisibleBottom(*bottom);
            m_todoArea->resetTopVisibleItemAndOffset();
        }
    } else if (m_scrollAnchor.row && m_scrollAnchor.shifted && m_rowIndex.contains(m_scrollAnchor.row)) {
        // Rows above the view were laid out and took another height than estimated: the row at
        // the top of the view stays where it was.
        const double top = itemsView()->rowRect(m_scrollAnchor.row).top();
        m_todoArea->verticalScrollBar()->setValue(int(std::lround(top + m_scrollAnchor.offset)));
    }
    m_scrollAnchor = {};

    // The scroller shows while the pointer is over the rows (the area shows it on entering).
    m_todoArea->setHasVerticalScroller(m_scrollerNeeded && m_todoArea->underMouse());

    place(m_bottomPanel, r.bottomBar);
    m_bottomPanel->layout();
    place(m_topPanel, r.titleBar);
    m_topPanel->layout();
    if (list && !list->isRolledUp())
        m_unrolledSize = r.frame.size();
    m_editor->followRow();
    itemsView()->update();
    return r.frame;
}

void TodoWindow::resizeEvent(QResizeEvent *)
{
    m_frame->setGeometry(rect());
    placeResizeStrips();
    applyShape();
    // A size given from outside (the window system) is laid out like any other frame; one that a
    // window manager's resize gave is held to the minimum size and recorded.
    if (!m_settingFrame && !m_delayLayout) {
        m_settingFrame = true;
        const QRectF given = frameYUp();
        const QRectF requested =
            m_systemResizing ? TodoWindowGeometry::atLeast(given, QSizeF(minimumFrameSize())) : given;
        const QRectF laid = layoutItemsForFrame(requested);
        if (laid.size() != given.size() || (m_systemResizing && laid != given))
            setGeometry(FlippedGeometry::current().toYDown(laid).toRect());
        m_settingFrame = false;
        if (m_systemResizing)
            saveScreenAndFrame();
    }
}

void TodoWindow::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::ActivationChange) {
        if (isActiveWindow())
            windowDidBecomeKey();
        else
            windowDidResignKey();
    }
    QWidget::changeEvent(event);
}

// ---- Window delegate

void TodoWindow::windowDidBecomeKey()
{
    // Menu key equivalents act on the window the user is in, whether it was clicked, switched
    // to or shown.
    TodoWindowController::current().setCurrentWindow(this);
    setupOpacity();
    redrawBackground();
    m_topPanel->setIgnoreFirstMouseDown(true);
}

void TodoWindow::windowDidResignKey()
{
    TodoWindowController &controller = TodoWindowController::current();
    // Another window may have become current first.
    if (controller.currentWindow() == this)
        controller.setCurrentWindow(nullptr);
    m_topPanel->endTitleEditing(true);
    m_editor->endEditing();
    // Nothing keeps the keys: the rows have them when the window is active again.
    setFocus(Qt::OtherFocusReason);
    setupOpacity();
    redrawBackground();
    if (const auto *row = qobject_cast<const TodoItemView *>(controller.currentTodoItem());
        row && m_rowIndex.contains(row))
        controller.setCurrentTodoItem(nullptr);
    selectSingleItem(nullptr);
}

const QList<TodoWindow::KeyEquivalent> &TodoWindow::keyEquivalents()
{
    using Command = TodoWindowController::WindowCommand;
    // Removing the list is Ctrl+Shift+Backspace: Ctrl+Alt+Backspace can end the X server.
    static const QList<KeyEquivalent> table = {
        {QKeySequence(Qt::CTRL | Qt::Key_E), Command::ExportTodos},
        {QKeySequence(Qt::CTRL | Qt::Key_L), Command::MailTodos},
        {QKeySequence(Qt::CTRL | Qt::Key_P), Command::PrintTodos},
        {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Backspace), Command::RemoveList},
        {QKeySequence(Qt::CTRL | Qt::META | Qt::Key_Backspace), Command::RemoveCompletedTodos},
    };
    return table;
}

std::optional<TodoWindowController::WindowCommand> TodoWindow::keyEquivalentFor(const QKeySequence &keys)
{
    for (const KeyEquivalent &equivalent : keyEquivalents())
        if (equivalent.keys == keys)
            return equivalent.command;
    return std::nullopt;
}

bool TodoWindow::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_watchedHandle) {
        switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:
            becomeKeyAtPress();
            break;
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
            if (passKeyToActiveWindow(event))
                return true;
            break;
        default:
            break;
        }
        return QWidget::eventFilter(watched, event);
    }
    if (event->type() == QEvent::ShortcutOverride) {
        const auto *key = static_cast<QKeyEvent *>(event);
        // Left unclaimed, the window's shortcut takes the key.
        if (keyEquivalentFor(QKeySequence(key->keyCombination())))
            return true;
    }
    return QWidget::eventFilter(watched, event);
}

RichText TodoWindow::exportTasks(bool withTitle) const
{
    const TodoPreferences *prefs = TodoPreferences::prefs();
    const bool noEmptyLine = prefs && prefs->taskExportNoEmptyLine();
    const QFont font = TodoDefaultAppearance::defaultFont(prefs);
    auto inDefaultFont = [&font](const QString &plain) {
        RichText text(plain);
        TodoImportText::changeFontKeepingTraits(text, font);
        return text;
    };

    RichText out;
    if (withTitle) {
        RichTextFormat titleFormat;
        titleFormat.fontFamily = QStringLiteral("Helvetica");
        titleFormat.bold = true;
        titleFormat.fontSize = font.pointSizeF();
        out.append(windowTitle() + (noEmptyLine ? QStringLiteral("\n") : QStringLiteral("\n\n")), titleFormat);
    }
    const RichText prefix = inDefaultFont(prefs ? prefs->taskExportPrefix() : QString());
    const QString suffixText = prefs ? prefs->taskExportSuffix() : QString();
    const RichText suffix = inDefaultFont(noEmptyLine ? suffixText + QStringLiteral("\n")
                                                      : QStringLiteral("\n") + suffixText + QStringLiteral("\n"));
    const bool completed = prefs && prefs->taskExportCompleted();
    const bool numbers = prefs && prefs->taskExportAddNumbers();
    int n = 0;
    for (const TodoItemView *row : m_todoViews) {
        const auto todo = row->data();
        if (!todo || (todo->isCompleted() && !completed))
            continue;
        ++n;
        out.append(numbers ? inDefaultFont(QStringLiteral("%1. ").arg(n)) : prefix);
        out.append(row->taskTextToPrint());
        out.append(suffix);
    }
    return out;
}

// ---- Rows: drawing, options buttons, editing

void TodoWindow::rowNeedsDisplay(TodoItemView *row)
{
    itemsView()->update(itemsView()->rowRect(row).toAlignedRect());
    if (m_editor->row() == row)
        m_editor->followRow();
}

void TodoWindow::hideAllTodoSettingsButtonsButOne(TodoAnimatedButton *button)
{
    for (TodoItemView *row : std::as_const(m_todoViews))
        if (row->hasSettingsButton() && row->settingsButton() != button)
            row->settingsButton()->hide();
}

bool TodoWindow::isEditingRow(const TodoItemView *row) const
{
    return row && m_editor->row() == row;
}

QRect TodoWindow::editorRect(const TodoItemView *row) const
{
    const QPointF origin = itemsView()->rowRect(row).topLeft() + row->textOrigin();
    const double height = qMax(row->frames().editor.height(), row->document()->size().height());
    return QRect(int(std::floor(origin.x())), int(std::floor(origin.y())), qMax(1, int(row->editorWidth())),
                 int(std::ceil(height)));
}

void TodoWindow::endEditing()
{
    m_editor->endEditing();
}

// ---- Selection and focus

void TodoWindow::selectSingleItem(QObject *object)
{
    auto *selected = qobject_cast<TodoItemView *>(object);
    if (selected && !m_rowIndex.contains(selected))
        selected = nullptr;
    for (TodoItemView *row : std::as_const(m_todoViews))
        if (row->selected() != (row == selected))
            row->setSelected(row == selected);
    m_lastSelectedIndex = selected ? indexOfRow(selected) : NotFound;
    m_lastShiftSelectedIndex = NotFound;
    m_firstKeyShiftSelectedIndex = NotFound;
    if (selected) {
        selected->settingsButton()->performShowing();
        scrollToItem(m_lastSelectedIndex);
    }
}

namespace {
// The window's rows as the selection code sees them.
class RowsOf : public TodoWindowSelection::Rows
{
public:
    explicit RowsOf(const QList<TodoItemView *> &rows) : m_rows(rows) {}
    qsizetype count() const override { return m_rows.size(); }
    bool isSelected(qsizetype index) const override { return m_rows[index]->selected(); }
    void setSelected(qsizetype index, bool selected) override { m_rows[index]->setSelected(selected); }

private:
    const QList<TodoItemView *> &m_rows;
};
} // namespace

TodoWindowSelection::Indexes TodoWindow::selectionIndexes() const
{
    return {m_lastSelectedIndex, m_firstKeyShiftSelectedIndex, m_lastShiftSelectedIndex};
}

void TodoWindow::setSelectionIndexes(const TodoWindowSelection::Indexes &indexes)
{
    m_lastSelectedIndex = indexes.last;
    m_firstKeyShiftSelectedIndex = indexes.anchor;
    m_lastShiftSelectedIndex = indexes.end;
}

void TodoWindow::shiftSelectTo(TodoItemView *row)
{
    RowsOf rows(m_todoViews);
    TodoWindowSelection::Indexes indexes = selectionIndexes();
    const qsizetype index = indexOfRow(row);
    const bool done = TodoWindowSelection::shiftSelectTo(rows, indexes, index, [this, &indexes](qsizetype i) {
        selectSingleItem(m_todoViews[i]);
        indexes = selectionIndexes();
    });
    if (!done)
        return;
    setSelectionIndexes(indexes);
    scrollToItem(index);
    row->settingsButton()->performShowing();
}

TodoItemView *TodoWindow::itemAtIndex(qsizetype index) const
{
    if (index < 0 || index >= m_todoViews.size()) {
        qWarning("Warning : attempt to itemAtIndex : %d. Index is out of bounds (count = %d)", int(index),
                 int(m_todoViews.size()));
        return nullptr;
    }
    return m_todoViews[index];
}

TodoItemView *TodoWindow::selectedView() const
{
    const qsizetype index = TodoWindowSelection::selectedIndex(RowsOf(m_todoViews), selectionIndexes());
    return index == NotFound ? nullptr : m_todoViews[index];
}

void TodoWindow::selectItemAtIndex(qsizetype index)
{
    if (index < 0 || index >= m_todoViews.size()) {
        qWarning("Warning : attempt to selectItemAtIndex : %d. Index is out of bounds (count = %d)", int(index),
                 int(m_todoViews.size()));
        return;
    }
    m_todoViews[index]->setSelected(true);
}

void TodoWindow::deselectItemAtIndex(qsizetype index)
{
    if (index < 0 || index >= m_todoViews.size()) {
        qWarning("Warning : attempt to deselectItemAtIndex : %d. Index is out of bounds (count = %d)", int(index),
                 int(m_todoViews.size()));
        return;
    }
    m_todoViews[index]->setSelected(false);
}

void TodoWindow::focusTask(TodoItemView *row)
{
    const qsizetype index = indexOfRow(row);
    if (index == NotFound)
        return;
    selectSingleItem(row);
    scrollToItem(index);
    m_editor->beginEditing(row);
}

bool TodoWindow::focusPrevTask(TodoItemView *row)
{
    const qsizetype index = indexOfRow(row);
    if (index == NotFound || index == 0)
        return false;
    focusTask(m_todoViews[index - 1]);
    return true;
}

bool TodoWindow::focusNextTask(TodoItemView *row)
{
    const qsizetype index = indexOfRow(row);
    if (index == NotFound || index + 1 >= m_todoViews.size())
        return false;
    focusTask(m_todoViews[index + 1]);
    return true;
}

void TodoWindow::scrollToItem(qsizetype index)
{
    if (index < 0 || index >= m_todoViews.size())
        return;
    TodoItemView *row = m_todoViews[index];
    if (!row->hasLaidOutText() && row->layOutText())
        relayoutRows();
    const QRectF rect = itemsView()->rowRect(row);
    m_todoArea->ensureVisible(0, int(rect.center().y()), 0, int(rect.height() / 2));
    // The rows laid out on the way may have moved it.
    const QRectF moved = itemsView()->rowRect(row);
    if (moved != rect)
        m_todoArea->ensureVisible(0, int(moved.center().y()), 0, int(moved.height() / 2));
}

void TodoWindow::buttonAddItemPressed()
{
    TodoItemView *selected = selectedView();
    const TodoItemView *parentRow = selected ? selected->parentView() : nullptr;
    TodoWindowController::current().userAddNewTodoAfterItem(this, selected ? selected->data() : nullptr,
                                                            parentRow ? parentRow->data() : nullptr);
}

// ---- TodoWindowRows

TodoData::List TodoWindow::todosOfRows() const
{
    TodoData::List todos;
    todos.reserve(m_todoViews.size());
    for (const TodoItemView *row : m_todoViews)
        if (const auto todo = row->data())
            todos.append(todo);
    return todos;
}

TodoData::List TodoWindow::selectedTodos() const
{
    TodoData::List todos;
    for (const TodoItemView *row : m_todoViews)
        if (const auto todo = row->data(); todo && row->selected())
            todos.append(todo);
    return todos;
}

TodoData::List TodoWindow::selectedParentTodos() const
{
    TodoData::List todos;
    for (const TodoItemView *row : m_todoViews) {
        const TodoItemView *parent = row->parentView();
        if (const auto todo = row->data(); todo && row->selected() && !(parent && parent->selected()))
            todos.append(todo);
    }
    return todos;
}

void TodoWindow::focusTodo(const std::shared_ptr<TodoData> &todo)
{
    auto *row = todo ? qobject_cast<TodoItemView *>(todo->guiObject()) : nullptr;
    if (!row || !m_rowIndex.contains(row))
        return;
    if (isVisible())
        QWidget::activateWindow();
    focusTask(row);
}

void TodoWindow::selectTodos(const TodoData::List &todos)
{
    m_editor->endEditing();
    TodoItemView *last = nullptr;
    QSet<const TodoData *> wanted;
    for (const auto &todo : todos)
        wanted.insert(todo.get());
    for (TodoItemView *row : std::as_const(m_todoViews)) {
        const auto todo = row->data();
        const bool on = todo && wanted.contains(todo.get());
        if (row->selected() != on)
            row->setSelected(on);
        if (on)
            last = row;
    }
    m_firstKeyShiftSelectedIndex = NotFound;
    m_lastShiftSelectedIndex = NotFound;
    m_lastSelectedIndex = last ? indexOfRow(last) : NotFound;
    if (last)
        scrollToItem(m_lastSelectedIndex);
}

void TodoWindow::commitEditedText()
{
    if (TodoItemView *row = m_editor->row())
        row->setTextFromTextView();
}

void TodoWindow::beep()
{
    QApplication::beep();
}

// ---- Frame: moving, resizing and clicks on the chrome

QPointF TodoWindow::globalYUp(const QPointF &globalYDown) const
{
    return FlippedGeometry::current().toYUp(globalYDown);
}

void TodoWindow::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    const QPoint at = event->position().toPoint();
    // Clicks in a series: close in time and place, like the platform's double click.
    // A double click as the platform saw it, or a later click of the series (a triple click).
    const bool series = event->type() == QEvent::MouseButtonDblClick
                        || (m_clickCount > 0
                            && event->timestamp() - m_lastPressTime <= qulonglong(QApplication::doubleClickInterval())
                            && (at - m_lastPressPosition).manhattanLength() <= QApplication::startDragDistance());
    m_clickCount = series ? m_clickCount + 1 : 1;
    m_lastPressTime = event->timestamp();
    m_lastPressPosition = at;

    QWidget *child = childAt(at);
    m_pressTarget = child;
    m_pressPosition = at;
    if (child && (child == m_topPanel || m_topPanel->isAncestorOf(child))
        && m_topPanel->pressed(m_topPanel->mapFrom(this, at), m_clickCount)) {
        toggleRolledUp();
        m_drag.reset();
        return;
    }
    // The press ends any editing in the window.
    m_topPanel->endTitleEditing(true);
    m_editor->endEditing();
    setFocus(Qt::MouseFocusReason);

    const QPointF local = FlippedGeometry::localToYUp(QPointF(event->position()), height());
    const auto list = data();
    const TodoWindowGeometry::Edges edges = (list && list->isRolledUp())
        ? TodoWindowGeometry::NoEdge
        : TodoWindowGeometry::edgesAt(QSizeF(width(), height()), local);
    m_systemResizing = false;
    // A window manager resizes with its own feedback; without one the window resizes itself.
    if (edges != TodoWindowGeometry::NoEdge && windowHandle()
        && windowHandle()->startSystemResize(TodoWindowGeometry::qtEdges(edges))) {
        qCDebug(lcFrame, "resize handed to the window manager");
        m_systemResizing = true;
        m_drag.reset();
        return;
    }
    m_drag.emplace(edges, globalYUp(event->globalPosition()), frameYUp());
    m_resizing = edges != TodoWindowGeometry::NoEdge;
    if (m_resizing)
        m_todoArea->setupTopVisibleItemAndOffset();
}

void TodoWindow::mouseDoubleClickEvent(QMouseEvent *event)
{
    mousePressEvent(event);
}

void TodoWindow::mouseMoveEvent(QMouseEvent *event)
{
    if (!m_drag || !(event->buttons() & Qt::LeftButton))
        return;
    if (!m_drag->dragged())
        m_topPanel->dragged();
    m_noSnapping = event->modifiers() & Qt::ControlModifier;
    m_movedByUser = true;
    QList<TodoWindowGeometry::ScreenFrames> screens;
    for (const QScreen *screen : QGuiApplication::screens()) {
        const ScreenInfo info = ScreenInfo::fromScreen(*screen);
        screens.append({info.frame, info.visibleFrame});
    }
    const QSizeF minimum(minimumFrameSize());
    setFrame(m_drag->frameFor(globalYUp(event->globalPosition()), minimum, std::nullopt, screens));
}

void TodoWindow::mouseReleaseEvent(QMouseEvent *event)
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
        if (target == m_topPanel || m_topPanel->isAncestorOf(target))
            m_topPanel->clicked(m_topPanel->mapFrom(this, event->position().toPoint()), m_clickCount);
        else if (target == m_bottomPanel || m_bottomPanel->isAncestorOf(target))
            m_bottomPanel->clicked(m_clickCount);
        else if (target == m_placeholder)
            m_placeholder->clicked(m_clickCount);
    }
    saveScreenAndFrame();
}

void TodoWindow::moveEvent(QMoveEvent *)
{
    if ((m_movedByUser || m_systemResizing) && !m_drag) {
        saveScreenAndFrame();
        m_movedByUser = false;
    }
}

void TodoWindow::showEvent(QShowEvent *event)
{
    // Without a compositor the transparent corners would show black.
    m_shaped = !Compositing::isActive();
    applyShape();
    // Presses and keys are looked at before any part of the window gets them (the native window
    // is made anew when the window's flags change).
    if (QWindow *handle = windowHandle(); handle && handle != m_watchedHandle) {
        m_watchedHandle = handle;
        handle->installEventFilter(this);
    }
    // Before the window is mapped: the window manager places it on its workspaces as it maps it.
    setupShowOnAllSpaces();
    QWidget::showEvent(event);
}

void TodoWindow::becomeKeyAtPress()
{
    if (isActiveWindow())
        return;
    // The window system moves the keyboard here only after it hears from the program, and keys
    // typed meanwhile still go to the note that had it: the clicked note is the active one at
    // once, and those keys are passed on to it (passKeyToActiveWindow).
    QWidget::activateWindow();
    QApplication::setActiveWindow(this);
}

bool TodoWindow::passKeyToActiveWindow(QEvent *event)
{
    if (isActiveWindow())
        return false;
    auto *active = qobject_cast<TodoWindow *>(QApplication::activeWindow());
    if (!active || active == this || !active->m_watchedHandle)
        return false;
    QCoreApplication::sendEvent(active->m_watchedHandle, event);
    return true;
}

void TodoWindow::closeEvent(QCloseEvent *event)
{
    windowWillClose();
    QWidget::closeEvent(event);
}

void TodoWindow::windowWillClose()
{
    // A list shown again starts with all its todos.
    m_bottomPanel->searchField()->clear();
    m_bottomPanel->searchField()->setPreviousStringValue(QString());
    if (const auto list = data(); list && list->isSearching())
        list->endSearching();
}

void TodoWindow::enterEvent(QEnterEvent *)
{
    showSettingsButton();
}

void TodoWindow::leaveEvent(QEvent *)
{
    if (const auto list = data(); list && m_temporaryDerolled && list->isRolledUp()) {
        m_temporaryDerolled = false;
        setupRolledUp();
    }
    hideSettingsButton();
}

void TodoWindow::showSettingsButton()
{
    m_topPanel->settingsButton()->performShowing();
}

void TodoWindow::hideSettingsButton()
{
    m_topPanel->settingsButton()->performHiding();
}

void TodoWindow::contextMenuEvent(QContextMenuEvent *event)
{
    if (event->reason() == QContextMenuEvent::Keyboard) {
        showContextMenuFromKeyboard();
        return;
    }
    TodoWindowController &controller = TodoWindowController::current();
    controller.changeCurrentWindow(this);
    if (QMenu *menu = controller.todoListPopupMenu())
        menu->popup(event->globalPos());
}

QPoint TodoWindow::showContextMenuFromKeyboard()
{
    TodoWindowController &controller = TodoWindowController::current();
    TodoItemView *row = selectedView();
    TodoItemsView *view = itemsView();
    if (row && view) {
        // The first selected row, scrolled into view, becomes the current todo.
        scrollToItem(indexOfRow(row));
        const QRectF rect = view->rowRect(row);
        controller.setCurrentTodoItem(row);
        controller.changeCurrentWindow(this);
        const QPoint at = view->mapToGlobal(QPoint(int(rect.left()) + 24, int(rect.top()) + 12));
        if (QMenu *menu = controller.todoPopupMenu())
            menu->popup(at);
        return at;
    }
    controller.changeCurrentWindow(this);
    const QPoint at = m_topPanel->mapToGlobal(QPoint(12, m_topPanel->height()));
    if (QMenu *menu = controller.todoListPopupMenu())
        menu->popup(at);
    return at;
}

// ---- Search and fonts

void TodoWindow::searchTextEdited(const QString &text)
{
    TodoSearchField *field = m_bottomPanel->searchField();
    m_shouldBeepIfNothingFound = text.size() > field->previousStringValue().size();
    field->setPreviousStringValue(text);
    const auto list = data();
    if (!list)
        return;
    if (text.isEmpty())
        list->endSearching();
    else
        list->searchTodosForQueryString(text);
}

void TodoWindow::cancelSearch()
{
    TodoSearchField *field = m_bottomPanel->searchField();
    field->clear();
    searchTextEdited(QString());
    setFocus(Qt::OtherFocusReason);
}

void TodoWindow::focusSearchField()
{
    unrollForGood();
    TodoSearchField *field = m_bottomPanel->searchField();
    m_editor->endEditing();
    field->setFocus(Qt::ShortcutFocusReason);
    field->selectAll();
}

void TodoWindow::changeFont(const QFont &font)
{
    TodoWindowController::current().userChangeFont(font, this);
}

// ---- Keys while no text is edited

void TodoWindow::keyPressEvent(QKeyEvent *event)
{
    // X11 turns only the Menu key into a context-menu event; Shift+F10 is the other usual key.
    if (event->key() == Qt::Key_F10 && event->modifiers() == Qt::ShiftModifier) {
        showContextMenuFromKeyboard();
        return;
    }
    switch (event->key()) {
    case Qt::Key_Shift:
    case Qt::Key_Control:
    case Qt::Key_Meta:
    case Qt::Key_Alt:
    case Qt::Key_AltGr:
    case Qt::Key_CapsLock:
    case Qt::Key_Super_L:
    case Qt::Key_Super_R:
        event->ignore();
        return;
    default:
        keyDown(event);
    }
}

void TodoWindow::keyDown(QKeyEvent *event)
{
    const auto list = data();
    if (!list) {
        event->ignore();
        return;
    }
    // Any key unrolls a rolled-up list for good.
    unrollForGood();
    TodoWindowController &controller = TodoWindowController::current();
    const Qt::KeyboardModifiers modifiers = event->modifiers();
    const bool command = modifiers & (Qt::ControlModifier | Qt::MetaModifier);
    switch (event->key()) {
    case Qt::Key_Space: {
        if (command) {
            event->ignore();
            return;
        }
        const TodoData::List selected = selectedTodos();
        if (selected.isEmpty()) {
            controller.playDenyingSound();
            return;
        }
        const bool anyOpen = std::any_of(selected.begin(), selected.end(),
                                         [](const auto &todo) { return !todo->isCompleted(); });
        controller.userCompleteTodos(selected, anyOpen);
        return;
    }
    case Qt::Key_Backspace:
    case Qt::Key_Delete:
        controller.userDeleteSelectedTodos(this);
        return;
    case Qt::Key_Escape: {
        const TodoPreferences *prefs = TodoPreferences::prefs();
        if (selectedView())
            selectSingleItem(nullptr);
        else if (prefs && prefs->hideOnEscape())
            controller.hideAllLists(this);
        else
            controller.playDenyingSound();
        return;
    }
    case Qt::Key_Down:
    case Qt::Key_Up:
        if (modifiers & Qt::ShiftModifier)
            extendSelection(event->key() == Qt::Key_Down);
        else
            moveSelection(event->key() == Qt::Key_Down);
        return;
    case Qt::Key_Left:
    case Qt::Key_Right:
        collapseOrExpand(event->key() == Qt::Key_Left, modifiers);
        return;
    case Qt::Key_A:
        if (modifiers & Qt::ControlModifier) {
            for (TodoItemView *row : std::as_const(m_todoViews))
                row->setSelected(true);
            return;
        }
        break;
    default:
        break;
    }
    if (command) {
        event->ignore();
        return;
    }
    startEditingWithKey(event);
}

void TodoWindow::unrollForGood()
{
    const auto list = data();
    if (!list || !list->isRolledUp())
        return;
    list->setIsRolledUp(false);
    m_temporaryDerolled = false;
    setupRolledUp();
    TodoModelDelegate::current().markListChanged(*list);
}

void TodoWindow::moveSelection(bool down)
{
    TodoWindowController &controller = TodoWindowController::current();
    if (m_todoViews.isEmpty()) {
        controller.userAddNewTodoAfterItem(this, nullptr, nullptr);
        return;
    }
    TodoItemView *selected = selectedView();
    if (!selected) {
        TodoItemView *row = down ? m_todoViews.first() : m_todoViews.last();
        if (down) {
            controller.setCurrentTodoItem(row);
            selectSingleItem(row);
        } else {
            selectSingleItem(row);
            controller.setCurrentTodoItem(row);
        }
        return;
    }
    const qsizetype index = indexOfRow(selected);
    const qsizetype next = down ? index + 1 : index - 1;
    if (next < 0 || next >= m_todoViews.size()) {
        controller.playDenyingSound();
        return;
    }
    selectSingleItem(m_todoViews[next]);
    controller.setCurrentTodoItem(m_todoViews[next]);
}

void TodoWindow::extendSelection(bool down)
{
    RowsOf rows(m_todoViews);
    TodoWindowSelection::Indexes indexes = selectionIndexes();
    const bool done = TodoWindowSelection::extend(rows, indexes, down);
    setSelectionIndexes(indexes);
    if (!done)
        TodoWindowController::current().playDenyingSound();
    if (TodoItemView *row = selectedView())
        scrollToItem(indexOfRow(row));
}

void TodoWindow::collapseOrExpand(bool collapse, Qt::KeyboardModifiers modifiers)
{
    const auto list = data();
    TodoData::List todos;
    if ((modifiers & Qt::AltModifier) && (modifiers & Qt::ShiftModifier))
        todos = list->allTodos();
    else if (modifiers & Qt::AltModifier)
        todos = TodoListData::todosWithSubtodos(selectedTodos());
    else
        todos = selectedTodos();
    bool changed = false;
    for (const auto &todo : std::as_const(todos)) {
        // Only a todo with sub-todos shows a difference.
        if (todo->subtodos().isEmpty() || todo->isCollapsed() == collapse)
            continue;
        todo->setIsCollapsed(collapse);
        TodoModelDelegate::current().markTodoChanged(*todo);
        changed = true;
    }
    if (changed)
        reloadTodoData();
    else
        TodoWindowController::current().playDenyingSound();
}

void TodoWindow::startEditingWithKey(QKeyEvent *event)
{
    const bool isReturn = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    // Keys that type nothing (function keys, Tab, paging) do not start an edit.
    if (!isReturn && (event->text().isEmpty() || !event->text().at(0).isPrint())) {
        event->ignore();
        return;
    }
    const QList<TodoItemView *> selected = [this] {
        QList<TodoItemView *> rows;
        for (TodoItemView *row : std::as_const(m_todoViews))
            if (row->selected())
                rows.append(row);
        return rows;
    }();
    auto passToEditor = [this, event] {
        QKeyEvent copy(event->type(), event->key(), event->modifiers(), event->text(), event->isAutoRepeat());
        QCoreApplication::sendEvent(m_editor, &copy);
    };
    if (selected.size() == 1) {
        focusTask(selected.first());
        if (isReturn) {
            m_editor->setCaret(std::numeric_limits<int>::max());
        } else {
            m_editor->selectAllText();
            passToEditor();
        }
    } else if (selected.isEmpty()) {
        TodoWindowController::current().userAddNewTodoAfterItem(this, nullptr, nullptr);
        if (!isReturn && m_editor->isEditing())
            passToEditor();
    }
}
