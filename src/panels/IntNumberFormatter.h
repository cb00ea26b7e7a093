#pragma once

#include <QSpinBox>
#include <QValidator>
#include <functional>

// Accepts whole numbers of at least a minimum while they are typed. An empty text may stand (the
// user clears the field to type anew); text that is no whole number sounds the beep and is
// refused; a number below the minimum is refused silently.
class IntNumberFormatter : public QValidator
{
    Q_OBJECT
public:
    explicit IntNumberFormatter(QObject *parent = nullptr);

    int minNumber() const { return m_minNumber; }
    void setMinNumber(int minimum) { m_minNumber = minimum; }

    // Whether the text may stand; `beep` is sounded for text that is no whole number.
    bool isPartialStringValid(const QString &text) const;
    State validate(QString &input, int &pos) const override;

    // The beep; QApplication::beep() unless replaced (tests count it).
    static void setBeep(std::function<void()> beep);

private:
    int m_minNumber = 1;
};

// A number field with its stepper whose typing goes through an IntNumberFormatter.
class TodoNumberField : public QSpinBox
{
    Q_OBJECT
public:
    explicit TodoNumberField(int minimum, QWidget *parent = nullptr);
    IntNumberFormatter *formatter() const { return m_formatter; }

protected:
    QValidator::State validate(QString &input, int &pos) const override;

private:
    IntNumberFormatter *m_formatter;
};
