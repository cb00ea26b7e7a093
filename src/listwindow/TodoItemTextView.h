#pragma once

#include "TodoItemTextKeyMap.h"
#include "model/TodoAttributedString.h"
#include "platform/SpellChecker.h"

#include <QPointer>
#include <QTextEdit>
#include <memory>

class QMenu;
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
//
// While the row's spell checking is on, words the dictionary does not know are underlined as the
// desktop's editors do, and the context menu offers replacements for the word under the pointer.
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
    // Bold, italic or underline of the selection or, without one, of the typing format.
    bool hasFontStyle(TodoAttributedString::FontStyle style) const;
    void switchFontStyle(TodoAttributedString::FontStyle style);

    // The dictionary the editor checks with; none leaves the words unmarked. Unless one is set,
    // the desktop language's dictionary is looked up when first needed.
    void setSpellChecker(std::shared_ptr<SpellChecker> checker);
    // The words underlined as misspelled in the edited text.
    QList<SpellChecker::Word> misspelledWords() const;
    // Puts the replacements for the misspelled word at a text position at the top of a menu;
    // the actions added (none when the word is known, or not checked).
    QList<QAction *> addSpellingSuggestions(QMenu *menu, int position);

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    // The Menu key opens the edited row's menu, as everywhere in the note; a right click the
    // editing menu with spelling suggestions.
    void contextMenuEvent(QContextMenuEvent *event) override;
    bool canInsertFromMimeData(const QMimeData *source) const override;
    void insertFromMimeData(const QMimeData *source) override;

private:
    void addTodo(TodoItemTextKeyMap::Action action, bool copyColor);
    // The checker for the edited row; none while its spell checking is off.
    SpellChecker *spellChecker() const;
    // The words checked again, their marks redrawn (the checker learnt a word).
    void recheckSpelling();
    // Typing goes on in the list's font where the text at the caret names none (a new todo, or
    // one saved without a font), so what is typed is saved in the font it is shown in.
    void keepTypingFont();
    // Leaves the edited row's document, with everything that points into it.
    void showIdleDocument();

    TodoWindow *m_window;
    QPointer<TodoItemView> m_row;
    QTextDocument *m_idleDocument; // shown while no row is edited
    bool m_ending = false;
    QPoint m_pressPosition;
    mutable std::shared_ptr<SpellChecker> m_spellChecker;
    mutable bool m_spellCheckerChosen = false;
    // The marks of the text at a revision of the document, kept until the text changes.
    mutable QList<SpellChecker::Word> m_misspelled;
    mutable const QTextDocument *m_checkedDocument = nullptr;
    mutable int m_checkedRevision = -1;
};
