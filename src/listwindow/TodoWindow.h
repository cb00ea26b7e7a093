#pragma once

#include "TodoItemViewHost.h"
#include "TodoListWindow.h"
#include "TodoWindowGeometry.h"
#include "TodoWindowSelection.h"
#include "TodoWindowController.h"
#include "TodoWindowRows.h"
#include "model/TodoSearchView.h"

#include <QHash>
#include <QImage>
#include <QKeySequence>
#include <QList>
#include <QPointer>
#include <QRectF>
#include <QSizeF>
#include <QWidget>
#include <memory>
#include <optional>

class DragPositionView;
class TodoItemTextView;
class TodoItemView;
class TodoItemsArea;
class TodoItemsAreaPlaceholder;
class TodoItemsView;
class TodoListData;
class TodoWindowBottomPanel;
class TodoWindowFrame;
class TodoWindowTopPanel;
class QWindow;

// The window of one list: a frameless, transparent window whose chrome its frame paints, with a
// title bar, a bottom bar and the rows of the todos the list shows between them. It keeps its
// rows in step with the list (matched by GUID, keeping the selection), applies the list's
// appearance and lays itself out (its height following its content when the preference says so).
//
// Links to the list are weak both ways: the list's guiObject is the window. Geometry is kept
// y up: the window's frame in the global y-up space, its parts in window coordinates with the
// origin at the bottom-left corner.
class TodoWindow : public QWidget,
                   public TodoListWindow,
                   public TodoWindowRows,
                   public TodoItemViewHost,
                   public TodoSearchView
{
    Q_OBJECT
public:
    explicit TodoWindow(const std::shared_ptr<TodoListData> &list);
    ~TodoWindow() override;

    // ---- TodoListWindow
    QObject *object() override { return this; }
    std::shared_ptr<TodoListData> data() const override { return m_list.lock(); }
    void setData(const std::shared_ptr<TodoListData> &list) override;
    void closeWindow() override;
    bool isKeyWindow() const override;
    void makeKeyAndOrderFront() override;
    using QWidget::activateWindow;
    void activateWindow(bool unroll) override;
    void display() override;
    qsizetype rowCount() const override { return m_todoViews.size(); }
    void scrollToItem(qsizetype index) override;
    void setDelayLayout(bool delay) override { m_delayLayout = delay; }
    bool hasRow(const QObject *row) const override;
    void selectSingleItem(QObject *row) override;
    void setFirstKeyShiftSelectedIndex(qsizetype index) override { m_firstKeyShiftSelectedIndex = index; }
    void endEditing() override;
    RichText exportTasks(bool withTitle) const override;

    // ---- TodoGUIObject
    void setupFromData() override;
    void setupTitle() override;
    void setupFloating() override;
    void setupOpacity() override;
    void setupRolledUp() override;
    void setupFontColor() override;
    void setupBackgroundColor() override;
    void setupBackgroundImage() override;
    void pickupPosition() override;
    void show() override;
    void hide() override;
    void reloadTodoData() override;
    void layoutItems() override;

    // ---- TodoItemViewHost
    bool useWhiteIcons() const override;
    bool scrollerNeeded() const override { return m_scrollerNeeded; }
    qsizetype indexOfRow(const TodoItemView *row) const override;
    void rowNeedsDisplay(TodoItemView *row) override;
    void hideAllTodoSettingsButtonsButOne(TodoAnimatedButton *button) override;
    bool isEditingRow(const TodoItemView *row) const override;
    void rowHeightChanged(TodoItemView *row) override;

    // ---- TodoWindowRows
    TodoData::List todosOfRows() const override;
    TodoData::List selectedTodos() const override;
    TodoData::List selectedParentTodos() const override;
    void focusTodo(const std::shared_ptr<TodoData> &todo) override;
    void commitEditedText() override;
    void selectTodos(const TodoData::List &todos) override;

    // ---- TodoSearchView
    bool shouldBeepIfNothingFound() const override { return m_shouldBeepIfNothingFound; }
    void setShouldBeepIfNothingFound(bool beep) { m_shouldBeepIfNothingFound = beep; }
    void beep() override;

    // ---- Rows
    const QList<TodoItemView *> &todoViews() const { return m_todoViews; }
    // A row for a todo of this window's list, appended to the rows; none for another list's todo.
    TodoItemView *createViewForTodoItem(const std::shared_ptr<TodoData> &todo);
    int indexOfTodoData(const TodoData *todo) const; // -1 for none

    // ---- Selection and focus
    qsizetype lastSelectedIndex() const { return m_lastSelectedIndex; }
    void setLastSelectedIndex(qsizetype index) { m_lastSelectedIndex = index; }
    qsizetype lastShiftSelectedIndex() const { return m_lastShiftSelectedIndex; }
    qsizetype firstKeyShiftSelectedIndex() const { return m_firstKeyShiftSelectedIndex; }
    // Selects the row alone, shows it and edits its text.
    void focusTask(TodoItemView *row);
    // The row before / after; false when there is none (nothing changes then).
    bool focusPrevTask(TodoItemView *row);
    bool focusNextTask(TodoItemView *row);
    // Shift-click: extends the range from its anchor (or from the last selected row) to the row.
    void shiftSelectTo(TodoItemView *row);
    // The row at an index; none (with a warning) out of range.
    TodoItemView *itemAtIndex(qsizetype index) const;
    // The last selected row when still selected, else the first selected one, else none.
    TodoItemView *selectedView() const;
    void selectItemAtIndex(qsizetype index);
    void deselectItemAtIndex(qsizetype index);
    TodoItemTextView *textEditor() const { return m_editor; }
    // Where the editor lies over a row's text, in the rows view's coordinates.
    QRect editorRect(const TodoItemView *row) const;
    // The rows view scrolled: rows coming into view get their text laid out.
    void rowsScrolled();

    // ---- Layout
    // The frame the window takes for a requested frame (y up, global), with every part laid out.
    QRectF layoutItemsForFrame(const QRectF &frame);
    // Gives the window a frame (y up, global): snapped (unless snapping is off), laid out,
    // recorded in the list.
    void setFrame(const QRectF &frame);
    QRectF frameYUp() const;
    bool delayLayout() const { return m_delayLayout; }
    QSizeF unrolledSize() const { return m_unrolledSize; }
    bool temporaryDerolled() const { return m_temporaryDerolled; }
    // What the user may shrink the window to by dragging.
    static constexpr QSize minimumFrameSize() { return {200, 115}; }
    void setTemporaryDerolled(bool derolled) { m_temporaryDerolled = derolled; }

    // ---- Placement, snapping and roll-up
    void saveScreenAndFrame() override;
    // The frame snapped to the screens' edges and the other visible lists' edges.
    QRectF snapNewFrame(const QRectF &frame) const;
    void toggleRolledUp();
    void saveUnrolledSize();
    // Unrolls a rolled-up list while the pointer stays on the window (when the preferences allow).
    void temporaryDerollUp();
    bool resizing() const { return m_resizing; }
    bool noSnapping() const { return m_noSnapping; }
    void setNoSnapping(bool off) { m_noSnapping = off; }
    bool movedByUser() const { return m_movedByUser; }
    void setMovedByUser(bool moved) { m_movedByUser = moved; }

    // ---- Search and fonts
    // The search field's text as the user typed it.
    void searchTextEdited(const QString &text);
    // Escape in the search field: the search ends and the rows have the keys again.
    void cancelSearch();
    // The find key: the search field takes the keys, its text selected.
    void focusSearchField();
    // A font picked for the list (the font panel's change).
    void changeFont(const QFont &font);
    // ---- Parts and appearance
    TodoWindowTopPanel *topPanel() const { return m_topPanel; }
    TodoWindowBottomPanel *bottomPanel() const { return m_bottomPanel; }
    TodoItemsArea *todoArea() const { return m_todoArea; }
    TodoItemsView *itemsView() const;
    TodoItemsAreaPlaceholder *placeholder() const { return m_placeholder; }
    // The marker of a drop position, hidden until a drag places it.
    DragPositionView *dragPositionView() const { return m_dragPositionView; }
    const QImage &backgroundImage() const { return m_backgroundImage; }
    bool isDefault() const;
    void setupAllIcons();
    // Every workspace, or only the one the window is on, as the preferences say.
    void setupShowOnAllSpaces() override;
    void redrawBackground();
    void showSettingsButton();
    void hideSettingsButton();
    void buttonAddItemPressed();
    // Shift+F10 or the Menu key: the context menu of the selected row, or the note's own menu
    // (which ends with the main menu) when no row is selected. The menu opens at the row or below
    // the title bar; where it was put is returned (global coordinates).
    QPoint showContextMenuFromKeyboard();

    // ---- Window delegate
    // The window's own key equivalents (before the menus'): export, mail, print, removing the
    // list and removing its completed todos.
    struct KeyEquivalent {
        QKeySequence keys;
        TodoWindowController::WindowCommand command;
    };
    static const QList<KeyEquivalent> &keyEquivalents();
    // The command of a key combination; none for a key the window leaves to others.
    static std::optional<TodoWindowController::WindowCommand> keyEquivalentFor(const QKeySequence &keys);
    void windowDidBecomeKey();
    void windowDidResignKey();

protected:
    void resizeEvent(QResizeEvent *event) override;
    void moveEvent(QMoveEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void changeEvent(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    // The whole window takes drops (over the title bar, the rows or the strip below them); the
    // rows' view places them.
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dragLeaveEvent(QDragLeaveEvent *event) override;
    void dropEvent(QDropEvent *event) override;

private:
    void passDropEventToRows(QDropEvent *event);
    void rebuildRowIndex();
    // The key table of the window while no text is edited.
    void keyDown(QKeyEvent *event);
    void moveSelection(bool down);
    void extendSelection(bool down);
    void collapseOrExpand(bool collapse, Qt::KeyboardModifiers modifiers);
    void startEditingWithKey(QKeyEvent *event);
    // A rolled-up list unrolled for good (a key reached it).
    void unrollForGood();
    // A press makes the window active at once; keys that reach another note before the window
    // system follows go to it (true when the event was passed on).
    void becomeKeyAtPress();
    bool passKeyToActiveWindow(QEvent *event);
    // Where the resize strips go, their cursors and the window's shape without a compositor.
    void placeResizeStrips();
    // Ends the search: a closed window forgets its query.
    void windowWillClose();
    void applyShape();
    QPointF globalYUp(const QPointF &globalYDown) const;
    TodoWindowSelection::Indexes selectionIndexes() const;
    void setSelectionIndexes(const TodoWindowSelection::Indexes &indexes);
    // Makes the rows a hidden list put off (setupFromData); nothing when it has them.
    void buildPendingRows();
    double measureRows(int width, bool scrollerNeeded, bool force);
    // Lays out the text of the rows in view and near it, and lets rows far from it go.
    void layOutRowsInView();
    bool rowsInViewLaidOut() const;
    // How far the view may reach: a screen's height.
    double rowsReach() const;
    // The rows stacked again in the window's frame (their heights changed).
    void relayoutRows();
    QRect yDown(const QRectF &windowRect) const;

    std::weak_ptr<TodoListData> m_list;
    QList<TodoItemView *> m_todoViews; // owned (children)
    QHash<const TodoItemView *, qsizetype> m_rowIndex;

    TodoWindowFrame *m_frame;
    TodoWindowTopPanel *m_topPanel;
    TodoWindowBottomPanel *m_bottomPanel;
    TodoItemsArea *m_todoArea;
    TodoItemsAreaPlaceholder *m_placeholder;
    TodoItemTextView *m_editor;
    DragPositionView *m_dragPositionView;

    QImage m_backgroundImage;
    QSizeF m_unrolledSize;
    bool m_scrollerNeeded = false;
    bool m_delayLayout = false;
    bool m_rowsPending = false; // a hidden list's rows, not made yet
    bool m_everShown = false;   // on screen once: rows from then on, whatever the list's flag
    bool m_temporaryDerolled = false;
    bool m_shouldBeepIfNothingFound = false;
    bool m_settingFrame = false;
    bool m_forceDisplay = false;
    bool m_resizing = false;
    bool m_noSnapping = false;
    bool m_movedByUser = false;
    bool m_systemResizing = false; // a window manager resizes the window (since the last press)
    bool m_relayoutPosted = false;
    bool m_layingOutRows = false;
    // The row at the top of the view during a layout, kept there when rows above it changed.
    struct ScrollAnchor {
        QPointer<TodoItemView> row;
        double offset = 0; // the view's top below the row's top
        bool shifted = false;
    } m_scrollAnchor;
    bool m_shaped = false; // no compositor: the window is cut to its chrome
    QPointer<QWindow> m_watchedHandle; // the native window whose presses and keys the window sees
    QList<QWidget *> m_resizeStrips; // one per resize area, in the areas' order
    // The press-drag-release of the frame under way.
    std::optional<TodoWindowGeometry::FrameDrag> m_drag;
    QPointer<QWidget> m_pressTarget;
    QPoint m_pressPosition;
    int m_clickCount = 0;
    qulonglong m_lastPressTime = 0;
    QPoint m_lastPressPosition;
    qsizetype m_lastSelectedIndex = NotFound;
    qsizetype m_lastShiftSelectedIndex = NotFound;
    qsizetype m_firstKeyShiftSelectedIndex = NotFound;
};
