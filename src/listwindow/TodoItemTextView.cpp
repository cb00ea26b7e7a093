/*
 * A text editor that moves from row to row: beginEditing() takes over the row's own document, and
 * endEditing() gives it up again for an idle one. m_row is the row being edited and is null in
 * between. A key press is gathered into plain facts by keyInput(), judged by decide() and carried
 * out by perform(), which works through the window and its controller and may leave the editor on
 * another row. While an edit runs the document has its own typing undo; afterwards the whole edit
 * is one patch registered with the controller.
 */
#include "TodoItemTextView.h"

#include "TodoItemView.h"
#include "TodoTextDecorations.h"
#include "TodoTextDocument.h"
#include "TodoTextEditing.h"
#include "TodoWindow.h"
#include "TodoWindowController.h"
#include "TodoWindowTopPanel.h"
#include "model/QuiloraPatch.h"
#include "model/TodoAttributedString.h"
#include "model/TodoData.h"
#include "model/TodoHelpers.h"
#include "model/TodoListData.h"
#include "model/TodoPreferences.h"
#include "platform/UrlOpener.h"

#include <QAbstractTextDocumentLayout>
#include <QContextMenuEvent>
#include <QDesktopServices>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>
#include <QScrollBar>
#include <QTextBlock>
#include <QUrl>

using namespace TodoItemTextKeyMap;

TodoItemTextView::TodoItemTextView(TodoWindow *window, QWidget *parent)
    : QTextEdit(parent)
    , m_window(window)
    , m_idleDocument(new QTextDocument(this))
{
    // A fallback that the editor owns, so it has something to show whenever a row's document is
    // given up.
    setDocument(m_idleDocument);
    setAccessibleName(tr("To-do text"));
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setLineWrapMode(QTextEdit::WidgetWidth);
    setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    setViewportMargins(0, 0, 0, 0);
    setContentsMargins(0, 0, 0, 0);
    setAutoFillBackground(false);
    viewport()->setAutoFillBackground(false);
    setAcceptDrops(false); // drops go to the list window
    setTabChangesFocus(false);
    QPalette p = palette();
    p.setColor(QPalette::Base, Qt::transparent);
    setPalette(p);
    // Moving the caret starts from the format of the text there.
    connect(this, &QTextEdit::cursorPositionChanged, this, &TodoItemTextView::keepTypingFont);
    hide();
}

// Setting m_ending also makes endEditing() and keepTypingFont() return at once, should swapping
// the document lead to them.
TodoItemTextView::~TodoItemTextView()
{
    // The row's document must not be left to an editor that is going.
    m_ending = true;
    if (m_row)
        showIdleDocument();
}

void TodoItemTextView::showIdleDocument()
{
    // The marks are cursors on the row's document, which may go before the editor next follows a
    // row (its text is released once it scrolls far away, or its row is made again): comparing
    // them with the next row's marks would then read a document that is gone.
    setExtraSelections({});
    setDocument(m_idleDocument);
}

void TodoItemTextView::beginEditing(TodoItemView *row)
{
    if (!row || row == m_row)
        return;
    if (m_row)
        endEditing();
    const auto todo = row->data();
    if (!todo)
        return;
    m_row = row;
    // The layout has to be up to date before followRow() reads the row's editor rectangle, or the
    // editor would appear in the old place.
    if (row->prepareForEditing())
        m_window->layoutItems();
    QTextDocument *document = row->document();
    setFont(document->defaultFont());
    // Taking a document over gives it the editor's wrap mode: the row's own one is kept (a text
    // with a very long word breaks anywhere, as its layout at word boundaries takes the square of
    // the word's length).
    setWordWrapMode(document->defaultTextOption().wrapMode());
    setDocument(document);
    // Undo is on only while the document is edited; endEditing() turns it off again, which also
    // clears the typing steps.
    document->setUndoRedoEnabled(true);
    followRow();
    show();
    setFocus(Qt::OtherFocusReason);
    QTextCursor cursor = textCursor();
    cursor.movePosition(QTextCursor::End);
    setTextCursor(cursor);
    // Called directly as well, because in an empty text the caret is already at the end and no
    // cursorPositionChanged signal comes.
    keepTypingFont();

    m_window->controller().setCurrentTodoItem(row);
    // The state that endEditing() compares with to see whether this edit changed anything.
    todo->saveCurrentState();
    row->needsDisplay();
}

// Ends the edit in a fixed order: the row takes its text over, the document is given up, the
// editor hides, and only then the layout and the undo patch follow. Hiding can take the focus
// away, and focusOutEvent() asks the window to end editing again; m_ending turns such a nested
// call into nothing.
void TodoItemTextView::endEditing()
{
    if (m_ending || !m_row)
        return;
    m_ending = true;
    QPointer<TodoItemView> row = m_row;
    QTextDocument *document = row->document();
    // The typing steps of this edit go; the edit becomes one step below.
    document->setUndoRedoEnabled(false);
    // Done while m_row is still set and the editor still shows the row's document.
    row->setTextFromTextView();
    // Collapses a selection to its start while the cursor still belongs to the row's document.
    QTextCursor cursor = textCursor();
    cursor.setPosition(cursor.selectionStart());
    setTextCursor(cursor);
    m_row = nullptr;
    // Asked before hiding, since a hidden widget loses the focus.
    const bool hadFocus = hasFocus();
    // Before hiding: what hiding sets off may release the row's text, no longer edited.
    showIdleDocument();
    hide();
    // If something else already has the focus, it keeps it.
    if (hadFocus)
        m_window->setFocus(Qt::OtherFocusReason);
    m_ending = false;

    // Hiding or moving the focus may have destroyed the row; the guarded pointer is null then, and
    // no patch is registered.
    if (!row)
        return;
    if (row->editingEnded())
        m_window->layoutItems();
    row->needsDisplay();
    const auto todo = row->data();
    if (todo && todo->changedSinceLastState()) {
        auto patch = QuiloraPatch::patchForTodoModification(*todo, QuiloraPatch::TodoTextChange);
        patch->setTitle(QStringLiteral("To-do Text Change"));
        m_window->controller().registerUndoWithPatch(patch);
    }
}

// Brings place, text colour and marks in line with the row; without a row it does nothing, so it
// can be called at any time.
void TodoItemTextView::followRow()
{
    if (!m_row)
        return;
    setGeometry(m_window->editorRect(m_row));
    QPalette p = palette();
    p.setColor(QPalette::Text, m_row->defaultTextColor());
    setPalette(p);
    // setExtraSelections() replaces the whole list, so the row's decorations and the spelling
    // marks have to be gathered into one.
    QList<ExtraSelection> selections;
    for (const auto &decoration : m_row->textDecorations())
        selections.append({decoration.cursor, decoration.format});
    QTextCharFormat misspelled;
    misspelled.setUnderlineStyle(QTextCharFormat::SpellCheckUnderline);
    misspelled.setUnderlineColor(Qt::red);
    for (const SpellChecker::Word &word : misspelledWords()) {
        QTextCursor cursor(document());
        // The first call sets both ends of the cursor, the second moves one: a word at 4 of length
        // 3 selects 4 to 7.
        cursor.setPosition(int(word.start));
        cursor.setPosition(int(word.start + word.length), QTextCursor::KeepAnchor);
        selections.append({cursor, misspelled});
    }
    setExtraSelections(selections);
    // The editor is exactly as high as the text: it never scrolls.
    verticalScrollBar()->setValue(0);
}

void TodoItemTextView::keepTypingFont()
{
    // With a selection, merging a format would restyle the selected text itself, so only a plain
    // caret is handled.
    if (!m_row || m_ending || textCursor().hasSelection())
        return;
    const auto todo = m_row->data();
    const auto list = todo ? todo->list() : nullptr;
    if (!list)
        return;
    const QTextCharFormat typing = textCursor().charFormat();
    RichTextFormat format = TodoTextDocument::richTextFormat(typing);
    if (!TodoAttributedString::giveFontWhereMissing(format, list->currentFont()))
        return;
    // Without a selection this changes only the format of what is typed next.
    mergeCurrentCharFormat(TodoTextDocument::charFormat(format));
}

void TodoItemTextView::setCaret(int position)
{
    QTextCursor cursor = textCursor();
    // Positions past the end are brought back to it: 12 in a text of 5 becomes 5. QTextCursor
    // would ignore a position out of range and leave the caret where it was.
    cursor.setPosition(qBound(0, position, TodoTextEditing::textLength(*document())));
    setTextCursor(cursor);
}

void TodoItemTextView::selectAllText()
{
    selectAll();
}

bool TodoItemTextView::isStrikeThrough() const
{
    return TodoTextEditing::isStrikeThrough(textCursor());
}

void TodoItemTextView::switchStrikeThrough()
{
    // textCursor() returns a copy, so the changed cursor has to be set again for the editor to
    // show its state.
    QTextCursor cursor = textCursor();
    TodoTextEditing::switchStrikeThrough(cursor);
    setTextCursor(cursor);
}

bool TodoItemTextView::hasFontStyle(TodoAttributedString::FontStyle style) const
{
    return TodoTextEditing::hasFontStyle(textCursor(), style);
}

void TodoItemTextView::switchFontStyle(TodoAttributedString::FontStyle style)
{
    QTextCursor cursor = textCursor();
    TodoTextEditing::switchFontStyle(cursor, style);
    setTextCursor(cursor);
}

// A null checker counts as a choice too: it turns the marks off, and spellChecker() does not fall
// back to the desktop's checker.
void TodoItemTextView::setSpellChecker(std::shared_ptr<SpellChecker> checker)
{
    m_spellChecker = std::move(checker);
    m_spellCheckerChosen = true;
    recheckSpelling();
}

void TodoItemTextView::recheckSpelling()
{
    // The text and its revision may be unchanged, so forgetting the document is what makes
    // misspelledWords() check again.
    m_checkedDocument = nullptr;
    followRow();
}

// Null without a row, for a row with continuous checking off, or when there is no checker. The
// desktop's checker is fetched at the first real need, and the result is kept even if it is null,
// so the search is not repeated.
SpellChecker *TodoItemTextView::spellChecker() const
{
    if (!m_row || !m_row->continuousSpellChecking())
        return nullptr;
    if (!m_spellCheckerChosen) {
        m_spellChecker = SpellChecker::desktopChecker();
        m_spellCheckerChosen = true;
    }
    return m_spellChecker.get();
}

QList<SpellChecker::Word> TodoItemTextView::misspelledWords() const
{
    SpellChecker *checker = spellChecker();
    if (!checker)
        return {};
    // The editor follows its row at every layout; the words are checked again only when the
    // text changed.
    const QTextDocument *doc = document();
    if (doc != m_checkedDocument || doc->revision() != m_checkedRevision) {
        // toRawText() has one character for each document position, so the words' offsets serve
        // directly as cursor positions.
        m_misspelled = SpellChecker::misspelledWords(doc->toRawText(), *checker);
        m_checkedDocument = doc;
        m_checkedRevision = doc->revision();
    }
    return m_misspelled;
}

// Puts the entries for the word at the position in front of the menu's own and returns them,
// separators included. The list is empty, and the menu unchanged, when there is no checker or the
// word is not a marked one.
QList<QAction *> TodoItemTextView::addSpellingSuggestions(QMenu *menu, int position)
{
    QList<QAction *> added;
    SpellChecker *checker = spellChecker();
    if (!checker)
        return added;
    const QString text = document()->toRawText();
    const std::optional<SpellChecker::Word> word = SpellChecker::wordAt(text, position);
    if (!word || !misspelledWords().contains(*word))
        return added;
    // Null for an empty menu, in which case the insertions below append.
    QAction *before = menu->actions().value(0);
    const QStringList suggestions = checker->suggestions(text.mid(word->start, word->length), 5);
    for (const QString &suggestion : suggestions) {
        auto *action = new QAction(suggestion, menu);
        // The replacement is typing: it reaches the todo through the row, and the edit's one
        // undo step covers it.
        connect(action, &QAction::triggered, this, [this, word = *word, suggestion, doc = document()] {
            // The word's positions hold only in the document they were found in, so nothing is
            // replaced once the editor shows another one.
            if (document() != doc || !m_row)
                return;
            QTextCursor cursor(doc);
            cursor.setPosition(int(word.start));
            cursor.setPosition(int(word.start + word.length), QTextCursor::KeepAnchor);
            cursor.insertText(suggestion);
            setTextCursor(cursor);
        });
        added.append(action);
    }
    if (suggestions.isEmpty()) {
        auto *none = new QAction(tr("No Spelling Suggestions"), menu);
        none->setEnabled(false);
        added.append(none);
    }
    // The word known from now on: in every editor that shares the checker.
    const QString misspelled = text.mid(word->start, word->length);
    auto *separator = new QAction(menu);
    separator->setSeparator(true);
    added.append(separator);
    const std::pair<QString, void (SpellChecker::*)(const QString &)> learn[] = {
        {tr("Ignore"), &SpellChecker::ignore},
        {tr("Add to Dictionary"), &SpellChecker::addToPersonalDictionary},
    };
    for (const auto &[title, method] : learn) {
        auto *action = new QAction(title, menu);
        // The lambda holds its own share of the checker, so the word goes to the one that marked
        // it even if another has been set since. The text did not change, so the marks go only
        // through an explicit recheck.
        connect(action, &QAction::triggered, this, [this, method, misspelled, checker = m_spellChecker] {
            (checker.get()->*method)(misspelled);
            recheckSpelling();
        });
        added.append(action);
    }
    menu->insertActions(before, added);
    added.append(menu->insertSeparator(before));
    return added;
}

Input TodoItemTextView::keyInput(const QKeyEvent &event) const
{
    Input in;
    readKeyEvent(event, in);
    const QTextCursor cursor = textCursor();
    const QTextDocument &doc = *document();
    // The start of the selection, not its moving end: the key map's tests for the start and end of
    // the text count on it.
    in.caret = cursor.selectionStart();
    in.selectionLength = cursor.selectionEnd() - cursor.selectionStart();
    in.textLength = TodoTextEditing::textLength(doc);
    in.caretOnFirstLine = TodoTextEditing::isCursorOnFirstLine(doc, in.caret);
    in.caretOnLastLine = TodoTextEditing::isCursorOnLastLine(doc, in.caret);
    if (const TodoItemView *row = m_row.data()) {
        in.rowIndex = row->indexInList();
        in.lastRow = row->lastInList();
        in.rowLevel = row->childLevel();
        const auto todo = row->data();
        in.todoRepeats = todo && todo->isRepeating();
        // A missing parent or grandparent counts as not repeating, so a top-level row is not
        // denied on their account.
        const TodoItemView *parent = row->parentView();
        const auto parentTodo = parent ? parent->data() : nullptr;
        in.parentRepeats = parentTodo && parentTodo->isRepeating();
        const TodoItemView *grandparent = parent ? parent->parentView() : nullptr;
        const auto grandparentTodo = grandparent ? grandparent->data() : nullptr;
        in.grandparentRepeats = grandparentTodo && grandparentTodo->isRepeating();
    }
    if (const TodoPreferences *prefs = TodoPreferences::prefs()) {
        in.maximumTodoLevel = prefs->maximumTodoLevel();
        in.returnKeyAddsTodo = prefs->returnKeyAddsTodo();
    }
    return in;
}

void TodoItemTextView::keyPressEvent(QKeyEvent *event)
{
    if (!m_row) {
        QTextEdit::keyPressEvent(event);
        return;
    }
    // A key that was carried out stops here; the rest go on to QTextEdit.
    if (perform(decide(keyInput(*event)))) {
        event->accept();
        return;
    }
    if (m_row && m_row->hasSettingsButton())
        m_row->settingsButton()->performHiding();
    QTextEdit::keyPressEvent(event);
}

// Carries a decision out and returns whether the key is used up. The focus calls may move the
// editor, so m_row and document() can mean another row afterwards; comparing m_row with the row
// kept at the start tells whether it moved.
bool TodoItemTextView::perform(const Decision &decision)
{
    QPointer<TodoItemView> row = m_row;
    if (!row)
        return false;
    TodoWindowController &controller = m_window->controller();
    // Taken before any move, as textCursor() belongs to the new row's document afterwards.
    const QTextCursor cursor = textCursor();
    const int caret = cursor.selectionStart();

    switch (decision.action) {
    case Action::PassOn:
        return false;

    case Action::FocusPreviousAtEnd:
        m_window->focusPrevTask(row);
        // Still on the same row means that there was no previous one to go to, so the title is
        // next.
        if (m_row == row)
            m_window->topPanel()->makeTitleEditable();
        else
            setCaret(TodoTextEditing::textLength(*document()));
        return true;

    case Action::FocusPreviousSameColumn:
        m_window->focusPrevTask(row);
        // No row was reached: the text view gets the key after all.
        if (m_row == row)
            return false;
        if (m_row) {
            // The range is a start and a length. Up is decided on the first line, so the caret is
            // itself the column: with caret 5 and a last line from 20 of length 3, the new caret
            // is 20 + 3 = 23.
            const auto last = TodoTextEditing::cursorRangeForLastLine(*document());
            setCaret(last.first + qMin(caret, last.second));
        }
        return true;

    case Action::FocusNextAtStart:
        m_window->focusNextTask(row);
        if (m_row != row)
            setCaret(0);
        return true;

    case Action::FocusNextSameColumn: {
        // Counted from the start of the last line, and before the move replaces the document:
        // caret 25 on a line from 20 is column 5, which a first line of length 3 cuts to 3.
        const int column = caret - TodoTextEditing::cursorRangeForLastLine(*document()).first;
        m_window->focusNextTask(row);
        if (m_row && m_row != row) {
            const auto first = TodoTextEditing::cursorRangeForFirstLine(*document());
            setCaret(first.first + qMin(column, first.second));
        }
        return true;
    }

    case Action::EditTitle:
        m_window->topPanel()->makeTitleEditable();
        return true;

    case Action::EditTitleAndDeactivate:
        m_window->topPanel()->makeTitleEditable();
        controller.deactivateCurrentItem();
        return true;

    case Action::AddAfterUnderParent:
    case Action::AddBeforeUnderParent:
    case Action::AddSubtodo:
    case Action::AddTopLevelAfter:
    case Action::AddOneLevelUp:
        addTodo(decision.action, decision.copyColor);
        return true;

    case Action::Deny:
        controller.playDenyingSound();
        return true;

    case Action::InsertLineFeed: {
        // Inserting through the cursor replaces a selection, and the line feed starts a new text
        // block.
        QTextCursor edit = textCursor();
        edit.insertText(QStringLiteral("\n"));
        setTextCursor(edit);
        return true;
    }

    case Action::DeleteSelectedTodos:
        controller.userDeleteSelectedTodos(m_window);
        return true;

    case Action::FocusPreviousNoDelete:
        m_window->focusPrevTask(row);
        if (m_row && m_row != row)
            setCaret(TodoTextEditing::textLength(*document()));
        return true;

    case Action::DeleteTodo: {
        // Read before the deletion, after which the row may be gone.
        const qsizetype index = row->indexInList();
        controller.userDeleteTodo(row->data());
        // The caret is placed only if the editor went on to another row: at its start when the
        // first row was deleted, else at its end.
        if (controller.currentTodoItem() && m_row && m_row != row)
            setCaret(index == 0 ? 0 : TodoTextEditing::textLength(*document()));
        return true;
    }

    case Action::EndEditing:
        m_window->endEditing();
        return true;
    }
    return false;
}

void TodoItemTextView::addTodo(Action action, bool copyColor)
{
    QPointer<TodoItemView> row = m_row;
    const TodoItemView *parentRow = row->parentView();
    const auto todo = row->data();
    const auto parent = parentRow ? parentRow->data() : nullptr;
    TodoWindowController &controller = m_window->controller();
    std::shared_ptr<TodoData> added;
    switch (action) {
    case Action::AddAfterUnderParent:
        added = controller.userAddNewTodoAfterItem(m_window, todo, parent);
        break;
    case Action::AddBeforeUnderParent:
        added = controller.userAddNewTodoBeforeItem(m_window, todo, parent);
        break;
    case Action::AddSubtodo:
        added = controller.userAddNewTodoAfterItem(m_window, todo, todo);
        break;
    case Action::AddTopLevelAfter:
        added = controller.userAddNewTodoAfterItem(m_window, todo, nullptr);
        break;
    case Action::AddOneLevelUp: {
        const TodoItemView *grandparentRow = parentRow ? parentRow->parentView() : nullptr;
        added = controller.userAddNewTodoAfterItem(m_window, todo, grandparentRow ? grandparentRow->data() : nullptr);
        break;
    }
    default:
        return;
    }
    if (!copyColor || !added || !todo || todo->fontColor() == kColorNotSet)
        return;
    added->setFontColor(todo->fontColor());
    if (auto *newRow = qobject_cast<TodoItemView *>(added->guiObject()))
        newRow->setupFontColor();
}

void TodoItemTextView::focusOutEvent(QFocusEvent *event)
{
    QTextEdit::focusOutEvent(event);
    // A menu or popup over the editor leaves the edit running.
    if (event->reason() != Qt::PopupFocusReason)
        m_window->endEditing();
}

void TodoItemTextView::mousePressEvent(QMouseEvent *event)
{
    m_pressPosition = event->position().toPoint();
    // Ctrl+click switches the row's selection and never reaches QTextEdit, so caret and text
    // selection stay as they are. The last selected index moves only when the row becomes
    // selected.
    if (m_row && (event->modifiers() & Qt::ControlModifier)) {
        m_row->setSelected(!m_row->selected());
        const qsizetype index = m_row->indexInList();
        if (m_row->selected())
            m_window->setLastSelectedIndex(index);
        m_window->scrollToItem(index);
        event->accept();
        return;
    }
    QTextEdit::mousePressEvent(event);
}

void TodoItemTextView::mouseReleaseEvent(QMouseEvent *event)
{
    QTextEdit::mouseReleaseEvent(event);
    if (!m_row || (event->modifiers() & (Qt::ControlModifier | Qt::ShiftModifier)))
        return;
    // Only a still click counts: a shift of 1 across and 1 down (2) passes, 2 and 1 (3) does not.
    // A release that leaves text selected opens nothing.
    if ((event->position().toPoint() - m_pressPosition).manhattanLength() > 2 || textCursor().hasSelection())
        return;
    // A click on a link: a dash strikes out its line, a web link opens.
    const int index = document()->documentLayout()->hitTest(event->position(), Qt::ExactHit);
    // An exact hit test gives -1 where there is no character, such as beside a short line.
    if (index < 0)
        return;
    if (TodoTextDecorations::contains(m_row->strikeOutDashRanges(), index)) {
        TodoTextEditing::toggleStrikeThroughOfLine(*document(), index);
        viewport()->update();
        return;
    }
    for (const auto &range : m_row->webLinkRanges()) {
        // The range is a start and a length with the end left out: 10 and 5 cover 10 to 14.
        if (index < range.first || index >= range.first + range.second)
            continue;
        QString link = document()->documentLayout()->anchorAt(event->position());
        // An anchor stored in the text wins. Without one, or where it is only the strike-out
        // marker, the address is made from the visible text.
        if (link.isEmpty() || link == strikeOutLinkValue()) {
            const QString text = document()->toRawText().mid(range.first, range.second);
            link = TodoTextDecorations::linkForDetectedText(text);
        }
        urlopener::openOrAlert(QUrl(link), tr("The link could not be opened"));
        return;
    }
}

void TodoItemTextView::contextMenuEvent(QContextMenuEvent *event)
{
    // The keyboard's menu key opens the window's own menu instead of the text menu.
    if (event->reason() == QContextMenuEvent::Keyboard && m_window) {
        m_window->showContextMenuFromKeyboard();
        return;
    }
    // The caller owns the standard menu; exec() blocks until it closes, so the menu lives as long
    // as it is shown.
    std::unique_ptr<QMenu> menu(createStandardContextMenu(event->pos()));
    addSpellingSuggestions(menu.get(), cursorForPosition(event->pos()).position());
    menu->exec(event->globalPos());
}

// Content without a plain text form, such as a bare image, is refused.
bool TodoItemTextView::canInsertFromMimeData(const QMimeData *source) const
{
    return source->hasText();
}

void TodoItemTextView::insertFromMimeData(const QMimeData *source)
{
    // Pasted text takes the format at the caret; markup from elsewhere never enters a todo.
    if (source->hasText())
        textCursor().insertText(source->text());
}
