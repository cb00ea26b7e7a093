#pragma once

#include "TodoAnimatedButton.h"
#include "TodoItemGeometry.h"
#include "TodoItemRow.h"
#include "TodoTemporaryAttributes.h"
#include "TodoTextDecorations.h"
#include "model/TodoGUIObject.h"
#include "model/TodoSearchView.h"
#include "platform/Guid.h"
#include "platform/RichText.h"

#include <QAbstractTextDocumentLayout>
#include <QColor>
#include <QObject>
#include <QPointer>
#include <QRectF>
#include <QString>
#include <memory>
#include <optional>

class QPainter;
class QTextDocument;
class TodoData;
class TodoItemViewHost;

// The row of one todo in a list window. A row is no widget: the window's items view draws it
// and hit-tests it, and one shared editor per window takes over its text while it is edited.
// While the row is on screen (or near it) it keeps the todo's text laid out in a document of its
// own, at its text width, so layout runs only when the text or the width changes, and the editor
// edits that very document. A row far from the screen has no document: its height is estimated
// from the characters of its text (or kept from its last layout) until it is laid out again.
// A row lays out at most kLongestTextShown characters, so one todo's layout and one keystroke
// take bounded time whatever the todo holds: it shows them with an ellipsis, and the editor edits
// them, the rest of the text following them unchanged.
//
// Geometry is in the row's own coordinates with y up (origin at the bottom-left corner); the
// row's frame is in the coordinates of the window's rows, also y up.
//
// Links to the todo are weak both ways (the todo's guiObject is the row).
class TodoItemView : public QObject,
                     public TodoGUIObject,
                     public TodoItemRow,
                     public TodoSearchView,
                     public TodoAnimatedButtonDelegate
{
    Q_OBJECT
public:
    // The parts of a row that answer the pointer.
    enum class Part { None, CheckBox, Disclosure, Text, DueDate, Reminder, Comments, Repeat, Options, Row };

    // A row at the width given (the window passes the width of its rows, so the text is laid out
    // once at the width it is shown at).
    // With textOnDemand the text is laid out only when the window asks for it (layOutText) or
    // something needs the document.
    explicit TodoItemView(const std::shared_ptr<TodoData> &todo, double width = 100,
                          TodoItemViewHost *host = nullptr, bool textOnDemand = false);

    // The most characters a row lays out and draws; the rest shows as an ellipsis.
    static constexpr qsizetype kLongestTextShown = 20000;
    ~TodoItemView() override;

    // ---- Binding
    std::shared_ptr<TodoData> data() const override { return m_data.lock(); }
    // Stores the weak link and a copy of the GUID; none clears both.
    void setData(const std::shared_ptr<TodoData> &todo);
    QString dataGuid() const { return m_dataGuid.toString(); }
    void setHost(TodoItemViewHost *host) { m_host = host; }
    // The window of the row, else the window of the todo's list.
    TodoItemViewHost *owningWindow() const;
    // ---- TodoItemRow
    TodoListWindow *listWindow() const override;
    bool isTextEditorFocused() const override;

    TodoItemView *parentView() const;   // the parent todo's row
    qsizetype indexInList() const;     // -1 when not in a window
    bool lastInList() const;
    int childLevel() const;
    double textLeftOffset() const { return TodoItemGeometry::textLeftOffset(childLevel()); }

    // ---- Flags
    bool selected() const { return m_selected; }
    void setSelected(bool selected);
    bool selectedParent() const { return m_selectedParent; }
    void setSelectedParent(bool selectedParent);
    bool ignoreTextChanges() const { return m_ignoreTextChanges; }
    void setIgnoreTextChanges(bool ignore) override { m_ignoreTextChanges = ignore; }

    // ---- Geometry
    QRectF frame() const { return m_frame; }
    void setFrameOrigin(const QPointF &origin) { m_frame.moveTopLeft(origin); }
    double width() const { return m_frame.width(); }
    // Lays the row out again only when the width differs.
    void setWidth(double width);
    int contentHeight() const;
    void layout() override;
    const TodoItemGeometry::RowFrames &frames() const { return m_frames; }
    // The text width the document was last fitted to, and the fitted height.
    double editorWidth() const { return m_editorWidth; }
    double editorHeight() const { return m_editorHeight; }
    double firstLineBaselineY() const;
    // Whether the last layout left room for the window's scroller.
    bool laidOutWithScroller() const { return m_laidOutWithScroller; }

    // ---- Text
    // The laid-out text, made (and the row's height corrected) when the row has none.
    QTextDocument *document() const;
    bool hasLaidOutText() const { return m_document != nullptr; }
    // Makes and lays out the document; true when the row's height changed (the window's rows
    // need stacking again).
    bool layOutText();
    // Drops the document of a row gone far from the screen, keeping its height; not while the
    // row is edited.
    void releaseText();
    // The text as the editor edits it (a long one without its ellipsis); true when the row's
    // height changed.
    bool prepareForEditing();
    // The editor let the text go: a long one shows its ellipsis again; true when the row's
    // height changed.
    bool editingEnded();
    // The document holds only the first kLongestTextShown characters of the text.
    bool showsShortenedText() const { return m_shortened; }
    QFont textFont() const;
    QColor defaultTextColor() const;
    QColor colorContrastToBackground() const;
    // The text for printing and export.
    RichText taskTextToPrint() const;
    // The document changed: unless changes are ignored, writes the text back, re-derives the
    // display marks and lays the row and the window out again.
    void textDidChange();
    // Writes the document's text into the todo when it differs, and has it saved.
    void setTextFromTextView();
    // Re-derives the display-only marks (strike-out dashes, web links) from the text.
    void addCustomAttributes();
    const QList<TodoTextDecorations::Range> &strikeOutDashRanges() const { return m_dashRanges; }
    const QList<TodoTextDecorations::Range> &webLinkRanges() const { return m_linkRanges; }
    // What is drawn over the text: web links, search highlight, grey.
    QList<QAbstractTextDocumentLayout::Selection> textDecorations() const;
    // Whether the document's text is being replaced by the program (not typed).
    bool isLoadingText() const { return m_loadingText; }

    // ---- Refreshing from the todo
    void setupFromData() override;
    void setupTodoText() override;
    void setupCheckbox();
    void setupCheckboxImages();
    void setupAllIcons();
    void setupDisclosureButton();
    void setupInfoTextColor();
    void setupButtonsImages();
    void setupFontColor() override;
    void setupDueDate() override;
    void setupDueIcon();
    void setupDueTextColor();
    void setupReminder() override;
    void setupRepeating() override;
    void setupComments() override;
    void setupSpellchecking();
    bool continuousSpellChecking() const { return m_spellChecking; }
    void changeFontTo(const std::optional<QFont> &font) override;
    void recolorText(const QColor &color) override;

    // ---- What is shown (for drawing and tests)
    bool checkBoxState() const { return m_checkBoxOn; }
    QString checkBoxImage() const { return m_checkBoxOn ? m_checkBoxAlternate : m_checkBoxNormal; }
    bool disclosureState() const { return m_disclosureOn; }
    QString disclosureImage() const { return m_disclosureOn ? m_disclosureAlternate : m_disclosureNormal; }
    QString dueDateText() const { return m_dueText; }
    bool dueDateShown() const { return m_dueShown; }
    QColor dueDateTextColor() const { return m_dueTextColor; }
    QString dueIconImage() const { return m_dueIcon; }
    QString reminderTimeText() const { return m_reminderText; }
    bool reminderTextShown() const { return m_reminderTextShown; }
    bool reminderIconShown() const { return m_reminderIconShown; }
    // The reminder as a screen reader says it: the time shown, with its day when the row shows
    // only the icon; empty without a reminder shown.
    QString reminderSpokenText() const;
    bool commentsIconShown() const { return m_commentsShown; }
    bool repeatIconShown() const { return m_repeatShown; }
    QString optionsImage() const { return m_optionsImage; }

    // The options button, made on first use.
    TodoAnimatedButton *settingsButton();
    bool hasSettingsButton() const { return m_settingsButton != nullptr; }

    // ---- Drawing and the pointer (row coordinates, y up)
    void paint(QPainter &painter) const;
    Part partAt(const QPointF &point) const;
    QString toolTipAt(const QPointF &point) const;
    // Where the text's top-left corner lies in the row, y down from the row's top, on whole
    // points; the text is drawn there and the editor placed there.
    QPointF textOrigin() const;
    // A point of the row (y up) in the coordinates of its text (y down from the text's top).
    QPointF textPoint(const QPointF &rowPoint) const;

    // ---- TodoSearchView
    void clearSearchHighlight() override;
    void highlightSearchString(const QString &query) override;
    void greyOutForSearch() override;

    // ---- TodoAnimatedButtonDelegate
    bool shouldDisplayButton() override;
    void buttonWillAppear(TodoAnimatedButton *button) override;

    // Asks the window to draw the row again.
    void needsDisplay();

private:
    // Fits the text to the row's width and lays the row out; a new height relays the window.
    void fitAndTellTheWindow();
    void sizeToFit();
    void makeDocument();
    // The height of the text as it would be laid out, from its characters (no document).
    double estimatedEditorHeight() const;
    void setDocumentText(bool forEditing);
    TodoItemGeometry::RowInput layoutInput() const;
    QRectF yDown(const QRectF &rowRect) const;

    std::weak_ptr<TodoData> m_data;
    Guid m_dataGuid; // compact: a row for each todo shown
    TodoItemViewHost *m_host = nullptr;
    QTextDocument *m_document = nullptr; // owned (child)
    TodoAnimatedButton *m_settingsButton = nullptr; // owned (child)

    bool m_selected = false;
    bool m_selectedParent = false;
    bool m_ignoreTextChanges = true;
    bool m_loadingText = false;
    bool m_deferFit = false;
    bool m_spellChecking = true;
    bool m_laidOutWithScroller = false;
    bool m_shortened = false;
    bool m_ellipsis = false;  // the shortened text ends with an ellipsis (not while edited)
    RichText m_tail;          // what follows the shortened text
    // The height was measured from a document at this width (none: estimated).
    double m_measuredWidth = -1;

    QRectF m_frame{0, 0, 100, 40};
    double m_editorWidth = TodoItemGeometry::kMinimumEditorSize;
    double m_editorHeight = TodoItemGeometry::kMinimumEditorSize;
    TodoItemGeometry::RowFrames m_frames;

    bool m_checkBoxOn = false;
    QString m_checkBoxNormal, m_checkBoxAlternate;
    bool m_disclosureOn = false;
    QString m_disclosureNormal, m_disclosureAlternate;
    QString m_dueText;
    QSizeF m_dueTextSize;
    bool m_dueShown = false;
    QColor m_dueTextColor;
    QString m_dueIcon;
    QString m_reminderText;
    QSizeF m_reminderTextSize;
    bool m_reminderTextShown = false;
    bool m_reminderIconShown = false;
    QColor m_reminderTextColor;
    bool m_commentsShown = false;
    bool m_repeatShown = false;
    QString m_optionsImage, m_repeatImage, m_noteImage, m_reminderImage;

    QList<TodoTextDecorations::Range> m_dashRanges;
    QList<TodoTextDecorations::Range> m_linkRanges;
    TodoTemporaryAttributes m_search;
};
