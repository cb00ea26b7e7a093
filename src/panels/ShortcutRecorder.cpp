/*
 * Records a key combination as a shortcut while the control has the keyboard. A click, Space or
 * Return starts recording; each key press then goes through interpret(), which decides without
 * touching the widget, and keyPressEvent applies the outcome. Recording ends on a recorded,
 * cleared or cancelled value or when focus is lost, while a refused or incomplete combination
 * leaves it waiting. Changes of state go through textChanged(), so the painted text and the
 * accessible description stay in step.
 */
#include "ShortcutRecorder.h"

#include "PanelAccessibility.h"
#include "platform/ShortcutKeys.h"

#include <QAccessible>
#include <QApplication>
#include <QKeyEvent>
#include <QPainter>
#include <QStyleOptionFrame>

ShortcutRecorder::ShortcutRecorder(QWidget *parent)
    : QWidget(parent)
{
    setFocusPolicy(Qt::StrongFocus);
    // Keeps an input method from composing text out of the keys to be recorded.
    setAttribute(Qt::WA_InputMethodEnabled, false);
    PanelAccessibility::install();
}

ShortcutRecorder::Interpretation ShortcutRecorder::interpret(QKeyCombination combination,
                                                             const std::function<bool(const Shortcut &)> &taken)
{
    const Qt::Key key = combination.key();
    // The keypad flag is dropped so that it neither counts as a modifier nor reaches the stored
    // shortcut.
    const Qt::KeyboardModifiers modifiers = combination.keyboardModifiers() & ~Qt::KeypadModifier;
    switch (key) {
    case Qt::Key_Shift:
    case Qt::Key_Control:
    case Qt::Key_Alt:
    case Qt::Key_Meta:
    case Qt::Key_Super_L:
    case Qt::Key_Super_R:
    case Qt::Key_AltGr:
    case Qt::Key_unknown:
        // A modifier pressed alone is only the start of a combination, so recording goes on
        // without a beep.
        return {Outcome::Wait, std::nullopt};
    default:
        break;
    }
    // Only the bare keys cancel or clear; Ctrl+Backspace goes on to be checked as a shortcut.
    if (modifiers == Qt::NoModifier) {
        if (key == Qt::Key_Escape)
            return {Outcome::Cancel, std::nullopt};
        if (key == Qt::Key_Backspace || key == Qt::Key_Delete)
            return {Outcome::Clear, std::nullopt};
    }
    const auto shortcut = ShortcutKeys::fromQt(QKeyCombination(modifiers, key));
    // The order matters: the conversion must have succeeded before the shortcut is dereferenced.
    // An empty `taken` excludes nothing.
    if (!shortcut || !ShortcutKeys::isSafeForGlobalGrab(*shortcut) || (taken && taken(*shortcut)))
        return {Outcome::Refuse, std::nullopt};
    return {Outcome::Record, shortcut};
}

void ShortcutRecorder::setShortcut(const std::optional<Shortcut> &shortcut)
{
    m_shortcut = shortcut;
    // The shown text belonged to the previous value, so call setShownText() after setShortcut(),
    // not before.
    m_shownText.clear();
    textChanged();
}

void ShortcutRecorder::setShownText(const QString &text)
{
    m_shownText = text;
    textChanged();
}

void ShortcutRecorder::startRecording(Qt::FocusReason reason)
{
    setFocus(reason);
    m_recording = true;
    textChanged();
}

void ShortcutRecorder::textChanged()
{
    update();
    if (QAccessible::isActive()) {
        QAccessibleEvent event(this, QAccessible::DescriptionChanged);
        QAccessible::updateAccessibility(&event);
    }
}

QString ShortcutRecorder::text() const
{
    // The prompt takes precedence over a stored shortcut, which stays in place until a new one is
    // recorded.
    if (m_recording)
        return tr("Type shortcut");
    if (!m_shortcut)
        return tr("Click to record shortcut");
    return m_shownText.isEmpty() ? ShortcutKeys::displayText(*m_shortcut) : m_shownText;
}

QSize ShortcutRecorder::sizeHint() const
{
    return QSize(200, fontMetrics().height() + 10);
}

void ShortcutRecorder::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    QStyleOptionFrame frame;
    frame.initFrom(this);
    frame.lineWidth = 1;
    style()->drawPrimitive(QStyle::PE_PanelLineEdit, &frame, &painter, this);
    painter.setPen(palette().color(m_shortcut || m_recording ? QPalette::Text : QPalette::PlaceholderText));
    painter.drawText(rect(), Qt::AlignCenter, text());
}

void ShortcutRecorder::mousePressEvent(QMouseEvent *event)
{
    startRecording(Qt::MouseFocusReason);
    event->accept();
}

void ShortcutRecorder::keyPressEvent(QKeyEvent *event)
{
    if (!m_recording) {
        if (event->key() == Qt::Key_Space || event->key() == Qt::Key_Return) {
            startRecording(Qt::OtherFocusReason);
            return;
        }
        QWidget::keyPressEvent(event);
        return;
    }
    // Accepted whatever the outcome, so that Escape, for one, does not go on to a parent such as a
    // dialog.
    event->accept();
    const Interpretation result = interpret(event->keyCombination(), m_taken);
    switch (result.outcome) {
    case Outcome::Wait:
        return;
    case Outcome::Refuse:
        QApplication::beep();
        return;
    case Outcome::Cancel:
        break;
    case Outcome::Clear:
        m_shortcut.reset();
        // Slots run while m_recording is still true, so text() called from one returns the prompt.
        emit valueChanged(m_shortcut);
        break;
    case Outcome::Record:
        m_shortcut = result.shortcut;
        emit valueChanged(m_shortcut);
        break;
    }
    m_recording = false;
    textChanged();
}

void ShortcutRecorder::focusOutEvent(QFocusEvent *event)
{
    // Losing focus gives up like Escape: the shortcut is kept and nothing is emitted.
    m_recording = false;
    textChanged();
    QWidget::focusOutEvent(event);
}
