#include "TodoWindowTopPanel.h"

#include "TodoWindow.h"
#include "TodoWindowController.h"
#include "model/ColorToIntAdditions.h"
#include "model/TodoListData.h"
#include "platform/FlippedGeometry.h"

#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>

TodoWindowTopPanel::TodoWindowTopPanel(TodoWindow *window)
    : QWidget(window)
    , m_window(window)
    , m_label(new QLabel(this))
    , m_titleField(new QLineEdit(this))
{
    QFont font = m_label->font();
    font.setBold(true);
    m_label->setFont(font);
    m_label->setAlignment(Qt::AlignCenter);
    m_label->setTextFormat(Qt::PlainText);
    m_titleField->setFont(font);
    m_titleField->setAlignment(Qt::AlignCenter);
    m_titleField->setFrame(false);
    m_titleField->setStyleSheet(QStringLiteral("QLineEdit { background: transparent; }"));
    m_titleField->hide();
    m_titleField->installEventFilter(this);
    connect(m_titleField, &QLineEdit::editingFinished, this, [this] { endTitleEditing(true); });
    setShowsTooltips(true);
    layout();
}

void TodoWindowTopPanel::setTitle(const QString &title)
{
    m_label->setText(title);
    if (!isEditingTitle())
        m_titleField->setText(title);
}

QString TodoWindowTopPanel::title() const
{
    return m_label->text();
}

void TodoWindowTopPanel::setUseWhiteIcons(bool white)
{
    if (m_useWhiteIcons == white)
        return;
    m_useWhiteIcons = white;
    setupAllIcons();
    setupFontColor();
}

void TodoWindowTopPanel::setupFontColor()
{
    const auto list = m_window->data();
    if (!list)
        return;
    const QColor color = colorFromInt(list->fontColor());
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
}

void TodoWindowTopPanel::layout()
{
    const QRectF frame(30, 3, width() - 60, 17); // y up
    const QRect rect = FlippedGeometry::localToYDown(frame, height()).toRect();
    m_label->setGeometry(rect);
    m_titleField->setGeometry(rect);
}

void TodoWindowTopPanel::resizeEvent(QResizeEvent *)
{
    layout();
}

void TodoWindowTopPanel::makeTitleEditable()
{
    TodoWindowController::current().deactivateCurrentItem();
    m_titleField->setText(m_label->text());
    m_label->hide();
    m_titleField->show();
    m_titleField->setFocus(Qt::OtherFocusReason);
    m_titleField->selectAll();
    if (const auto list = m_window->data())
        list->saveCurrentState();
}

bool TodoWindowTopPanel::isEditingTitle() const
{
    return m_titleField->isVisible();
}

bool TodoWindowTopPanel::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_titleField && event->type() == QEvent::KeyPress
        && static_cast<QKeyEvent *>(event)->key() == Qt::Key_Escape) {
        endTitleEditing(false);
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void TodoWindowTopPanel::endTitleEditing(bool keep)
{
    if (m_titleField->isHidden())
        return;
    if (keep) {
        m_label->setText(m_titleField->text());
        // Through the command: the change is saved and the window's title follows.
        TodoWindowController::current().userRenameList(m_window, m_titleField->text());
    } else {
        m_titleField->setText(m_label->text());
    }
    m_titleField->hide();
    m_label->show();
}
