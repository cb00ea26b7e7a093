#pragma once

#include "TodoItemTextKeyMap.h"

#include <QPointer>
#include <QTextEdit>

class QTextDocument;
class TodoItemView;
class TodoWindow;

// The one text editor of a list window. While a row is edited the editor lies over the row's
// text and edits the row's own document, so the text keeps exactly the layout it was drawn
// with; every change reaches the todo at once through the row. Typing can be undone inside the
// editor while it has the focus; when editing ends those steps are dropped and one undo step
// "To-do Text Change" is registered for the whole edit when the text changed.
//
// The keys that move between rows, add and delete todos and end editing follow the key map.
class TodoItemTextView : public QTextEdit
{
    Q_OBJECT
public:
    explicit TodoItemTextView(TodoWindow *window, QWidget *parent);
    ~TodoItemTextView() override;

    TodoItemView *row() const { return m_row.data(); }
    bool isEditing() const { return m_row != nullptr; }
    // Takes over the row's text: makes the row the current todo and records its state as the
    // baseline of the edit. The caret goes to the end.
    void beginEditing(TodoItemView *row);
    // Ends the edit: drops the typing steps, writes the text back, registers the undo step.
    void endEditing();
    // Follows the row's place and look (after a layout or a change of its colours).
    void followRow();

    void setCaret(int position);
    void selectAllText();
    // The state the key map decides from, for a key event.
    TodoItemTextKeyMap::Input keyInput(const QKeyEvent &event) const;
    // Carries out what the key map decided; false when the key is left to the text editor.
    bool perform(const TodoItemTextKeyMap::Decision &decision);

    // The strike-through of the selection or, without one, of the typing format.
    bool isStrikeThrough() const;
    void switchStrikeThrough();

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    bool canInsertFromMimeData(const QMimeData *source) const override;
    void insertFromMimeData(const QMimeData *source) override;

private:
    void addTodo(TodoItemTextKeyMap::Action action, bool copyColor);
    // Typing goes on in the list's font where the text at the caret names none (a new todo, or
    // one saved without a font), so what is typed is saved in the font it is shown in.
    void keepTypingFont();

    TodoWindow *m_window;
    QPointer<TodoItemView> m_row;
    QTextDocument *m_idleDocument; // shown while no row is edited
    bool m_ending = false;
    QPoint m_pressPosition;
};
