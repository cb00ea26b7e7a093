#pragma once

#include "TodoItemViewHost.h"
#include "TodoListWindow.h"
#include "TodoWindowAppearance.h"
#include "TodoWindowChrome.h"
#include "TodoWindowController.h"
#include "TodoWindowGeometry.h"
#include "TodoWindowKeys.h"
#include "TodoWindowPartsLayout.h"
#include "TodoWindowRowSelection.h"
#include "TodoWindowRows.h"
#include "model/TodoSearchView.h"

#include <QHash>
#include <QImage>
#include <QKeySequence>
#include <QList>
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

// The window of one list: a frameless, transparent window whose chrome its frame paints, with a
// title bar, a bottom bar and the rows of the todos the list shows between them. It keeps its
// rows in step with the list (matched by GUID, keeping the selection) and ties together its
// parts: the frame's handling (TodoWindowChrome), the keys while no text is edited
// (TodoWindowKeys), the look (TodoWindowAppearance), the selection (TodoWindowRowSelection) and
// the placing of the bars and rows (TodoWindowPartsLayout; the height follows the content when
// the preference says so).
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
    // The controller carries out the window's commands; it outlives the window.
    TodoWindow(const std::shared_ptr<TodoListData> &list, TodoWindowController &controller);
    ~TodoWindow() override;
    TodoWindowController &controller() const { return m_controller; }

    // ---- TodoListWindow
    QObject *object() override { return this; }
    std::shared_ptr<TodoListData> data() const override { return m_list.lock(); }
    void setData(const std::shared_ptr<TodoListData> &list) override;
    void closeWindow() override;
    bool isActiveNote() const override;
    void makeKeyAndOrderFront() override;
    using QWidget::activateWindow;
    void activateWindow(bool unroll) override;
    void display() override;
    qsizetype rowCount() const override { return m_todoViews.size(); }
    void scrollToItem(qsizetype index) override;
    void setDelayLayout(bool delay) override { m_delayLayout = delay; }
    bool hasRow(const QObject *row) const override;
    void selectSingleItem(QObject *row) override { m_selection.selectSingle(row); }
    void setFirstKeyShiftSelectedIndex(qsizetype index) override { m_selection.indexes().anchor = index; }
    void endEditing() override;
    RichText exportTasks(bool withTitle) const override;

    // ---- TodoGUIObject
    void setupFromData() override;
    void setupTitle() override { m_appearance.setupTitle(); }
    void setupFloating() override { m_appearance.setupFloating(); }
    void setupOpacity() override { m_appearance.setupOpacity(); }
    void setupRolledUp() override;
    void setupFontColor() override { m_appearance.setupFontColor(); }
    void setupBackgroundColor() override { m_appearance.setupBackgroundColor(); }
    void setupBackgroundImage() override { m_appearance.setupBackgroundImage(); }
    void pickupPosition() override;
    void show() override;
    void hide() override;
    void reloadTodoData() override;
    // Hides (collapse true) or shows the sub-todos of the todos that have any and differ, each
    // marked changed, the rows made again; false when none changed.
    bool setTodosCollapsed(const TodoData::List &todos, bool collapse);
    void layoutItems() override;

    // ---- TodoItemViewHost
    bool useWhiteIcons() const override { return m_appearance.useWhiteIcons(); }
    bool scrollerNeeded() const override { return m_partsLayout.scrollerNeeded(); }
    qsizetype indexOfRow(const TodoItemView *row) const override;
    void rowNeedsDisplay(TodoItemView *row) override;
    void hideAllTodoSettingsButtonsButOne(TodoAnimatedButton *button) override;
    bool isEditingRow(const TodoItemView *row) const override;
    void rowHeightChanged(TodoItemView *row) override;

    // ---- TodoWindowRows
    TodoData::List todosOfRows() const override;
    TodoData::List selectedTodos() const override { return m_selection.selectedTodos(); }
    TodoData::List selectedParentTodos() const override { return m_selection.selectedParentTodos(); }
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
    qsizetype lastSelectedIndex() const { return m_selection.indexes().last; }
    void setLastSelectedIndex(qsizetype index) { m_selection.indexes().last = index; }
    qsizetype lastShiftSelectedIndex() const { return m_selection.indexes().end; }
    qsizetype firstKeyShiftSelectedIndex() const { return m_selection.indexes().anchor; }
    // Selects the row alone, shows it and edits its text.
    void focusTask(TodoItemView *row);
    // The row before / after; false when there is none (nothing changes then).
    bool focusPrevTask(TodoItemView *row);
    bool focusNextTask(TodoItemView *row);
    // Shift-click: extends the range from its anchor (or from the last selected row) to the row.
    void shiftSelectTo(TodoItemView *row) { m_selection.shiftSelectTo(row); }
    // The row at an index; none (with a warning) out of range.
    TodoItemView *itemAtIndex(qsizetype index) const { return m_selection.itemAtIndex(index); }
    // The last selected row when still selected, else the first selected one, else none.
    TodoItemView *selectedView() const { return m_selection.selectedView(); }
    // Shift with Down (down true) or Up; false when the key is refused.
    bool extendSelection(bool down) { return m_selection.extend(down); }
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
    void saveScreenAndFrame() override { m_chrome->saveScreenAndFrame(); }
    // The frame snapped to the screens' edges and the other visible lists' edges.
    QRectF snapNewFrame(const QRectF &frame) const { return m_chrome->snapNewFrame(frame); }
    void toggleRolledUp();
    void saveUnrolledSize();
    // Unrolls a rolled-up list while the pointer stays on the window (when the preferences allow).
    void temporaryDerollUp();
    bool resizing() const { return m_chrome->resizing(); }
    bool noSnapping() const { return m_chrome->noSnapping(); }
    void setNoSnapping(bool off) { m_chrome->setNoSnapping(off); }
    bool movedByUser() const { return m_chrome->movedByUser(); }
    void setMovedByUser(bool moved) { m_chrome->setMovedByUser(moved); }

    // ---- Search and fonts
    // The search field's text as the user typed it.
    void searchTextEdited(const QString &text);
    // Escape in the search field: the search ends and the rows have the keys again.
    void cancelSearch();
    // The find key: the search field takes the keys, its text selected.
    void focusSearchField();
    // A rolled-up list unrolled for good (a key reached it).
    void unrollForGood();
    // A font picked for the list (the font panel's change).
    void changeFont(const QFont &font);
    // ---- Parts and appearance
    TodoWindowChrome &chrome() { return *m_chrome; }
    // The painted frame behind every part.
    TodoWindowFrame *frameView() const { return m_frame; }
    TodoWindowTopPanel *topPanel() const { return m_topPanel; }
    TodoWindowBottomPanel *bottomPanel() const { return m_bottomPanel; }
    TodoItemsArea *todoArea() const { return m_todoArea; }
    TodoItemsView *itemsView() const;
    TodoItemsAreaPlaceholder *placeholder() const { return m_placeholder; }
    // The marker of a drop position, hidden until a drag places it.
    DragPositionView *dragPositionView() const { return m_dragPositionView; }
    const QImage &backgroundImage() const { return m_appearance.backgroundImage(); }
    bool isDefault() const;
    void setupAllIcons() { m_appearance.setupAllIcons(); }
    // Every workspace, or only the one the window is on, as the preferences say.
    void setupShowOnAllWorkspaces() override { m_appearance.setupShowOnAllWorkspaces(); }
    void redrawBackground() { m_appearance.redrawBackground(); }
    void showSettingsButton();
    void hideSettingsButton();
    void buttonAddItemPressed();
    // Shift+F10 or the Menu key: the context menu of the selected row, or the note's own menu
    // (which ends with the main menu) when no row is selected. The menu opens at the row or below
    // the title bar; where it was put is returned (global coordinates).
    QPoint showContextMenuFromKeyboard() { return m_keys.showContextMenu(); }

    // ---- Activation (the window's own shortcuts are TodoWindowKeys')
    // The window became the active one, or stopped being it.
    void windowActivated();
    void windowDeactivated();

protected:
    void resizeEvent(QResizeEvent *event) override;
    void moveEvent(QMoveEvent *) override { m_chrome->moved(); }
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void changeEvent(QEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override { m_keys.keyPress(event); }
    void mousePressEvent(QMouseEvent *event) override { m_chrome->press(event); }
    void mouseDoubleClickEvent(QMouseEvent *event) override { m_chrome->press(event); }
    void mouseMoveEvent(QMouseEvent *event) override { m_chrome->move(event); }
    void mouseReleaseEvent(QMouseEvent *event) override { m_chrome->release(event); }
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
    // Ends the search: a closed window forgets its query.
    void windowWillClose();
    // Makes the rows a hidden list put off (setupFromData); nothing when it has them.
    void buildPendingRows();
    // The rows stacked again in the window's frame (their heights changed).
    void relayoutRows();
    QRect yDown(const QRectF &windowRect) const;

    std::weak_ptr<TodoListData> m_list;
    TodoWindowController &m_controller;
    TodoWindowKeys m_keys{*this};
    TodoWindowAppearance m_appearance{*this};
    TodoWindowRowSelection m_selection{*this};
    TodoWindowPartsLayout m_partsLayout{*this};
    QList<TodoItemView *> m_todoViews; // owned (children)
    QHash<const TodoItemView *, qsizetype> m_rowIndex;

    TodoWindowFrame *m_frame;
    std::unique_ptr<TodoWindowChrome> m_chrome; // made after the bars: its strips lie over them
    TodoWindowTopPanel *m_topPanel;
    TodoWindowBottomPanel *m_bottomPanel;
    TodoItemsArea *m_todoArea;
    TodoItemsAreaPlaceholder *m_placeholder;
    TodoItemTextView *m_editor;
    DragPositionView *m_dragPositionView;

    QSizeF m_unrolledSize;
    bool m_delayLayout = false;
    bool m_rowsPending = false; // a hidden list's rows, not made yet
    bool m_everShown = false;   // on screen once: rows from then on, whatever the list's flag
    bool m_temporaryDerolled = false;
    bool m_shouldBeepIfNothingFound = false;
    bool m_settingFrame = false;
    bool m_relayoutPosted = false;
};
