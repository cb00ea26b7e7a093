#pragma once

#include <QDateTimeEdit>

// A date and time field that looks flat until it takes the keyboard focus, and gives the focus
// up on Escape or Return (which ends editing and keeps the value).
class TodoItemDatePicker : public QDateTimeEdit
{
    Q_OBJECT
public:
    explicit TodoItemDatePicker(QWidget *parent = nullptr);

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
};
