#include "TodoItemsView.h"

#include "DragPositionView.h"
#include "TodoAccessibility.h"
#include "TodoDeleteFade.h"
#include "TodoDragData.h"
#include "TodoDropPlacement.h"
#include "TodoItemTextView.h"
#include "TodoItemsArea.h"
#include "TodoItemView.h"
#include "TodoWindow.h"
#include "TodoWindowController.h"
#include "model/TodoDataController.h"
#include "model/TodoHelpers.h"
#include "model/TodoListData.h"
#include "model/TodoModelDelegate.h"
#include "platform/FlippedGeometry.h"
#include "platform/UrlOpener.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QCursor>
#include <QDrag>
#include <QDragEnterEvent>
#include <QDragLeaveEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QHash>
#include <QPen>
#include <QScrollBar>
#include <climits>
#include <QFontMetricsF>
#include <QMimeData>
#include <QHelpEvent>
#include <QContextMenuEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QTextDocument>
#include <QToolTip>
#include <QUrl>
#include <algorithm>
#include <utility>

TodoItemsView::TodoItemsView(TodoWindow *window)
    : m_window(window)
{
    TodoAccessibility::install();
    // The options button fades in on the row under the pointer.
    setMouseTracking(true);
    // Drops reach these rows through their window, which takes them everywhere over itself.
    m_autoscroll = new QTimer(this);
    // In milliseconds, so about twenty scroll steps a second while a drag rests near an edge.
    m_autoscroll->setInterval(50);
    connect(m_autoscroll, &QTimer::timeout, this, &TodoItemsView::autoscrollStep);
}

QRectF TodoItemsView::rowRect(const TodoItemView *row) const
{
    // Row frames have y growing upwards, this view has it growing downwards. The flip needs the
    // view's current height, so a rectangle kept across a resize is out of date.
    return FlippedGeometry::localToYDown(row->frame(), height());
}

QPointF TodoItemsView::rowPoint(const TodoItemView *row, const QPointF &point) const
{
    // First made relative to the row's top left corner, then flipped within the row's own height,
    // so points near its upper edge get the larger y.
    const QRectF rect = rowRect(row);
    return FlippedGeometry::localToYUp(point - rect.topLeft(), rect.height());
}

TodoItemView *TodoItemsView::rowAt(const QPoint &point) const
{
    // The rows are stacked from the top, so their top edges here grow with their index.
    const auto &rows = m_window->todoViews();
    // Finds the first row starting below the point, so the row before it is the candidate. With
    // tops at 0, 20 and 40 and y = 25, the search stops at 40 and the candidate is the row at 20.
    auto it = std::upper_bound(rows.begin(), rows.end(), double(point.y()),
                               [this](double y, const TodoItemView *row) { return y < rowRect(row).top(); });
    // The list is empty or the point lies above the first row; stepping back from begin() would be
    // invalid.
    if (it == rows.begin())
        return nullptr;
    TodoItemView *row = *(it - 1);
    // The search looked at top edges alone, so a point below the last row or beside a row still
    // has to be ruled out.
    return rowRect(row).contains(point) ? row : nullptr;
}

void TodoItemsView::paintEvent(QPaintEvent *event)
{
    QPainter painter(this);
    const QRect exposed = event->rect();
    const auto &rows = m_window->todoViews();
    // Skips the rows that end at or above the exposed area. With bottoms at 20, 40 and 60 and an
    // exposed top of 40, painting starts at the third row.
    auto first = std::upper_bound(rows.begin(), rows.end(), double(exposed.top()),
                                  [this](double y, const TodoItemView *row) { return y < rowRect(row).bottom(); });
    for (auto it = first; it != rows.end(); ++it) {
        const QRectF rect = rowRect(*it);
        // The rows are in order from the top, so the ones after this lie below the exposed area
        // too.
        if (rect.top() > exposed.bottom())
            break;
        // Rows paint from their own top left corner; save and restore keep the shift and painter
        // settings of one row from reaching the next.
        painter.save();
        painter.translate(rect.topLeft());
        (*it)->paint(painter);
        painter.restore();
    }
}

bool TodoItemsView::isControl(TodoItemView::Part part)
{
    using Part = TodoItemView::Part;
    // Press, release, double click and move handlers all ask this. A part listed here acts by
    // itself: pressing it neither selects the row nor starts a drag.
    switch (part) {
    case Part::CheckBox:
    case Part::Disclosure:
    case Part::DueDate:
    case Part::Reminder:
    case Part::Comments:
    case Part::Repeat:
    case Part::Options:
        return true;
    default:
        return false;
    }
}

void TodoItemsView::mousePressEvent(QMouseEvent *event)
{
    // Kept for two later uses: measuring whether a move is long enough for a drag, and finding
    // where in the row the drag took hold.
    m_pressPosition = event->position().toPoint();
    m_pressedRow = rowAt(m_pressPosition);
    m_pressedPart = m_pressedRow ? m_pressedRow->partAt(rowPoint(m_pressedRow, event->position()))
                                 : TodoItemView::Part::None;
    // Controls answer to the left button alone; the row itself stays recorded.
    if (event->button() != Qt::LeftButton)
        m_pressedPart = TodoItemView::Part::None;
    // Leaves the selection alone. The flag set below keeps its old value, which does no harm since
    // a release on a control does not read it.
    if (isControl(m_pressedPart)) {
        event->accept();
        return;
    }
    // Must be read before the Ctrl toggle below changes it; the release uses it to tell a
    // selecting click from an editing one.
    m_pressedRowWasSelected = m_pressedRow && m_pressedRow->selected();
    // Ctrl toggles the row at the press, and the release then leaves it as it is. The last
    // selected index moves just when the row became selected, not when it was taken out.
    if (m_pressedRow && (event->modifiers() & Qt::ControlModifier)) {
        m_pressedRow->setSelected(!m_pressedRow->selected());
        const qsizetype index = m_window->indexOfRow(m_pressedRow);
        if (m_pressedRow->selected())
            m_window->setLastSelectedIndex(index);
        m_window->scrollToItem(index);
    }
    event->accept();
}

void TodoItemsView::mouseReleaseEvent(QMouseEvent *event)
{
    // Set by a double click, whose closing release would otherwise count as one more click and
    // select or edit the row.
    if (m_ignoreRelease) {
        m_ignoreRelease = false;
        return;
    }
    TodoItemView *row = m_pressedRow;
    // Row and part are taken out up front, so whichever way the rest returns, no stale press is
    // left for a later move to drag.
    m_pressedRow = nullptr;
    const TodoItemView::Part pressedPart = std::exchange(m_pressedPart, TodoItemView::Part::None);
    // A release on another row than the pressed one cancels the click.
    if (!row || rowAt(event->position().toPoint()) != row)
        return;
    if (isControl(pressedPart)) {
        // The part has to match as well: pressing the check box and letting go over the due date
        // does nothing.
        if (row->partAt(rowPoint(row, event->position())) == pressedPart)
            controlClicked(row, pressedPart);
        return;
    }
    if (event->modifiers() & Qt::ShiftModifier) {
        m_window->shiftSelectTo(row);
        return;
    }
    if (event->modifiers() & Qt::ControlModifier)
        return;
    // The first click selects a row, the next one edits it at the pointer.
    if (m_pressedRowWasSelected) {
        // Reduces a selection of several rows to this one before its editor opens.
        m_window->selectSingleItem(row);
        m_window->focusTask(row);
        const QPointF inText = row->textPoint(rowPoint(row, event->position()));
        // The fuzzy hit gives the nearest text position even when the pointer is beside the
        // letters; -1 means there is none. The caret moves only if the window's editor now belongs
        // to this row.
        const int index = row->document()->documentLayout()->hitTest(inText, Qt::FuzzyHit);
        if (TodoItemTextView *editor = m_window->textEditor(); editor && editor->row() == row && index >= 0)
            editor->setCaret(index);
    } else {
        m_window->endEditing();
        m_window->selectSingleItem(row);
    }
}

void TodoItemsView::mouseDoubleClickEvent(QMouseEvent *event)
{
    TodoItemView *row = rowAt(event->position().toPoint());
    // The second click on a control is one more click on it (a quick second tick undoes the first).
    if (row && event->button() == Qt::LeftButton && isControl(row->partAt(rowPoint(row, event->position())))) {
        // Qt sends the double click event in place of the second press, so the press has to be
        // recorded here for the coming release to find it.
        mousePressEvent(event);
        return;
    }
    // Set even where there is no row, because the release follows in either case.
    m_ignoreRelease = true;
    if (!row)
        return;
    const QPointF inText = row->textPoint(rowPoint(row, event->position()));
    const QString link = row->document()->documentLayout()->anchorAt(inText);
    // An anchor with the strike-out value is passed over like plain text, so a double click on it
    // opens the edit window below.
    if (!link.isEmpty() && link != strikeOutLinkValue()) {
        urlopener::openOrAlert(QUrl(link), tr("The link could not be opened"));
        return;
    }
    m_window->controller().showTaskEditWindowForItem(row);
}

void TodoItemsView::mouseMoveEvent(QMouseEvent *event)
{
    const QPoint point = event->position().toPoint();
    // Mouse tracking delivers moves without a button too; they serve just the hover effect.
    if (!(event->buttons() & Qt::LeftButton)) {
        hoverRow(rowAt(point));
        return;
    }
    TodoItemView *row = m_pressedRow;
    // Moves after a double click start no drag, since its release is still being waited for, and
    // neither do moves with Ctrl held, which toggles rows instead.
    if (!row || isControl(m_pressedPart) || m_ignoreRelease || (event->modifiers() & Qt::ControlModifier))
        return;
    // The distance is the sum of both axes: 6 right and 5 down count as 11, enough for a threshold
    // of 10. Smaller jitter stays a click.
    if ((point - m_pressPosition).manhattanLength() < QApplication::startDragDistance())
        return;
    // Cleared before the drag runs, so a release arriving afterwards is not taken for a click on
    // this row.
    m_pressedRow = nullptr;
    startDrag(row, event->modifiers());
}

void TodoItemsView::leaveEvent(QEvent *event)
{
    hoverRow(nullptr);
    QWidget::leaveEvent(event);
}

void TodoItemsView::hoverRow(TodoItemView *row)
{
    // Moves within one row arrive constantly; without this the button would start its fade again
    // at each of them.
    if (row == m_hoverRow)
        return;
    // The row left behind may have no button, or may be gone altogether, in which case the weak
    // pointer reads as null.
    if (m_hoverRow && m_hoverRow->hasSettingsButton())
        m_hoverRow->settingsButton()->performHiding();
    m_hoverRow = row;
    if (!row)
        return;
    if (!row->selected())
        m_window->hideAllTodoSettingsButtonsButOne(nullptr);
    row->settingsButton()->performShowing();
}

void TodoItemsView::controlClicked(TodoItemView *row, TodoItemView::Part part)
{
    // Checked here for the branches below as well; toggleCollapsed() relies on it and does not
    // test again.
    const auto todo = row->data();
    if (!todo)
        return;
    TodoWindowController &controller = m_window->controller();
    using Part = TodoItemView::Part;
    switch (part) {
    case Part::CheckBox:
        controller.userCompleteTodos({todo}, !todo->isCompleted());
        break;
    case Part::Disclosure:
        toggleCollapsed(row);
        break;
    case Part::Reminder:
        controller.openCloseTaskEditWindowForItem(row, 1);
        break;
    case Part::DueDate:
        controller.openCloseTaskEditWindowForItem(row, 2);
        break;
    case Part::Repeat:
        controller.openCloseTaskEditWindowForItem(row, 3);
        break;
    case Part::Comments:
        controller.openCloseTaskEditWindowForItem(row, 4);
        break;
    case Part::Options:
        controller.openCloseTaskEditWindowForItem(row, 0);
        break;
    default:
        break;
    }
}

// The window keeps showing the same top row while the sub-todos appear or disappear. No undo
// step: collapsing is a way of looking, not a change of the list; it is saved with the todo.
void TodoItemsView::toggleCollapsed(TodoItemView *row)
{
    const auto todo = row->data();
    todo->setIsCollapsed(!todo->isCollapsed());
    TodoModelDelegate::current().markTodoChanged(*todo);
    // Has to happen before the reload, while the rows still stand where the user sees them.
    if (TodoItemsArea *area = m_window->todoArea())
        area->setupTopVisibleItemAndOffset();
    m_window->reloadTodoData();
}

void TodoItemsView::startDrag(TodoItemView *row, Qt::KeyboardModifiers modifiers)
{
    // Dragging an unselected row takes that row alone; dragging a selected one takes the whole
    // selection.
    if (!row->selected())
        m_window->selectSingleItem(row);
    // Lives on this stack frame; the drop handler reaches it through the active session pointer,
    // which is therefore reset as soon as exec() returns.
    TodoDragData::Session session;
    session.sourceWindow = m_window;
    session.deleteDrag = modifiers & Qt::ShiftModifier;
    // How far right of the text's start the press was. A press at x = 50 on a text starting at 30
    // gives 20, which updateDropPlace() subtracts from the pointer to find where the dropped text
    // would begin.
    session.grabOffset = rowPoint(row, m_pressPosition).x() - row->textLeftOffset();
    for (const auto &root : m_window->selectedParentTodos())
        session.rootGuids.append(root->guid());
    const TodoData::List dragged = TodoListData::todosWithSubtodos(m_window->selectedTodos());
    if (dragged.isEmpty())
        return;

    // Qt deletes the drag object itself after the drag and takes over the data given to it, so
    // neither is freed here.
    auto *drag = new QDrag(this);
    if (session.deleteDrag) {
        // Empty but present: exec() does not start a drag without a data object. With no format in
        // it, offersDropContent() turns such a drag down.
        drag->setMimeData(new QMimeData);
    } else {
        TodoData::List visible;
        for (const auto &todo : dragged)
            if (todo->guiObject())
                visible.append(todo);
        drag->setMimeData(TodoDragData::mimeDataForTodos(dragged, TodoDataController::exportTasks(visible, false, true)));
    }
    QPoint hotSpot;
    const QPixmap image = dragImage(dragged, &hotSpot);
    drag->setPixmap(image);
    drag->setHotSpot(hotSpot);

    // exec() runs its own event loop, in which the window can be destroyed. The weak pointer has
    // to be tested before members are used again.
    const QPointer<TodoWindow> window(m_window);
    TodoDragData::setActiveSession(&session);
    const Qt::DropAction action = session.deleteDrag ? drag->exec(Qt::MoveAction, Qt::MoveAction)
                                                     : drag->exec(Qt::CopyAction | Qt::MoveAction, Qt::MoveAction);
    TodoDragData::setActiveSession(nullptr);
    if (!window)
        return;
    if (!session.deleteDrag) {
        // Moved away by one of our windows; a move within this list rebuilt the rows already.
        Q_UNUSED(action);
        // The outcome written by the drop handler decides here, not the action exec() returns.
        if (session.outcome == TodoDragData::Outcome::Moved)
            window->reloadTodoData();
        return;
    }
    // A delete drag released over its own window deletes nothing; anywhere else it deletes the
    // dragged roots with their sub-todos as one step. The drop may have removed some meanwhile.
    if (window->frameGeometry().contains(QCursor::pos()))
        return;
    const auto list = window->data();
    TodoData::List roots;
    if (list) {
        for (const auto &todo : list->allTodos())
            if (session.rootGuids.contains(todo->guid()))
                roots.append(todo);
    }
    if (roots.isEmpty())
        return;
    m_window->controller().userDeleteTodos(roots, window);
    TodoDeleteFade::show(image, QCursor::pos());
}

// One todo: its text alone. Several: their rows, faint at the bottom to opaque at the top, with a
// red badge counting all dragged todos beside the pointer.
QPixmap TodoItemsView::dragImage(const TodoData::List &dragged, QPoint *hotSpot) const
{
    constexpr int maxShown = 8;
    // In this view's coordinates, like the row rectangles, so that subtracting the picture's
    // corner gives the hot spot.
    const QPoint pointer = mapFromGlobal(QCursor::pos());
    QList<const TodoItemView *> rows;
    for (qsizetype i = 0; i < dragged.size() && i < maxShown; ++i) {
        for (const TodoItemView *row : m_window->todoViews())
            if (row->data() == dragged.at(i)) {
                rows.append(row);
                break;
            }
    }
    const qreal ratio = devicePixelRatioF();
    if (rows.isEmpty()) {
        *hotSpot = {0, 0};
        return {};
    }
    if (dragged.size() == 1) {
        const TodoItemView *row = rows.first();
        const QRectF rect = rowRect(row);
        const QRectF text(rect.topLeft() + row->textOrigin(), QSizeF(row->editorWidth(), row->editorHeight()));
        // The pixmap is sized in device pixels but painted in logical ones: 100 by 20 at a ratio
        // of 2 makes 200 by 40 pixels.
        QPixmap image((text.size() * ratio).toSize());
        image.setDevicePixelRatio(ratio);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        // The whole row is painted, shifted so that its text starts at the picture's corner; what
        // lies outside the text is cut off by the edges.
        painter.translate(rect.topLeft() - text.topLeft());
        row->paint(painter);
        *hotSpot = (pointer - text.topLeft()).toPoint();
        return image;
    }
    // Bottom-most first.
    std::sort(rows.begin(), rows.end(), [this](const TodoItemView *a, const TodoItemView *b) {
        return rowRect(a).top() > rowRect(b).top();
    });
    // Uniting with this empty rectangle yields the row's own, so the first row needs no special
    // case.
    QRectF span;
    for (const TodoItemView *row : std::as_const(rows))
        span = span.united(rowRect(row));
    QPixmap image((span.size() * ratio).toSize());
    image.setDevicePixelRatio(ratio);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    for (qsizetype i = 0; i < rows.size(); ++i) {
        painter.save();
        // Three rows get 0.2, 0.6 and 1.0 from the bottom up. A single row, left when the others
        // have none, is opaque; the formula would divide by zero for it.
        painter.setOpacity(rows.size() > 1 ? 0.2 + double(i) * 0.8 / double(rows.size() - 1) : 1.0);
        painter.translate(rowRect(rows.at(i)).topLeft() - span.topLeft());
        rows.at(i)->paint(painter);
        painter.restore();
    }
    const QString label = dragged.size() > 99 ? QStringLiteral("99+") : QString::number(dragged.size());
    QFont font(QStringLiteral("Helvetica"));
    font.setPointSizeF(10);
    const QSizeF labelSize = QFontMetricsF(font).size(Qt::TextSingleLine, label);
    // At least 19 each way, so one digit sits in a circle; a label 30 wide stretches it to an oval
    // of 36.
    const QSizeF badge(std::max(19.0, labelSize.width() + 6), std::max(19.0, labelSize.height()));
    // Half a badge width to the right of the pointer and centred on its height. With a badge of 19
    // by 19 and the pointer at 100, 50 in the picture, the corner is at 109.5, 40.5.
    QPointF at(pointer.x() - span.left() + badge.width() / 2, pointer.y() - span.top() - badge.height() / 2);
    // Keeps the badge within the picture. The lower bound is applied last, so a badge larger than
    // the picture starts at 0 instead of a negative place.
    at.setX(std::max(0.0, std::min(at.x(), span.width() - badge.width())));
    at.setY(std::max(0.0, std::min(at.y(), span.height() - badge.height())));
    const QRectF badgeRect(at, badge);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::red);
    painter.drawEllipse(badgeRect);
    painter.setPen(Qt::white);
    painter.setFont(font);
    painter.drawText(badgeRect, Qt::AlignCenter, label);
    *hotSpot = (pointer - span.topLeft()).toPoint();
    return image;
}

bool TodoItemsView::offersDropContent(const QMimeData *data)
{
    // One known format is enough. The content is not read here, so a drop can still turn out to
    // hold nothing usable.
    if (!data)
        return false;
    for (const QString &format : {TodoDragData::TodoItemsType, QStringLiteral("text/plain"), QStringLiteral("text/rtf"),
                                  QStringLiteral("text/uri-list"), QStringLiteral("text/x-moz-url"),
                                  QStringLiteral("text/vcard"), QStringLiteral("text/x-vcard")})
        if (data->hasFormat(format))
            return true;
    return false;
}

bool TodoItemsView::dragFromThisWindow() const
{
    // A session is active just while startDrag() waits in exec(), so a drag from another program
    // has none.
    const TodoDragData::Session *session = TodoDragData::activeSession();
    return session && session->sourceWindow == m_window;
}

TodoData::List TodoItemsView::todosOfGuids(const QStringList &guids) const
{
    // Every list that has a window, in the order of the GUIDs; a todo deleted meanwhile is skipped.
    QHash<QString, std::shared_ptr<TodoData>> found;
    for (TodoListWindow *window : m_window->controller().listWindows())
        if (const auto list = window ? window->data() : nullptr)
            for (const auto &todo : list->allTodos())
                if (guids.contains(todo->guid()))
                    found.insert(todo->guid(), todo);
    // Goes last on purpose or not, this window's list wins for a GUID found twice, because
    // inserting replaces the earlier entry.
    if (const auto list = m_window->data())
        for (const auto &todo : list->allTodos())
            if (guids.contains(todo->guid()))
                found.insert(todo->guid(), todo);
    TodoData::List todos;
    for (const QString &guid : guids)
        if (const auto todo = found.value(guid))
            todos.append(todo);
    return todos;
}

void TodoItemsView::setDropParent(TodoItemView *row)
{
    // Drag moves arrive often; rows are repainted just when the highlighted parent really changes.
    if (m_dropParent == row)
        return;
    if (m_dropParent) {
        m_dropParent->setSelectedParent(false);
        m_dropParent->needsDisplay();
    }
    m_dropParent = row;
    if (row) {
        row->setSelectedParent(true);
        row->needsDisplay();
    }
}

Qt::DropAction TodoItemsView::updateDropPlace(const QPoint &point, const QMimeData *mime, Qt::DropActions allowed,
                                              Qt::DropAction proposed)
{
    // Recomputes the drop place from scratch and leaves it in the m_drop fields, which dropEvent()
    // uses without looking at the pointer again. The return value is the action to offer the
    // drag's source.
    const bool reorder = dragFromThisWindow();
    const QPoint moved = point - m_dragStart;
    // Compares squared lengths, which spares the root: a move of 3 and 4 counts as 25. It applies
    // to drags within this window, so a small slip does not reorder the list.
    const bool inDeadZone = reorder && double(QPoint::dotProduct(moved, moved)) < TodoDropPlacement::kReorderDeadZoneSquared;
    // Cleared first, so an early return leaves no place and a drop there is refused.
    m_dropHasPlace = false;
    m_dropMarker = {};
    if (inDeadZone) {
        setDropParent(nullptr);
        update();
        return Qt::IgnoreAction;
    }
    const auto &rows = m_window->todoViews();
    // Row middles rather than edges decide, so the place changes halfway down a row. Index 0 means
    // before the first row, index 2 means after rows.at(1).
    QList<double> middles;
    for (const TodoItemView *row : rows)
        middles.append(rowRect(row).center().y());
    const qsizetype index = TodoDropPlacement::insertionIndex(middles, point.y());
    TodoItemView *after = index > 0 ? rows.at(index - 1) : nullptr;

    TodoData::List dragged;
    if (reorder)
        if (const auto guids = TodoDragData::todoGuids(mime))
            dragged = TodoListData::todosWithSubtodos(todosOfGuids(*guids));
    const TodoData::List candidates =
        m_window->controller().possibleParentsForTodos(dragged, after ? after->data() : nullptr);
    // Both lists run parallel to the candidates, one entry for each, because the choice below is
    // an index into all three.
    QList<int> levels;
    QList<TodoItemView *> candidateRows;
    for (const auto &candidate : candidates) {
        auto *row = candidate ? qobject_cast<TodoItemView *>(candidate->guiObject()) : nullptr;
        if (candidate && !row) {
            levels.append(INT_MAX / 40); // no row: never chosen over one that has
            candidateRows.append(nullptr);
            continue;
        }
        // The top level enters as -1, which keeps it distinct from a row at level 0.
        levels.append(row ? row->childLevel() : -1);
        candidateRows.append(row);
    }
    // Where the dropped text would start: todos dragged from a row keep the place the pointer took
    // them by; content from elsewhere starts at the pointer.
    const TodoDragData::Session *session = TodoDragData::activeSession();
    // With the pointer at 120 and a grab offset of 20 the text would start at 100, and that
    // position picks the parent's level.
    const double textX = point.x() - (session ? session->grabOffset : 0.0);
    const qsizetype choice = TodoDropPlacement::chooseParent(levels, textX);
    TodoItemView *parent = choice >= 0 ? candidateRows.at(choice) : nullptr;
    setDropParent(parent);
    m_dropHasPlace = choice >= 0 && !(candidates.at(choice) && !parent);
    m_dropAfter = after;
    if (m_dropHasPlace) {
        // The marker sits under the row before the place, on the first row's top edge when there
        // is none, or at 0 in an empty list.
        const double edge = after ? rowRect(after).bottom() : (rows.isEmpty() ? 0.0 : rowRect(rows.first()).top());
        m_dropMarker = TodoDropPlacement::markerRect(edge, parent ? parent->textLeftOffset() : 0, !parent, width());
    }
    showDropMarker();
    update();
    using TodoDropPlacement::DragOrigin;
    const DragOrigin origin = reorder                           ? DragOrigin::ThisWindow
                              : TodoDragData::activeSession() ? DragOrigin::OtherWindow
                                                              : DragOrigin::OtherProgram;
    Qt::DropAction action = TodoDropPlacement::chooseAction(m_dropHasPlace, origin, inDeadZone, allowed);
    // Ctrl held asks for a copy, as everywhere on the desktop.
    if (!reorder && action == Qt::MoveAction && proposed == Qt::CopyAction && (allowed & Qt::CopyAction))
        action = Qt::CopyAction;
    return action;
}

void TodoItemsView::dragEnterEvent(QDragEnterEvent *event)
{
    // Starts from a clean state whatever an earlier drag left behind.
    cleanupDrop();
    if (!offersDropContent(event->mimeData()) || !(event->possibleActions() & (Qt::CopyAction | Qt::MoveAction))) {
        event->ignore();
        return;
    }
    // The dead zone is centred where the drag enters, so leaving and coming back centres it anew.
    m_dragStart = event->position().toPoint();
    m_dropAction = updateDropPlace(m_dragStart, event->mimeData(), event->possibleActions(), event->proposedAction());
    // Accepted even without a place yet, so that moves over the rows keep coming.
    event->setDropAction(m_dropAction);
    event->accept();
}

void TodoItemsView::dragMoveEvent(QDragMoveEvent *event)
{
    const QPoint point = event->position().toPoint();
    m_dropAction = updateDropPlace(point, event->mimeData(), event->possibleActions(), event->proposedAction());
    if (TodoItemsArea *area = m_window->todoArea()) {
        // Edge scrolling depends on the visible part, so the point is taken into the viewport.
        // mapTo() needs the viewport to be an ancestor of this view.
        const QPoint inArea = mapTo(area->viewport(), point);
        m_autoscrollDelta = TodoDropPlacement::autoscrollDelta(inArea.y(), area->viewport()->height());
        // The timer goes on scrolling while the pointer rests at the edge. It is not restarted
        // when running, since frequent moves would keep putting off its next step.
        if (m_autoscrollDelta == 0)
            m_autoscroll->stop();
        else if (!m_autoscroll->isActive())
            m_autoscroll->start();
    }
    event->setDropAction(m_dropAction);
    if (m_dropAction == Qt::IgnoreAction)
        event->ignore();
    else
        event->accept();
}

void TodoItemsView::showDropMarker()
{
    DragPositionView *marker = m_window->dragPositionView();
    if (!marker)
        return;
    if (m_dropMarker.isEmpty()) {
        marker->hide();
        return;
    }
    marker->setGeometry(m_dropMarker.toRect());
    marker->raise(); // above the text editor
    marker->show();
}

void TodoItemsView::autoscrollStep()
{
    TodoItemsArea *area = m_window->todoArea();
    // Also stops itself when the area is gone.
    if (!area || m_autoscrollDelta == 0) {
        m_autoscroll->stop();
        return;
    }
    QScrollBar *bar = area->verticalScrollBar();
    // The scroll bar limits the value to its range, so the ends of the list need no check.
    bar->setValue(bar->value() + int(m_autoscrollDelta));
}

void TodoItemsView::dragLeaveEvent(QDragLeaveEvent *event)
{
    cleanupDrop();
    QWidget::dragLeaveEvent(event);
}

void TodoItemsView::cleanupDrop()
{
    setDropParent(nullptr);
    m_dropHasPlace = false;
    m_dropAfter = nullptr;
    // Emptied before showDropMarker(), which hides the marker for an empty rectangle.
    m_dropMarker = {};
    showDropMarker();
    m_dropAction = Qt::IgnoreAction;
    m_autoscroll->stop();
    update();
}

void TodoItemsView::dropEvent(QDropEvent *event)
{
    const QMimeData *mime = event->mimeData();
    // Copied now, because cleanupDrop() sets the field back to ignoring.
    const Qt::DropAction action = m_dropAction;
    if (!m_dropHasPlace || action == Qt::IgnoreAction || !mime) {
        cleanupDrop();
        event->ignore();
        return;
    }
    const auto after = m_dropAfter ? m_dropAfter->data() : nullptr;
    const auto parent = m_dropParent ? m_dropParent->data() : nullptr;
    const bool reorder = dragFromThisWindow();
    cleanupDrop();
    TodoWindowController &controller = m_window->controller();
    TodoDragData::Session *session = TodoDragData::activeSession();
    const std::optional<QStringList> guids = TodoDragData::todoGuids(mime);
    const TodoData::List todos = guids ? todosOfGuids(*guids) : TodoData::List();
    if (reorder) {
        // The rows of this window that were dragged, in display order.
        TodoData::List dragged;
        for (const TodoItemView *row : m_window->todoViews())
            if (guids && guids->contains(row->dataGuid()))
                if (const auto todo = row->data())
                    dragged.append(todo);
        if (!dragged.isEmpty())
            controller.moveTodos(dragged, after, parent, true);
        // Tells the waiting startDrag() that this list is up to date and needs no second reload.
        if (session)
            session->outcome = TodoDragData::Outcome::MovedWithinList;
    } else if (!todos.isEmpty()) {
        // Recorded for the source window, which reloads its rows after a move but not after a
        // copy.
        const bool copy = action == Qt::CopyAction;
        controller.userDropTodos(todos, m_window, after, parent, copy);
        if (session)
            session->outcome = copy ? TodoDragData::Outcome::Copied : TodoDragData::Outcome::Moved;
    } else if (guids && session) {
        // Our own todos, all deleted during the drag (removal of completed todos, a sync pass):
        // nothing to place, and nothing is lost.
    } else {
        // Content from another program (or todos of another run of the program): new todos.
        controller.userPasteTasks(*mime, m_window, after, parent);
    }
    // Selects by GUID over the current rows, since the calls above may have replaced the row
    // objects. Content from other programs has no GUIDs and leaves the selection to the paste.
    if (guids)
        for (TodoItemView *row : m_window->todoViews()) {
            row->setSelected(guids->contains(row->dataGuid()));
            row->needsDisplay();
        }
    // Reports one of the two actions the drag was started with, whatever else was worked out.
    event->setDropAction(action == Qt::CopyAction ? Qt::CopyAction : Qt::MoveAction);
    event->accept();
}

void TodoItemsView::contextMenuEvent(QContextMenuEvent *event)
{
    // A menu key has no meaningful pointer position, so the window decides where the menu opens.
    if (event->reason() == QContextMenuEvent::Keyboard) {
        m_window->showContextMenuFromKeyboard();
        return;
    }
    // The row becomes current, its window the current one; an unselected row is selected alone.
    TodoWindowController &controller = m_window->controller();
    TodoItemView *row = rowAt(event->pos());
    if (row)
        controller.setCurrentTodoItem(row);
    controller.changeCurrentWindow(m_window);
    if (row && !row->selected())
        m_window->selectSingleItem(row);
    QMenu *menu = row ? controller.todoPopupMenu() : controller.todoListPopupMenu();
    // popup() returns at once and the menu works on by itself, so nothing that depends on the
    // user's choice can follow here.
    if (menu)
        menu->popup(event->globalPos());
}

bool TodoItemsView::event(QEvent *event)
{
    // The rows are no widgets and cannot have tooltips of their own, so the view asks the row
    // under the pointer for its text.
    if (event->type() == QEvent::ToolTip) {
        auto *help = static_cast<QHelpEvent *>(event);
        TodoItemView *row = rowAt(help->pos());
        const QString tip = row ? row->toolTipAt(rowPoint(row, help->pos())) : QString();
        // Without this the tip of the part just left could stay on screen.
        if (tip.isEmpty())
            QToolTip::hideText();
        else
            QToolTip::showText(help->globalPos(), tip, this);
        return true;
    }
    return QWidget::event(event);
}
