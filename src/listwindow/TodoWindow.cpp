#include "TodoWindow.h"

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
#include "model/ColorToIntAdditions.h"
#include "model/QuiloraData.h"
#include "model/TodoData.h"
#include "model/TodoListData.h"
#include "model/TodoModelDelegate.h"
#include "model/TodoDefaultAppearance.h"
#include "model/TodoImportText.h"
#include "model/TodoPreferences.h"
#include "platform/FlippedGeometry.h"
#include "platform/ScreenInfo.h"

#include <QApplication>
#include <QEvent>
#include <QScreen>
#include <QShortcut>
#include <QScrollBar>
#include <QSet>
#include <cmath>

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
    // The editor and the text fields would otherwise claim some of these keys (Ctrl+E moves to
    // the end of the line in a text field on X11).
    m_editor->installEventFilter(this);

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
    auto *row = new TodoItemView(todo, std::floor(width() - 2 * TodoWindowLayout::kBorder), this);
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

    // 2. The rows of the todos shown, in order: kept or made.
    if (list) {
        for (const auto &todo : list->allTodos()) {
            if (QuiloraData::isTodoVisible(*todo)) {
                if (TodoItemView *kept = rowsByGuid.take(todo->guid())) {
                    m_rowIndex.insert(kept, m_todoViews.size());
                    m_todoViews.append(kept);
                } else {
                    createViewForTodoItem(todo);
                }
            } else if (todo->guiObject()) {
                todo->setGuiObject(nullptr);
            }
        }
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
    QWidget::hide();
}

void TodoWindow::closeWindow()
{
    m_editor->endEditing();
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
    m_frame->update();
}

void TodoWindow::pickupPosition()
{
    const auto list = data();
    if (!list)
        return;
    const QRectF frame = list->lastUsedFrame();
    if (frame.width() > 0 && frame.height() > 0)
        setFrame(frame);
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

void TodoWindow::setFrame(const QRectF &frame)
{
    m_settingFrame = true;
    const QRectF laid = layoutItemsForFrame(frame);
    setGeometry(FlippedGeometry::current().toYDown(laid).toRect());
    m_frame->setGeometry(rect());
    m_settingFrame = false;
}

double TodoWindow::measureRows(int width, bool scrollerNeeded, bool force)
{
    m_scrollerNeeded = scrollerNeeded;
    double height = 2 * TodoWindowLayout::kRowsMargin;
    Q_UNUSED(force);
    for (TodoItemView *row : std::as_const(m_todoViews)) {
        // An unchanged width would not lay the row out again, but the room the scroller takes
        // from the text may differ from the row's last layout.
        if (row->width() != width)
            row->setWidth(width);
        else if (row->laidOutWithScroller() != scrollerNeeded)
            row->layout();
        height += row->contentHeight();
    }
    return height;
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
    }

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
    // A size given from outside (the window system) is laid out like any other frame.
    if (!m_settingFrame && !m_delayLayout) {
        m_settingFrame = true;
        const QRectF laid = layoutItemsForFrame(frameYUp());
        if (laid.size() != frameYUp().size())
            setGeometry(FlippedGeometry::current().toYDown(laid).toRect());
        m_settingFrame = false;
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
        row->setSelected(row == selected);
    m_lastSelectedIndex = selected ? indexOfRow(selected) : NotFound;
    m_lastShiftSelectedIndex = NotFound;
    m_firstKeyShiftSelectedIndex = NotFound;
    if (selected)
        selected->settingsButton()->performShowing();
}

void TodoWindow::shiftSelectTo(TodoItemView *row)
{
    const qsizetype to = indexOfRow(row);
    if (to == NotFound)
        return;
    const qsizetype from = m_lastSelectedIndex == NotFound ? to : m_lastSelectedIndex;
    for (qsizetype i = 0; i < m_todoViews.size(); ++i)
        m_todoViews[i]->setSelected(i >= qMin(from, to) && i <= qMax(from, to));
    m_firstKeyShiftSelectedIndex = from;
    m_lastShiftSelectedIndex = to;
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
    const QRectF rect = itemsView()->rowRect(m_todoViews[index]);
    m_todoArea->ensureVisible(0, int(rect.center().y()), 0, int(rect.height() / 2));
}

void TodoWindow::buttonAddItemPressed()
{
    TodoItemView *selected = nullptr;
    for (TodoItemView *row : std::as_const(m_todoViews))
        if (row->selected()) {
            selected = row;
            break;
        }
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

void TodoWindow::commitEditedText()
{
    if (TodoItemView *row = m_editor->row())
        row->setTextFromTextView();
}

void TodoWindow::beep()
{
    QApplication::beep();
}
