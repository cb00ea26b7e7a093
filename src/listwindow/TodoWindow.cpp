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
#include "TodoWindowTopPanel.h"
#include "model/QuiloraData.h"
#include "model/TodoData.h"
#include "model/TodoListData.h"
#include "model/TodoModelDelegate.h"
#include "model/TodoDefaultAppearance.h"
#include "model/TodoImportText.h"
#include "model/TodoPreferences.h"
#include "platform/FlippedGeometry.h"

#include <QAccessible>
#include <QApplication>
#include <QContextMenuEvent>
#include <QEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QDragEnterEvent>
#include <QDragLeaveEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QSet>
#include <QTimer>
#include <cmath>


TodoWindow::TodoWindow(const std::shared_ptr<TodoListData> &list, TodoWindowController &controller)
    : QWidget(nullptr, Qt::Window | Qt::FramelessWindowHint)
    , m_list(list)
    , m_controller(controller)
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
    m_chrome = std::make_unique<TodoWindowChrome>(*this);
    // Placed once at the list's frame before the first layout places them for good.
    const double W = width(), H = height();
    m_bottomPanel->setGeometry(yDown(QRectF(0, 0, W, 25)));
    m_topPanel->setGeometry(yDown(QRectF(0, H - 22, W, 22)));
    m_todoArea->setGeometry(yDown(QRectF(0, 25, W, H - 47)));
    itemsView()->resize(0, 0);

    m_keys.addShortcuts();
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
    if (m_controller.currentWindow() == this)
        m_controller.setCurrentWindow(nullptr);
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
    setupShowOnAllWorkspaces();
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
    const TodoWindowSelection::Kept kept = m_selection.keep();
    QHash<QString, TodoItemView *> rowsByGuid;
    for (TodoItemView *row : std::as_const(m_todoViews))
        rowsByGuid.insert(row->dataGuid(), row);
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
            if (TodoItemView *keptRow = rowsByGuid.take(todo->guid())) {
                m_rowIndex.insert(keptRow, m_todoViews.size());
                m_todoViews.append(keptRow);
            } else {
                createViewForTodoItem(todo);
            }
        }
        for (const auto &todo : list->allTodos())
            if (!shown.contains(todo.get()) && todo->guiObject())
                todo->setGuiObject(nullptr);
    }

    // 3. The rest go.
    for (TodoItemView *row : std::as_const(rowsByGuid)) {
        if (m_editor->row() == row)
            m_editor->endEditing();
        if (m_controller.currentTodoItem() == row) {
            row->setData(nullptr);
            m_controller.setCurrentTodoItem(nullptr);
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
    for (const QString &guid : kept.selected)
        if (TodoItemView *row = rowOfGuid(guid))
            row->setSelected(true);

    // 5. The keyboard anchor and the end of its range; the last selected row.
    m_selection.restore(kept, [&](const QString &guid) {
        const TodoItemView *row = rowOfGuid(guid);
        return row ? indexOfRow(row) : NotFound;
    });

    // 6.
    for (TodoItemView *row : std::as_const(m_todoViews)) {
        row->setupCheckboxImages();
        row->layout();
    }
    layoutItems();
    itemsView()->update();
    TodoAccessibility::rowsChanged(itemsView());
}

bool TodoWindow::setTodosCollapsed(const TodoData::List &todos, bool collapse)
{
    bool changed = false;
    for (const auto &todo : todos) {
        // Only a todo with sub-todos shows a difference.
        if (todo->subtodos().isEmpty() || todo->isCollapsed() == collapse)
            continue;
        todo->setIsCollapsed(collapse);
        TodoModelDelegate::current().markTodoChanged(*todo);
        changed = true;
    }
    if (changed)
        reloadTodoData();
    return changed;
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

bool TodoWindow::isActiveNote() const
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

// ---- Roll-up and placement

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
    m_chrome->placeResizeStrips();
    m_frame->update();
}

void TodoWindow::pickupPosition()
{
    if (const auto target = m_chrome->pickupFrame())
        setFrame(*target);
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
    m_settingFrame = true;
    const QRectF snapped = m_chrome->noSnapping() ? requested : snapNewFrame(requested);
    const QRectF laid = layoutItemsForFrame(snapped);
    if (const auto list = data(); list && laid != list->lastUsedFrame()) {
        list->setLastUsedFrame(laid);
        TodoModelDelegate::current().markListChanged(*list);
    }
    setGeometry(FlippedGeometry::current().toYDown(laid).toRect());
    m_chrome->fitToWindow();
    m_settingFrame = false;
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
    if (m_partsLayout.layingOut() || m_settingFrame || m_delayLayout || m_rowsPending
        || m_partsLayout.rowsInViewLaidOut())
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
    const auto list = data();
    const auto laid = m_partsLayout.layOut(frame, list && list->isRolledUp() && !m_temporaryDerolled);
    if (laid.rolledUp)
        return laid.frame;
    if (list && !list->isRolledUp())
        m_unrolledSize = laid.frame.size();
    m_editor->followRow();
    itemsView()->update();
    return laid.frame;
}

void TodoWindow::resizeEvent(QResizeEvent *)
{
    m_chrome->fitToWindow();
    // A size given from outside (the window system) is laid out like any other frame; one that a
    // window manager's resize gave is held to the minimum size and recorded.
    if (!m_settingFrame && !m_delayLayout) {
        m_settingFrame = true;
        const QRectF given = frameYUp();
        const bool systemResizing = m_chrome->systemResizing();
        const QRectF requested =
            systemResizing ? TodoWindowGeometry::atLeast(given, QSizeF(minimumFrameSize())) : given;
        const QRectF laid = layoutItemsForFrame(requested);
        if (laid.size() != given.size() || (systemResizing && laid != given))
            setGeometry(FlippedGeometry::current().toYDown(laid).toRect());
        m_settingFrame = false;
        if (systemResizing)
            saveScreenAndFrame();
    }
}

void TodoWindow::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::ActivationChange) {
        if (isActiveWindow())
            windowActivated();
        else
            windowDeactivated();
    }
    QWidget::changeEvent(event);
}

void TodoWindow::focusInEvent(QFocusEvent *event)
{
    QWidget::focusInEvent(event);
    // Qt announces the window as focused after this event: the current row is announced after
    // that, so a screen reader lands on it.
    if (QAccessible::isActive()) {
        QMetaObject::invokeMethod(
            this, [this] { if (TodoItemView *row = selectedView()) TodoAccessibility::rowFocused(row); },
            Qt::QueuedConnection);
    }
}

// ---- Activation

void TodoWindow::windowActivated()
{
    // Menu shortcuts act on the window the user is in, whether it was clicked, switched
    // to or shown.
    m_controller.setCurrentWindow(this);
    setupOpacity();
    redrawBackground();
    m_topPanel->setIgnoreFirstMouseDown(true);
}

void TodoWindow::windowDeactivated()
{
    // Another window may have become current first.
    if (m_controller.currentWindow() == this)
        m_controller.setCurrentWindow(nullptr);
    // A rename clicked for just before leaving would take the keys back from the other window.
    m_topPanel->cancelPendingRename();
    m_topPanel->endTitleEditing(true);
    m_editor->endEditing();
    // Nothing keeps the keys: the rows have them when the window is active again.
    setFocus(Qt::OtherFocusReason);
    setupOpacity();
    redrawBackground();
    if (const auto *row = qobject_cast<const TodoItemView *>(m_controller.currentTodoItem());
        row && m_rowIndex.contains(row))
        m_controller.setCurrentTodoItem(nullptr);
    selectSingleItem(nullptr);
}

bool TodoWindow::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_chrome->watchedHandle()) {
        if (m_chrome->nativeEvent(event))
            return true;
        return QWidget::eventFilter(watched, event);
    }
    if (event->type() == QEvent::ShortcutOverride) {
        const auto *key = static_cast<QKeyEvent *>(event);
        // Left unclaimed, the window's shortcut takes the key.
        if (TodoWindowKeys::commandForShortcut(QKeySequence(key->keyCombination())))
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
    m_controller.userAddNewTodoAfterItem(this, selected ? selected->data() : nullptr,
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
    m_selection.selectTodos(todos);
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

// ---- Showing, closing and the pointer over the window

void TodoWindow::showEvent(QShowEvent *event)
{
    m_chrome->aboutToShow();
    // Before the window is mapped: the window manager places it on its workspaces as it maps it.
    setupShowOnAllWorkspaces();
    QWidget::showEvent(event);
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
    m_controller.changeCurrentWindow(this);
    if (QMenu *menu = m_controller.todoListPopupMenu())
        menu->popup(event->globalPos());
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
    m_controller.userChangeFont(font, this);
}

// ---- A key reached a rolled-up list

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
