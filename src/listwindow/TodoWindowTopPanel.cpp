/*
 * Builds a title bar with two buttons and turns the presses reported to it into renaming. The
 * title exists twice, as a label and as an edit field over the same rectangle, and whether the
 * field is hidden is the editing state. A press goes through pressed and then clicked or dragged;
 * clicked only schedules the rename, so that a further press can withdraw it or a key can start it
 * early. The delayed rename and the hover unroll are Scheduler requests held under this panel and
 * a name.
 */
#include "TodoWindowTopPanel.h"

#include "TodoImageButton.h"
#include "TodoImages.h"
#include "TodoItemView.h"
#include "TodoWindow.h"
#include "TodoWindowController.h"
#include "model/ColorInt.h"
#include "model/TodoListData.h"
#include "platform/FlippedGeometry.h"
#include "platform/Scheduler.h"

#include <QCursor>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QToolButton>

namespace {
// Scheduling, cancelling and the pending check must use the same name, or a cancel would miss its
// request.
const QString kRenameRequest = QStringLiteral("activateTitleEditing");
const QString kUnrollRequest = QStringLiteral("temporaryDerollUp");
} // namespace

TodoWindowTopPanel::TodoWindowTopPanel(TodoWindow *window)
    : QWidget(window)
    , m_window(window)
    , m_label(new QLabel(this))
    , m_titleField(new QLineEdit(this))
    , m_closeButton(new QToolButton(this))
    , m_settingsWidget(new QToolButton(this))
{
    QFont font = m_label->font();
    font.setBold(true);
    m_label->setFont(font);
    m_label->setAlignment(Qt::AlignCenter);
    // Without this, QLabel guesses the format, and a title containing tags could be shown as rich
    // text.
    m_label->setTextFormat(Qt::PlainText);
    m_titleField->setFont(font);
    m_titleField->setAlignment(Qt::AlignCenter);
    m_titleField->setFrame(false);
    m_titleField->setStyleSheet(QStringLiteral("QLineEdit { background: transparent; }"));
    // Hidden explicitly, so that showing the panel does not show the field too; isEditingTitle
    // relies on this.
    m_titleField->hide();
    m_titleField->setAccessibleName(tr("List title"));
    // The filter sees Escape and the arrow keys before the field handles them.
    m_titleField->installEventFilter(this);
    // Emitted on Return and also when the field loses focus, so clicking elsewhere keeps the typed
    // title.
    connect(m_titleField, &QLineEdit::editingFinished, this, [this] { endTitleEditing(true); });

    m_closeButton->resize(14, 14);
    setupImageButton(m_closeButton, tr("Hide list"), TodoImageButtonType::MomentaryChange,
                     [this] { m_window->controller().userCloseTodoList(m_window); });
    m_settingsWidget->resize(14, 14);
    setupImageButton(m_settingsWidget, tr("List options"), TodoImageButtonType::MomentaryChange,
                     [this] { settingsButtonPressed(); });
    m_settingsButton.setWidget(m_settingsWidget);
    m_settingsButton.setDelegate(this);

    setShowsTooltips(true);
    setupAllIcons();
    layout();
}

void TodoWindowTopPanel::setTitle(const QString &title)
{
    m_label->setText(title);
    // A title set while the user types reaches only the label. The typed text is left alone, and
    // cancelling goes back to the new title.
    if (!isEditingTitle())
        m_titleField->setText(title);
}

QString TodoWindowTopPanel::title() const
{
    return m_label->text();
}

void TodoWindowTopPanel::setUseWhiteIcons(bool white)
{
    // Returns early for the initial false, which is why the constructor loads the icons itself.
    if (m_useWhiteIcons == white)
        return;
    m_useWhiteIcons = white;
    setupAllIcons();
    setupFontColor();
}

void TodoWindowTopPanel::setupAllIcons()
{
    m_closeButton->setIcon(TodoImages::image(m_useWhiteIcons ? QStringLiteral("btn_exit_inv")
                                                             : QStringLiteral("btn_exit")));
    m_settingsWidget->setIcon(TodoImages::image(m_useWhiteIcons ? QStringLiteral("btn_list_settings_white")
                                                                : QStringLiteral("btn_list_settings_black")));
}

void TodoWindowTopPanel::setupFontColor()
{
    const auto list = m_window->data();
    if (!list)
        return;
    const QColor color = colorFromInt(list->fontColor());
    // A label draws with WindowText and a line edit with Text; setting both roles on both widgets
    // gives them one colour. The casts give the list a single element type.
    for (QWidget *widget : {static_cast<QWidget *>(m_label), static_cast<QWidget *>(m_titleField)}) {
        QPalette palette = widget->palette();
        palette.setColor(QPalette::WindowText, color);
        palette.setColor(QPalette::Text, color);
        widget->setPalette(palette);
    }
}

void TodoWindowTopPanel::setShowsTooltips(bool show)
{
    m_label->setToolTip(show ? tr("Click to edit list title") : QString());
    m_closeButton->setToolTip(show ? tr("Hide list") : QString());
}

QRect TodoWindowTopPanel::titleRect() const
{
    // The 30 points on each side clear the buttons: in a bar 200 wide the title spans 30 to 170,
    // the close button 11 to 19 and the options button 183 to 197.
    return FlippedGeometry::localToYDown(QRectF(30, 3, width() - 60, 17), height()).toRect();
}

void TodoWindowTopPanel::layout()
{
    const double H = height();
    auto place = [H](QWidget *widget, const QRectF &yUp) {
        widget->setGeometry(FlippedGeometry::localToYDown(yUp, H).toRect());
    };
    m_label->setGeometry(titleRect());
    // The same rectangle as the label, so the title stays in place when the two are swapped.
    m_titleField->setGeometry(titleRect());
    place(m_closeButton, QRectF(11, (H - 8) / 2, 8, 8));
    place(m_settingsWidget, QRectF(width() - 14 - 3, 3, 14, 14));
}

void TodoWindowTopPanel::resizeEvent(QResizeEvent *)
{
    layout();
}

void TodoWindowTopPanel::keyPressEvent(QKeyEvent *event)
{
    event->accept();
}

bool TodoWindowTopPanel::shouldDisplayButton()
{
    // Both the frame and the cursor position are in screen coordinates, so no mapping is needed.
    return m_window->isVisible() && m_window->frameGeometry().contains(QCursor::pos());
}

void TodoWindowTopPanel::settingsButtonPressed()
{
    TodoWindowController &controller = m_window->controller();
    // Comes before the request for the menu, which is not told the window. The menu opens under
    // the button, and popup returns without waiting for a choice.
    controller.setCurrentWindow(m_window);
    if (QMenu *menu = controller.todoListPopupMenu())
        menu->popup(m_settingsWidget->mapToGlobal(QPoint(0, m_settingsWidget->height())));
}

// ---- Clicks

bool TodoWindowTopPanel::pressed(const QPoint &at, int clickCount)
{
    // The second press of a double click thereby withdraws the rename that the first click
    // scheduled.
    Scheduler::instance().cancel(this, kRenameRequest);
    m_mouseDownOnTitle = titleRect().contains(at) && !m_ignoreFirstMouseDown;
    // Only the press that activated the window is kept from renaming.
    m_ignoreFirstMouseDown = false;
    // Even counts toggle: presses 2 and 4 of a series do, 1 and 3 do not.
    return clickCount % 2 == 0;
}

void TodoWindowTopPanel::clicked(const QPoint &at, int clickCount)
{
    // Both the press and the release must be on the title, and the release of a double click does
    // not schedule a rename again.
    if (clickCount < 2 && m_mouseDownOnTitle && titleRect().contains(at)) {
        // Kept besides the copy in the lambda, because startPendingRename needs the point after
        // cancelling the request.
        m_renameAt = at;
        Scheduler::instance().schedule(this, kRenameRequest, kRenameDelayMs, [this, at] { activateTitleEditing(at); });
    }
    m_mouseDownOnTitle = false;
}

void TodoWindowTopPanel::dragged()
{
    m_mouseDownOnTitle = false;
    // Keeps the bar from unrolling under the pointer in the middle of a drag.
    Scheduler::instance().cancel(this, kUnrollRequest);
}

bool TodoWindowTopPanel::renamePending() const
{
    return Scheduler::instance().isPending(this, kRenameRequest);
}

void TodoWindowTopPanel::startPendingRename()
{
    if (!renamePending())
        return;
    // Cancelled first, so that the timer does not start editing a second time and move the caret
    // while the user types.
    Scheduler::instance().cancel(this, kRenameRequest);
    activateTitleEditing(m_renameAt);
}

void TodoWindowTopPanel::cancelPendingRename()
{
    Scheduler::instance().cancel(this, kRenameRequest);
}

void TodoWindowTopPanel::activateTitleEditing(const QPoint &at)
{
    makeTitleEditable();
    // makeTitleEditable selects the whole title; a click wants a caret where it landed instead, so
    // this has to come after it. The point is mapped from the bar's coordinates to the field's.
    m_titleField->deselect();
    m_titleField->setCursorPosition(m_titleField->cursorPositionAt(m_titleField->mapFrom(this, at)));
}

// ---- Hover unroll

void TodoWindowTopPanel::enterEvent(QEnterEvent *)
{
    const auto list = m_window->data();
    // The list has to be rolled up when the pointer enters; leaving before the delay ends cancels
    // the request.
    if (list && list->isRolledUp())
        Scheduler::instance().schedule(this, kUnrollRequest, kHoverUnrollDelayMs,
                                       [this] { m_window->temporaryDerollUp(); });
}

void TodoWindowTopPanel::leaveEvent(QEvent *)
{
    Scheduler::instance().cancel(this, kUnrollRequest);
}

// ---- Renaming

void TodoWindowTopPanel::makeTitleEditable()
{
    m_window->controller().deactivateCurrentItem();
    m_titleField->setText(m_label->text());
    m_label->hide();
    m_titleField->show();
    // The caret and the selection show only while the field's window is the active one.
    if (!m_window->isActiveWindow())
        m_window->QWidget::activateWindow();
    m_titleField->setFocus(Qt::OtherFocusReason);
    // Started without a click, typing replaces the whole title.
    m_titleField->selectAll();
    // Runs before any typing, while the list still has its old title, since the new one is passed
    // on only by endTitleEditing.
    if (const auto list = m_window->data())
        list->saveCurrentState();
}

bool TodoWindowTopPanel::isEditingTitle() const
{
    // Asks isHidden, not isVisible, so editing still counts as going on while the whole window is
    // hidden.
    return !m_titleField->isHidden();
}

bool TodoWindowTopPanel::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != m_titleField || event->type() != QEvent::KeyPress)
        return QWidget::eventFilter(watched, event);
    const auto *key = static_cast<QKeyEvent *>(event);
    TodoWindowController &controller = m_window->controller();
    const auto &rows = m_window->todoViews();
    switch (key->key()) {
    case Qt::Key_Escape:
        // Cancelled before the focus moves: losing focus emits editingFinished, which would keep
        // the typed text if the field were still shown.
        endTitleEditing(false);
        m_window->setFocus(Qt::OtherFocusReason);
        return true;
    case Qt::Key_Left:
        // The sound is only added; the key still goes to the field. With a selection, Left has
        // something to do, so there is no sound.
        if (m_titleField->cursorPosition() == 0 && !m_titleField->hasSelectedText())
            controller.playDenyingSound();
        return false;
    case Qt::Key_Right:
        // Right leaves the title only from its very end: in "abc" with the caret at 2 the field
        // handles it, at 3 the first row is focused. With no rows the key is swallowed and editing
        // goes on.
        if (m_titleField->cursorPosition() < m_titleField->text().size() || m_titleField->hasSelectedText())
            return false;
        if (!rows.isEmpty())
            m_window->focusTask(rows.first());
        return true;
    // Unlike Right, Down leaves from any caret position.
    case Qt::Key_Down:
        if (!rows.isEmpty())
            m_window->focusTask(rows.first());
        return true;
    case Qt::Key_Up:
        controller.playDenyingSound();
        return true;
    default:
        return false;
    }
}

void TodoWindowTopPanel::endTitleEditing(bool keep)
{
    // Return and the loss of focus can both report the end of one edit; the second call stops
    // here, so the rename is sent once.
    if (m_titleField->isHidden())
        return;
    // Hidden first: the rename below may end up here again through the focus change.
    m_titleField->hide();
    m_label->show();
    if (keep) {
        // Set before the command runs, so title() already gives the new text to whatever the
        // rename calls.
        m_label->setText(m_titleField->text());
        // Through the command: the change is saved and the window's title follows.
        m_window->controller().userRenameList(m_window, m_titleField->text());
    } else {
        // Takes the label's text, which includes a title set from outside during the edit.
        m_titleField->setText(m_label->text());
    }
}
