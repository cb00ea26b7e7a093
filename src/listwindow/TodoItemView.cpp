#include "TodoItemView.h"

#include "TodoAccessibility.h"
#include "TodoImages.h"
#include "TodoItemViewHost.h"
#include "TodoListWindow.h"
#include "TodoTextDocument.h"
#include "TodoTextEditing.h"
#include "model/ColorInt.h"
#include "model/TodoAttributedString.h"
#include "model/TodoDates.h"
#include "model/TodoData.h"
#include "model/TodoHelpers.h"
#include "model/TodoListData.h"
#include "model/TodoModelDelegate.h"
#include "model/TodoPreferences.h"
#include "platform/Clock.h"
#include "platform/FlippedGeometry.h"
#include "platform/WallTime.h"

#include <QApplication>
#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <array>
#include <cmath>

namespace {

using namespace TodoItemGeometry;

QString title(const char *text)
{
    return QCoreApplication::translate("TodoItemView", text);
}

// The badge texts are part of the row's chrome, sized in points of its geometry.
QFont badgeFont()
{
    QFont font = QApplication::font();
    font.setPixelSize(9);
    return font;
}

// The size a borderless label takes for its text. The metrics are kept while the application's
// font stays the same: every row made asks for them.
QSizeF fittedTextSize(const QString &text)
{
    // The optional starts empty because QFontMetricsF has no default constructor, so the first
    // call always measures. These statics are shared without a lock, which ties the function to
    // one thread.
    static QFont measuredFont;
    static std::optional<QFontMetricsF> metrics;
    if (const QFont font = badgeFont(); !metrics || !(font == measuredFont)) {
        measuredFont = font;
        metrics.emplace(font);
    }
    // The 4 extra points cover the inset of 2 on each side that paint takes off when it draws a
    // label. An advance of 30.2 gives 31 + 4 = 35, which leaves 31 for the text.
    return {std::ceil(metrics->horizontalAdvance(text)) + 4, std::ceil(metrics->height()) + 1};
}

// Takes the getter as a member pointer so that one null check serves every switch; the fallback
// answers while no preferences object exists.
bool preference(bool (TodoPreferences::*getter)() const, bool fallback)
{
    const TodoPreferences *prefs = TodoPreferences::prefs();
    return prefs ? (prefs->*getter)() : fallback;
}

double verticalSpacing()
{
    const TodoPreferences *prefs = TodoPreferences::prefs();
    return prefs ? prefs->verticalSpacing() : 3.0;
}

// Each separator is replaced by exactly one character, so an index into the result is also a
// cursor position in the document. The link, dash and search ranges depend on this.
QString plainTextOf(const QTextDocument &document)
{
    QString text = document.toRawText();
    text.replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
    return text;
}

} // namespace

TodoItemView::TodoItemView(const std::shared_ptr<TodoData> &todo, double width, TodoItemViewHost *host,
                           bool textOnDemand)
    : m_host(host)
{
    // The height of 40 is provisional: setupFromData, called last, lays the row out and replaces
    // it.
    m_frame = QRectF(0, 0, width, 40);
    setData(todo);
    if (todo)
        todo->setGuiObject(this);
    m_ignoreTextChanges = true;
    m_selected = false;
    m_selectedParent = false;

    // The text is laid out once, at the width it will be shown at.
    m_editorWidth = textWidth(width, childLevel(), host && host->scrollerNeeded());

    setupSpellchecking();
    if (!textOnDemand)
        makeDocument();
    setupFromData();
}

TodoItemView::~TodoItemView()
{
    // The document goes with the row; nothing may react to its last signals.
    if (m_document)
        disconnect(m_document, nullptr, this, nullptr);
}

// ---- Binding

void TodoItemView::setData(const std::shared_ptr<TodoData> &todo)
{
    m_data = todo;
    m_dataGuid = todo ? todo->compactGuid() : Guid();
}

// The host given at construction wins; otherwise it is found through the list's GUI object. The
// result is null when neither leads to a host, so callers have to test it.
TodoItemViewHost *TodoItemView::owningWindow() const
{
    if (m_host)
        return m_host;
    if (const auto todo = data())
        if (const auto list = todo->list())
            return dynamic_cast<TodoItemViewHost *>(list->guiObject());
    return nullptr;
}

TodoListWindow *TodoItemView::listWindow() const
{
    return dynamic_cast<TodoListWindow *>(owningWindow());
}

bool TodoItemView::isTextEditorFocused() const
{
    const TodoItemViewHost *window = owningWindow();
    return window && window->isEditingRow(this);
}

TodoItemView *TodoItemView::parentView() const
{
    const auto todo = data();
    const auto parent = todo ? todo->parent() : nullptr;
    return parent ? qobject_cast<TodoItemView *>(parent->guiObject()) : nullptr;
}

qsizetype TodoItemView::indexInList() const
{
    const TodoItemViewHost *window = owningWindow();
    return window ? window->indexOfRow(this) : -1;
}

bool TodoItemView::lastInList() const
{
    const TodoItemViewHost *window = owningWindow();
    if (!window)
        return false;
    const qsizetype index = window->indexOfRow(this);
    // The test for a negative index is needed with an empty list, where -1 would otherwise equal 0
    // - 1 and count as the last row.
    return index >= 0 && index == window->rowCount() - 1;
}

int TodoItemView::childLevel() const
{
    const auto todo = data();
    return todo ? todo->todoLevel() : 0;
}

void TodoItemView::setSelected(bool selected)
{
    // Leaving early keeps assistive technology from hearing of a selection that did not change.
    if (m_selected == selected)
        return;
    m_selected = selected;
    needsDisplay();
    TodoAccessibility::rowStateChanged(this, false, true);
}

void TodoItemView::setSelectedParent(bool selectedParent)
{
    if (m_selectedParent == selectedParent)
        return;
    m_selectedParent = selectedParent;
    needsDisplay();
}

// ---- Geometry

void TodoItemView::setWidth(double width)
{
    if (m_frame.width() == width)
        return;
    m_frame.setWidth(width);
    layout();
}

int TodoItemView::contentHeight() const
{
    // The fitted height, not the frame's: a frame cut to whole points by a fractional spacing
    // would make every further layout shrink the row.
    return TodoItemGeometry::contentHeight(m_editorHeight, verticalSpacing());
}

TodoItemGeometry::RowInput TodoItemView::layoutInput() const
{
    RowInput in;
    const auto todo = data();
    const TodoItemViewHost *window = owningWindow();
    in.level = childLevel();
    in.width = m_frame.width();
    in.scrollerShown = window && window->scrollerNeeded();
    in.verticalSpacing = verticalSpacing();
    in.editorHeight = m_editorHeight;
    const QFontMetricsF metrics(textFont());
    in.lineHeight = metrics.height();
    // Qt gives the descent as a positive distance; it is negated here because the geometry counts
    // upwards from the baseline.
    in.descender = -metrics.descent();
    if (todo) {
        in.hasSubtodos = !todo->subtodos().isEmpty();
        in.hasComments = !todo->comments().isEmpty();
        in.repeats = todo->isRepeating();
        in.reminderOn = todo->isReminderEnabled();
        in.hasDueDate = todo->hasDueDate();
    }
    // The label sizes and image names are those the setup methods last stored. A setup that
    // changes them shows its full effect only after another layout.
    in.reminderTextShown = m_reminderTextShown;
    in.reminderTextSize = m_reminderTextSize;
    in.dueTextSize = m_dueTextSize;
    in.noteImageSize = TodoImages::imageSize(m_noteImage);
    in.reminderImageSize = TodoImages::imageSize(m_reminderImage);
    in.dueImageSize = TodoImages::imageSize(m_dueIcon);
    in.repeatImageSize = TodoImages::imageSize(m_repeatImage);
    in.optionsImageSize = TodoImages::imageSize(m_optionsImage);
    return in;
}

void TodoItemView::layout()
{
    const TodoItemViewHost *window = owningWindow();
    m_laidOutWithScroller = window && window->scrollerNeeded();
    const double width = textWidth(m_frame.width(), childLevel(), m_laidOutWithScroller);
    // Widths are compared in whole points because the document is wrapped at a whole width. Going
    // from 300.2 to 300.7 keeps the fitted height, while going from 300.7 to 301.0 fits the text
    // again.
    if (int(width) != int(m_editorWidth)) {
        m_editorWidth = width;
        sizeToFit();
    }
    m_frames = layoutRow(layoutInput());
    m_frame.setHeight(m_frames.height);
    const auto todo = data();
    m_disclosureOn = todo && !todo->isCollapsed();
    needsDisplay();
}

void TodoItemView::sizeToFit()
{
    // Only the text height is updated here; the frames stay as they were until layout runs. An
    // estimate leaves m_measuredWidth alone, so it is made afresh on each call, while a height
    // measured at this width survives releaseText.
    if (!m_document) {
        // Kept from the last layout at this width, else estimated.
        if (m_measuredWidth != int(m_editorWidth))
            m_editorHeight = estimatedEditorHeight();
        return;
    }
    // Whole points, as the editor that takes the text over is as wide.
    m_document->setTextWidth(qMax(1, int(m_editorWidth)));
    m_editorHeight = qMax(kMinimumEditorSize, m_document->size().height());
    m_measuredWidth = int(m_editorWidth);
}

double TodoItemView::estimatedEditorHeight() const
{
    const auto todo = data();
    const QString &text = todo ? todo->text().text() : QString();
    const QFontMetricsF metrics(textFont());
    // The padding is taken off on both sides, as the real document loses it too; otherwise the
    // estimate would fit too many characters on a line.
    const double width = qMax(1, int(m_editorWidth)) - 2 * TodoTextDocument::kLineFragmentPadding;
    return qMax(kMinimumEditorSize,
                estimatedTextHeight(QStringView(text).left(kLongestTextShown), width, metrics.height(),
                                    metrics.averageCharWidth()));
}

// Although const, this can create the document and change the row's height. Code that must not
// force a layout tests m_document directly instead of calling this.
QTextDocument *TodoItemView::document() const
{
    if (!m_document) {
        // Something draws or reads the text of a row the window has not laid out: the window
        // stacks its rows again once the height is known.
        auto *self = const_cast<TodoItemView *>(this);
        if (self->layOutText())
            if (TodoItemViewHost *window = owningWindow())
                window->rowHeightChanged(self);
    }
    return m_document;
}

// Returns whether the row's height changed, so the caller knows if the rows have to be stacked
// again. It does nothing when the text is already laid out.
bool TodoItemView::layOutText()
{
    if (m_document)
        return false;
    const double before = m_frame.height();
    makeDocument();
    const TodoItemViewHost *window = owningWindow();
    setDocumentText(window && window->isEditingRow(this));
    sizeToFit();
    layout();
    return m_frame.height() != before;
}

void TodoItemView::makeDocument()
{
    // The list's font, asked for while the row has no document (whose font would answer).
    const QFont font = textFont();
    m_document = new QTextDocument(this);
    TodoTextDocument::prepareDocument(*m_document, font);
    // Connected only after the document is prepared, so that preparing it is not mistaken for
    // typing.
    connect(m_document, &QTextDocument::contentsChanged, this, &TodoItemView::textDidChange);
}

// Refused while the row is edited, because the editor is showing this very document. The fitted
// height and its width are kept on purpose: the row stays as tall as before and the rows below do
// not jump.
void TodoItemView::releaseText()
{
    const TodoItemViewHost *window = owningWindow();
    if (!m_document || (window && window->isEditingRow(this)))
        return;
    disconnect(m_document, nullptr, this, nullptr);
    delete m_document;
    m_document = nullptr;
    m_shortened = false;
    m_ellipsis = false;
    m_tail = RichText();
    m_dashRanges.clear();
    m_linkRanges.clear();
}

// Makes sure the document holds editable text, without the ellipsis that shortened text is drawn
// with. An existing document that has no ellipsis can be used as it is. Returns whether the height
// changed; telling the window is left to the caller.
bool TodoItemView::prepareForEditing()
{
    const double before = m_frame.height();
    if (!m_document)
        makeDocument();
    else if (!m_ellipsis)
        return false;
    setDocumentText(true);
    sizeToFit();
    layout();
    return m_frame.height() != before;
}

// The counterpart of prepareForEditing: puts the ellipsis back on a shortened text. Text that fits
// whole, or that already shows its ellipsis, needs no reload.
bool TodoItemView::editingEnded()
{
    if (!m_document || !m_shortened || m_ellipsis)
        return false;
    const double before = m_frame.height();
    setDocumentText(false);
    sizeToFit();
    layout();
    return m_frame.height() != before;
}

double TodoItemView::firstLineBaselineY() const
{
    const QFontMetricsF metrics(textFont());
    return TodoItemGeometry::firstLineBaselineY(m_frames.editor, metrics.height(), -metrics.descent());
}

// ---- Text

QFont TodoItemView::textFont() const
{
    // Once there is a document its default font decides, so that the line metrics used for the
    // frames match the text as it is laid out.
    if (m_document)
        return m_document->defaultFont();
    const auto todo = data();
    const auto list = todo ? todo->list() : nullptr;
    return list ? list->currentFont() : QApplication::font();
}

QColor TodoItemView::defaultTextColor() const
{
    const auto todo = data();
    return todo ? TodoModelDelegate::current().defaultTextColorForTodo(*todo) : QColor(Qt::black);
}

QColor TodoItemView::colorContrastToBackground() const
{
    const TodoItemViewHost *window = owningWindow();
    return (window && window->useWhiteIcons()) ? QColor(Qt::white) : QColor(Qt::black);
}

RichText TodoItemView::taskTextToPrint() const
{
    const auto todo = data();
    if (!todo)
        return {};
    if (todo->isCompleted())
        return todo->text();
    RichText text = todo->text();
    const auto list = todo->list();
    if (list && isColorDark(list->backgroundColor()) && list->fontColor() == 0xFFFFFF) {
        const ColorInt listColor = list->fontColor();
        // Only runs in the list's own colour are changed: with a white list colour a white run
        // becomes black, while a red run, or one without a colour, stays as it is.
        text.modifyFormat(0, -1, [listColor](RichTextFormat &f) {
            if (f.foreground && intRepresentation(*f.foreground) == listColor)
                f.foreground = QColor(Qt::black);
        });
    }
    return text;
}

void TodoItemView::textDidChange()
{
    // setDocumentText and setupFromData change the document too. Without this test their text,
    // which may carry a strike-through or an ellipsis meant for display, would go on to the
    // write-back.
    if (m_loadingText || m_ignoreTextChanges)
        return;
    setTextFromTextView();
    addCustomAttributes();
    sizeToFit();
    layout();
    if (TodoItemViewHost *window = owningWindow())
        window->layoutItems();
    TodoAccessibility::rowTextChanged(this);
}

void TodoItemView::setTextFromTextView()
{
    const auto todo = data();
    // A shortened text is written back only as it is edited: without the ellipsis, followed by
    // the rest of the text.
    if (!todo || !m_document || m_ellipsis)
        return;
    // Detected links are put into the copy that is stored, not into the document being edited, so
    // the caret and the undo steps are not disturbed.
    RichText copy = TodoTextDecorations::withDetectedLinks(TodoTextDocument::richText(*m_document));
    if (m_shortened)
        copy.append(m_tail);
    // A strike-out value is a display mark and never part of a todo's text.
    const QString strikeOut = strikeOutLinkValue();
    copy.modifyFormat(0, -1, [&strikeOut](RichTextFormat &f) {
        if (f.link == strikeOut)
            f.link.clear();
    });
    if (copy == todo->text())
        return;
    todo->setText(copy);
    TodoModelDelegate::current().markTodoChanged(*todo);
}

// Works out where dashes and links lie but changes nothing in the document, so it can be called
// from textDidChange without setting off another change. It has to run after each change of the
// text, since the ranges are plain positions.
void TodoItemView::addCustomAttributes()
{
    if (!m_document) {
        m_dashRanges.clear();
        m_linkRanges.clear();
        return;
    }
    const QString text = plainTextOf(*m_document);
    m_dashRanges = TodoTextDecorations::strikeOutDashRanges(text);

    // Links stored with the text, then the addresses automatic detection finds.
    m_linkRanges.clear();
    const QString strikeOut = strikeOutLinkValue();
    for (QTextBlock block = m_document->begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            const QTextCharFormat format = fragment.charFormat();
            if (!format.isAnchor() || format.anchorHref().isEmpty() || format.anchorHref() == strikeOut)
                continue;
            auto &ranges = m_linkRanges;
            // A link with mixed formatting comes as several fragments, which are joined when they
            // touch: (10, 4) followed by (14, 4) becomes (10, 8). Links in neighbouring paragraphs
            // stay apart, as the paragraph separator takes up a position between them.
            if (!ranges.isEmpty() && ranges.last().first + ranges.last().second == fragment.position())
                ranges.last().second += fragment.length();
            else
                ranges.append({fragment.position(), fragment.length()});
        }
    }
    // A detected address is dropped as a whole if even one of its characters already belongs to a
    // link. With a stored link at (5, 10), which covers 5 to 14, a detection at (12, 6) is left
    // out.
    for (const auto &range : TodoTextDecorations::detectedLinkRanges(text)) {
        bool covered = false;
        for (qsizetype i = range.first; i < range.first + range.second && !covered; ++i)
            covered = TodoTextDecorations::contains(m_linkRanges, i);
        if (!covered)
            m_linkRanges.append(range);
    }
    // Detected ranges were appended behind the stored ones; sorting puts them all in order of
    // their start.
    std::sort(m_linkRanges.begin(), m_linkRanges.end());
    needsDisplay();
}

QList<QAbstractTextDocumentLayout::Selection> TodoItemView::textDecorations() const
{
    QList<QAbstractTextDocumentLayout::Selection> selections;
    // Fetched before m_linkRanges is read, because making a missing document is what fills those
    // ranges.
    QTextDocument *doc = document();
    auto add = [&](qsizetype start, qsizetype length, const QTextCharFormat &format) {
        QTextCursor cursor(doc);
        cursor.setPosition(int(start));
        cursor.setPosition(int(start + length), QTextCursor::KeepAnchor);
        selections.append({cursor, format});
    };
    const int length = TodoTextEditing::textLength(*doc);
    QTextCharFormat link;
    link.setForeground(QColor(Qt::blue));
    link.setFontUnderline(true);
    for (const auto &range : m_linkRanges)
        if (range.first + range.second <= length)
            add(range.first, range.second, link);
    for (const QTextLayout::FormatRange &range : m_search.formats(length))
        add(range.start, range.length, range.format);
    return selections;
}

// ---- Refreshing from the todo

void TodoItemView::setupFromData()
{
    // While this is set textDidChange returns at once. It is cleared at the end rather than
    // restored, so a caller that had set it finds it cleared afterwards.
    m_ignoreTextChanges = true;
    // The text is fitted once, after it has its colours.
    m_deferFit = true;
    setupTodoText();
    setupCheckbox();
    setupAllIcons();
    setupFontColor();
    setupComments();
    setupRepeating(); // the due date and the reminder with it
    m_deferFit = false;
    fitAndTellTheWindow();
    m_ignoreTextChanges = false;
}

void TodoItemView::fitAndTellTheWindow()
{
    // The old height is taken before fitting, since layout overwrites the frame; the window is
    // told only of a real difference.
    const double before = m_frame.height();
    sizeToFit();
    layout();
    // A text changed by undo, redo, a sync pass or a command: the rows below move with it.
    if (m_frame.height() != before)
        if (TodoItemViewHost *window = owningWindow())
            window->rowHeightChanged(this);
}

void TodoItemView::setupTodoText()
{
    const auto todo = data();
    if (!todo)
        return;
    if (m_document) {
        const TodoItemViewHost *window = owningWindow();
        setDocumentText(window && window->isEditingRow(this));
    } else {
        // No whole width equals -1, so the next sizeToFit estimates the height of the new text
        // instead of keeping the old one.
        m_measuredWidth = -1; // the height kept is of another text
    }
    if (!m_deferFit)
        fitAndTellTheWindow();
    TodoAccessibility::rowTextChanged(this);
}

void TodoItemView::setDocumentText(bool forEditing)
{
    const auto todo = data();
    if (!todo || !m_document)
        return;
    RichText shown = todo->text();
    // The strike-through is added to the shown copy only, and not when the text already has one.
    if (preference(&TodoPreferences::markCompletedTaskStrikeout, true) && todo->isCompleted()
        && !TodoAttributedString::isStrikeThrough(shown))
        TodoAttributedString::addStrikeThrough(shown);
    // Text of exactly kLongestTextShown characters is shown whole. One character more makes it
    // shortened and leaves a tail of that single character.
    m_shortened = shown.length() > kLongestTextShown;
    m_ellipsis = m_shortened && !forEditing;
    m_tail = m_shortened ? todo->text().mid(kLongestTextShown) : RichText();
    if (m_shortened) {
        // The ellipsis takes the format of the last character kept, so it matches the text it
        // follows in font and colour.
        const RichTextFormat last = shown.formatAt(kLongestTextShown - 1);
        shown = shown.mid(0, kLongestTextShown);
        if (m_ellipsis)
            shown.append(QStringLiteral("\u2026"), last);
    }
    m_loadingText = true;
    TodoTextDocument::setRichText(*m_document, shown);
    // Replacing the whole text is no edit: nothing of it can be undone in the editor.
    m_document->clearUndoRedoStacks();
    m_loadingText = false;
    addCustomAttributes();
}

void TodoItemView::setupCheckbox()
{
    const auto todo = data();
    const bool on = todo && todo->isCompleted();
    const bool changed = on != m_checkBoxOn;
    m_checkBoxOn = on;
    needsDisplay();
    // The box is repainted in any case, but a state change is announced only when the box really
    // flips.
    if (changed)
        TodoAccessibility::rowStateChanged(this, true, false);
}

// The image names of the rows' controls, made once and shared by every row (a list of many
// rows would otherwise hold thousands of copies of the same few names).
namespace {
// Normal names the image for the off state, Alternate the one for the on state. The table below
// fills the fields by position, so their order must match it.
struct ControlImages {
    QString checkBoxNormal, checkBoxAlternate, disclosureNormal, disclosureAlternate;
};

// The returned reference is to a static table built on the first call, so it stays valid while the
// program runs.
const ControlImages &controlImages(bool light, bool small)
{
    static const auto table = [] {
        std::array<ControlImages, 4> names;
        for (int i = 0; i < 4; ++i) {
            const QString shade = (i & 1) ? QStringLiteral("light") : QStringLiteral("dark");
            const QString size = (i & 2) ? QStringLiteral("small") : QStringLiteral("regular");
            names[i] = {QStringLiteral("checkBox_unchckd_%1_%2").arg(shade, size),
                        QStringLiteral("checkBox_chckd_%1_%2").arg(shade, size),
                        QStringLiteral("disclosure_%1_off_%2").arg(shade, size),
                        QStringLiteral("disclosure_%1_on_%2").arg(shade, size)};
        }
        return names;
    }();
    // Bit 0 stands for light and bit 1 for small, the same bits the loop tests when it builds the
    // names. Light and small gives 1 | 2 = 3, the entry made with "light" and "small".
    return table[(light ? 1 : 0) | (small ? 2 : 0)];
}

struct ButtonImages {
    QString options, repeat, note, reminder;
};

// Both sets are filled by position in the order options, repeat, note, reminder; changing the
// order of the fields would swap the images without an error.
const ButtonImages &buttonImages(bool white)
{
    static const ButtonImages light{QStringLiteral("btn_item_options_white"), QStringLiteral("btn_repeat_white"),
                                    QStringLiteral("btn_note_white"), QStringLiteral("btn_reminder_white")};
    static const ButtonImages dark{QStringLiteral("btn_item_options_black"), QStringLiteral("btn_repeat_black"),
                                   QStringLiteral("btn_note_black"), QStringLiteral("btn_reminder_black")};
    return white ? light : dark;
}
} // namespace

// The shade comes from the window and the size from whether the parent has a row. Both are read at
// the time of the call, so this has to run again when either changes.
void TodoItemView::setupCheckboxImages()
{
    const TodoItemViewHost *window = owningWindow();
    const ControlImages &names = controlImages(window && window->useWhiteIcons(), parentView() != nullptr);
    m_checkBoxNormal = names.checkBoxNormal;
    m_checkBoxAlternate = names.checkBoxAlternate;
    needsDisplay();
}

void TodoItemView::setupDisclosureButton()
{
    const TodoItemViewHost *window = owningWindow();
    const ControlImages &names = controlImages(window && window->useWhiteIcons(), parentView() != nullptr);
    m_disclosureNormal = names.disclosureNormal;
    m_disclosureAlternate = names.disclosureAlternate;
    needsDisplay();
}

void TodoItemView::setupButtonsImages()
{
    setupDueIcon();
    const TodoItemViewHost *window = owningWindow();
    const ButtonImages &names = buttonImages(window && window->useWhiteIcons());
    m_optionsImage = names.options;
    m_repeatImage = names.repeat;
    m_noteImage = names.note;
    m_reminderImage = names.reminder;
    needsDisplay();
}

void TodoItemView::setupDueIcon()
{
    const auto todo = data();
    const TodoItemViewHost *window = owningWindow();
    if (todo && todo->dueDate() < Clock::current().now())
        m_dueIcon = QStringLiteral("btn_overdue");
    else
        m_dueIcon = (window && window->useWhiteIcons()) ? QStringLiteral("btn_due_white")
                                                        : QStringLiteral("btn_due_black");
}

void TodoItemView::setupDueTextColor()
{
    const auto todo = data();
    // The same comparison as in setupDueIcon, so a red date goes with the overdue icon.
    m_dueTextColor = (todo && todo->dueDate() < Clock::current().now()) ? QColor(Qt::red)
                                                                         : colorContrastToBackground();
}

void TodoItemView::setupInfoTextColor()
{
    setupDueTextColor();
    m_reminderTextColor = colorContrastToBackground();
}

void TodoItemView::setupAllIcons()
{
    setupCheckboxImages();
    setupButtonsImages();
    setupInfoTextColor();
    setupDisclosureButton();
}

void TodoItemView::setupFontColor()
{
    if (const auto todo = data())
        todo->setupFontColor();
}

void TodoItemView::setupDueDate()
{
    const auto todo = data();
    if (todo && !todo->isRepeating() && todo->hasDueDate()) {
        // The day of the todo's own zone, where its dates are kept, wherever this computer is.
        m_dueText = humanReadableDate(todo->dueDate(), todo->timeZone());
        m_dueTextSize = fittedTextSize(m_dueText);
        setupDueTextColor();
        setupDueIcon();
        m_dueShown = true;
    } else {
        m_dueShown = false;
    }
    needsDisplay();
}

namespace {
QString shownReminderTime(const TodoData &todo)
{
    // In the todo's zone, like its due date; named when this computer's clock shows another time.
    const QTimeZone zone = todo.timeZone();
    const QDateTime at = todo.reminderTime();
    const QString time = humanReadableTime(at, zone);
    // Both offsets are taken at the reminder's own moment, so daylight saving is counted as it
    // will be then. An offset of 7200 seconds against 3600 here adds the zone's abbreviation,
    // while two different zones with the same offset do not.
    if (zone.offsetFromUtc(at) == WallTime().offsetAt(at))
        return time;
    return QStringLiteral("%1 %2").arg(time, zone.abbreviation(at));
}
} // namespace

void TodoItemView::setupReminder()
{
    const auto todo = data();
    if (todo && !todo->isRepeating() && todo->isReminderEnabled()) {
        m_reminderIconShown = true;
        const qint64 ahead = Clock::current().now().secsTo(todo->reminderTime());
        // The time is written out only when it lies ahead by less than a day: 86399 seconds shows
        // it, while 86400, or a moment already past, leaves just the icon.
        m_reminderTextShown = ahead > 0 && ahead < 86400;
        if (m_reminderTextShown) {
            m_reminderText = shownReminderTime(*todo);
            m_reminderTextSize = fittedTextSize(m_reminderText);
        }
    } else {
        m_reminderIconShown = false;
        m_reminderTextShown = false;
    }
    needsDisplay();
}

// Where the row shows only the icon, the date is put before the time, since the time alone would
// not say which day is meant.
QString TodoItemView::reminderSpokenText() const
{
    const auto todo = data();
    if (!todo || !m_reminderIconShown)
        return {};
    if (m_reminderTextShown)
        return m_reminderText;
    return QStringLiteral("%1 %2").arg(humanReadableDate(todo->reminderTime(), todo->timeZone()),
                                       shownReminderTime(*todo));
}

void TodoItemView::setupRepeating()
{
    setupDueDate();
    setupReminder();
    const auto todo = data();
    m_repeatShown = todo && todo->isRepeating();
}

void TodoItemView::setupComments()
{
    const auto todo = data();
    m_commentsShown = todo && !todo->comments().isEmpty();
    needsDisplay();
}

void TodoItemView::setupSpellchecking()
{
    // The preference says when checking is disabled, so it is turned round here; without
    // preferences checking is on.
    const bool on = !preference(&TodoPreferences::disableSpellchecking, false);
    if (on == m_spellChecking)
        return;
    m_spellChecking = on;
    // The editor of this row shows or drops its marks.
    needsDisplay();
}

// Changes the font along one of two ways, depending on whether the document holds the whole text.
// No font given means no change.
void TodoItemView::changeFontTo(const std::optional<QFont> &font)
{
    if (!font)
        return;
    // A shortened document lacks its tail, so changing only the document would leave the rest of
    // the text in the old font.
    if (m_document && !m_shortened) {
        // The change of the document writes the text back, as typing would.
        TodoTextEditing::changeFontTo(*m_document, font);
        return;
    }
    // No document holds the whole text: the todo's text changes as it would through one.
    if (const auto todo = data()) {
        RichText text = todo->text();
        TodoAttributedString::changeFontTo(text, font);
        if (text != todo->text()) {
            todo->setText(text);
            TodoModelDelegate::current().markTodoChanged(*todo);
        }
        // textFont answers with the document's default font, so it has to be replaced before the
        // text is loaded and measured again.
        if (m_document)
            m_document->setDefaultFont(*font);
        setupTodoText();
        layout();
    }
}

void TodoItemView::recolorText(const QColor &color)
{
    // Without a document the text is recoloured in the todo and drawn from it when laid out.
    if (!m_document)
        return;
    TodoTextEditing::changeTextColor(*m_document, color);
    addCustomAttributes();
}

TodoAnimatedButton *TodoItemView::settingsButton()
{
    // Made on first use, so rows that never need the button do not carry one. paint and partAt
    // therefore test the pointer before they use it.
    if (!m_settingsButton) {
        m_settingsButton = new TodoAnimatedButton(this);
        m_settingsButton->setDelegate(this);
        connect(m_settingsButton, &TodoAnimatedButton::changed, this, &TodoItemView::needsDisplay);
    }
    return m_settingsButton;
}

void TodoItemView::needsDisplay()
{
    // A row that is not in the window's list yet, as while it is being built, asks for no repaint.
    if (TodoItemViewHost *window = owningWindow(); window && window->indexOfRow(this) >= 0)
        window->rowNeedsDisplay(this);
}

// ---- Drawing and the pointer

QRectF TodoItemView::yDown(const QRectF &rowRect) const
{
    // The row's frames count y upwards from its bottom edge, while the painter counts downwards
    // from the top. The current height is needed to turn one into the other, so layout must have
    // set it.
    return FlippedGeometry::localToYDown(rowRect, m_frame.height());
}

void TodoItemView::paint(QPainter &painter) const
{
    const double w = m_frame.width();
    const double h = m_frame.height();
    const QRectF bounds(0, 0, w, h);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);

    // Kept for the whole method, because the same outline is filled now and stroked at the end. A
    // selected parent takes this look even if it is selected itself.
    QPainterPath parentPath;
    if (m_selectedParent) {
        parentPath.addRoundedRect(bounds.adjusted(1, 1, -2, -1), 5, 5);
        painter.fillPath(parentPath, QColor::fromRgbF(0, 0.75f, 1.0f, 0.5f));
    } else if (m_selected) {
        painter.fillRect(bounds, QColor::fromRgbF(0, 0.75f, 1.0f, 0.3f));
    }

    const auto todo = data();
    const auto list = todo ? todo->list() : nullptr;
    if (list && preference(&TodoPreferences::drawHorizontalTodoSeparatorLines, true)) {
        painter.setPen(QPen(horizontalLinesColor(colorFromInt(list->backgroundColor())), 1));
        // Half a point above the bottom edge: in a row 40 points high the line is centred at 39.5,
        // so its width of 1 stays within the row.
        const double y = yDown(QRectF(0, 0.5, 0, 0)).y();
        painter.drawLine(QPointF(1, y), QPointF(w - 1, y));
    }

    TodoImages::draw(painter, checkBoxImage(), yDown(m_frames.checkBox));

    const TodoItemViewHost *window = owningWindow();
    // While the row is edited the editor lies over it and draws the text; drawing it here as well
    // would show it twice.
    if (!(window && window->isEditingRow(this))) {
        painter.save();
        painter.translate(textOrigin());
        QAbstractTextDocumentLayout::PaintContext context;
        // The palette's text colour reaches only the runs that have no colour of their own.
        context.palette.setColor(QPalette::Text, defaultTextColor());
        context.selections = textDecorations();
        document()->documentLayout()->draw(&painter, context);
        painter.restore();
    }

    if (m_frames.disclosureShown)
        TodoImages::draw(painter, disclosureImage(), yDown(m_frames.disclosure));

    painter.setFont(badgeFont());
    auto drawText = [&](const QString &text, const QRectF &rect, const QColor &color) {
        painter.setPen(color);
        painter.drawText(yDown(rect).adjusted(2, 0, -2, 0), Qt::AlignLeft | Qt::AlignVCenter, text);
    };
    // The flag comes from setupDueDate and the frame from the last layout, so both are needed. The
    // icon's frame is read without a test of its own: layoutRow has to give one whenever it gives
    // a frame for the text.
    if (m_dueShown && m_frames.dueText) {
        drawText(m_dueText, *m_frames.dueText, m_dueTextColor);
        TodoImages::draw(painter, m_dueIcon, yDown(*m_frames.dueIcon));
    }
    if (m_reminderIconShown && m_frames.reminderIcon) {
        if (m_reminderTextShown && m_frames.reminderText)
            drawText(m_reminderText, *m_frames.reminderText, m_reminderTextColor);
        TodoImages::draw(painter, m_reminderImage, yDown(*m_frames.reminderIcon));
    }
    if (m_commentsShown && m_frames.note)
        TodoImages::draw(painter, m_noteImage, yDown(*m_frames.note));
    if (m_repeatShown && m_frames.repeatIcon)
        TodoImages::draw(painter, m_repeatImage, yDown(*m_frames.repeatIcon));
    if (m_settingsButton && !m_settingsButton->isHidden()) {
        painter.save();
        // The button's own alpha is used, so it fades with its animation; the save and restore
        // around it keep the opacity off what is drawn later.
        painter.setOpacity(m_settingsButton->alphaValue());
        TodoImages::draw(painter, m_optionsImage, yDown(m_frames.options));
        painter.restore();
    }

    // Stroked last, so that the text and the icons do not cover the outline.
    if (m_selectedParent) {
        painter.setPen(QPen(QColor::fromRgbF(0, 0, 1.0f, 0.75f), 2));
        painter.drawPath(parentPath);
    }
    painter.restore();
}

// Takes a point in the row's own coordinates, with y counted upwards, as the frames are compared
// without turning them. The order settles overlaps: controls come before the text, and the text
// before the bare row. A part that is not shown is passed over, even if it has a frame.
TodoItemView::Part TodoItemView::partAt(const QPointF &p) const
{
    if (m_settingsButton && !m_settingsButton->isHidden() && m_frames.options.contains(p))
        return Part::Options;
    if (m_frames.checkBox.contains(p))
        return Part::CheckBox;
    if (m_frames.disclosureShown && m_frames.disclosure.contains(p))
        return Part::Disclosure;
    if (m_dueShown && m_frames.dueIcon && m_frames.dueIcon->contains(p))
        return Part::DueDate;
    if (m_reminderIconShown && m_frames.reminderIcon && m_frames.reminderIcon->contains(p))
        return Part::Reminder;
    if (m_commentsShown && m_frames.note && m_frames.note->contains(p))
        return Part::Comments;
    if (m_repeatShown && m_frames.repeatIcon && m_frames.repeatIcon->contains(p))
        return Part::Repeat;
    if (m_frames.editor.contains(p))
        return Part::Text;
    if (QRectF(0, 0, m_frame.width(), m_frame.height()).contains(p))
        return Part::Row;
    return Part::None;
}

// The text, the repeat icon and the empty part of the row have no tip and give an empty string.
QString TodoItemView::toolTipAt(const QPointF &point) const
{
    switch (partAt(point)) {
    case Part::CheckBox:
        return title("Mark To-do as completed");
    case Part::Disclosure:
        return title("Expand/collapse subtasks");
    case Part::DueDate:
        return title("Edit due date");
    case Part::Reminder:
        return title("Reminder");
    case Part::Comments:
        return title("Comment");
    case Part::Options:
        return title("To-do Options\u2026");
    default:
        return {};
    }
}

// Rounded down to whole points, so an origin at 12.5 becomes 12. paint and textPoint both use it,
// which keeps a click on the character that was drawn there.
QPointF TodoItemView::textOrigin() const
{
    const QPointF origin = yDown(m_frames.editor).topLeft();
    return {std::floor(origin.x()), std::floor(origin.y())};
}

QPointF TodoItemView::textPoint(const QPointF &rowPoint) const
{
    return FlippedGeometry::localToYDown(rowPoint, m_frame.height()) - textOrigin();
}

// ---- Search

void TodoItemView::clearSearchHighlight()
{
    m_search.clearSearchHighlight();
    needsDisplay();
}

void TodoItemView::highlightSearchString(const QString &query)
{
    const auto todo = data();
    m_search.highlightString(m_document ? plainTextOf(*m_document) : (todo ? todo->text().text() : QString()), query);
    needsDisplay();
}

void TodoItemView::greyOutForSearch()
{
    m_search.grayOut();
    needsDisplay();
}

// ---- Options button

bool TodoItemView::shouldDisplayButton()
{
    // Only a selected row offers its options button, whatever the pointer does.
    return m_selected;
}

void TodoItemView::buttonWillAppear(TodoAnimatedButton *button)
{
    // The window hides the other rows' buttons first, so that one options button is on show at a
    // time.
    if (TodoItemViewHost *window = owningWindow())
        window->hideAllTodoSettingsButtonsButOne(button);
}
