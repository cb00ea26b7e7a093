#include "TodoItemDatePicker.h"

#include "model/TodoDates.h"

#include <QKeyEvent>
#include <QLocale>

TodoItemDatePicker::TodoItemDatePicker(QWidget *parent)
    : QDateTimeEdit(parent)
{
    setFrame(false);
    setButtonSymbols(QAbstractSpinBox::NoButtons);
    setDisplayFormat(formatToTheMinute(QLocale().dateTimeFormat(QLocale::ShortFormat)));
    // It holds a wall time, never an instant: the options panel reads it in the todo's zone.
    setTimeSpec(Qt::UTC);
}

void TodoItemDatePicker::keyPressEvent(QKeyEvent *event)
{
    switch (event->key()) {
    case Qt::Key_Escape:
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // Leaving the field commits its value; the window keeps no focused control.
        clearFocus();
        event->accept();
        return;
    default:
        QDateTimeEdit::keyPressEvent(event);
    }
}

void TodoItemDatePicker::focusInEvent(QFocusEvent *event)
{
    setFrame(true);
    setAutoFillBackground(true);
    QDateTimeEdit::focusInEvent(event);
}

void TodoItemDatePicker::focusOutEvent(QFocusEvent *event)
{
    setFrame(false);
    setAutoFillBackground(false);
    QDateTimeEdit::focusOutEvent(event);
}
