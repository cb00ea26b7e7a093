/*
 * Checks whole numbers as they are typed, for a spin box whose text passes through the formatter
 * first and is then held against the box's own maximum.
 */
#include "IntNumberFormatter.h"

#include <QApplication>

namespace {
// One replaceable function shared by all formatters, created on first use; while it is empty the
// application's beep sounds.
std::function<void()> &beepFunction()
{
    static std::function<void()> beep;
    return beep;
}

void beep()
{
    if (beepFunction())
        beepFunction()();
    else
        QApplication::beep();
}
} // namespace

IntNumberFormatter::IntNumberFormatter(QObject *parent)
    : QValidator(parent)
{
}

void IntNumberFormatter::setBeep(std::function<void()> function)
{
    beepFunction() = std::move(function);
}

bool IntNumberFormatter::isPartialStringValid(const QString &text) const
{
    if (text.isEmpty())
        return true;
    // One integer filling the whole text: an optional sign, then digits.
    qsizetype i = 0;
    if (text[0] == QLatin1Char('-') || text[0] == QLatin1Char('+'))
        ++i;
    const qsizetype digitsStart = i;
    // Only ASCII digits pass, though isDigit() also accepts those of other scripts.
    while (i < text.size() && text[i].isDigit() && text[i].unicode() < 128)
        ++i;
    // A lone sign has no digits after it, so "-" beeps and is refused like "12a".
    if (i == digitsStart || i != text.size()) {
        beep();
        return false;
    }
    bool ok = false;
    const qlonglong value = text.toLongLong(&ok);
    // Too long for any number: at least as large as any minimum when positive.
    if (!ok)
        return text[0] != QLatin1Char('-');
    return value >= m_minNumber;
}

QValidator::State IntNumberFormatter::validate(QString &input, int &) const
{
    // Intermediate lets the cleared field stand while typing without counting as a finished value.
    if (input.isEmpty())
        return Intermediate;
    return isPartialStringValid(input) ? Acceptable : Invalid;
}

TodoNumberField::TodoNumberField(int minimum, QWidget *parent)
    : QSpinBox(parent)
    , m_formatter(new IntNumberFormatter(this))
{
    m_formatter->setMinNumber(minimum);
    // The formatter and the spin box each hold the minimum; keep them equal.
    setRange(minimum, 9999);
    setAccelerated(true);
}

QValidator::State TodoNumberField::validate(QString &input, int &pos) const
{
    const QValidator::State state = m_formatter->validate(input, pos);
    if (state == QValidator::Acceptable && input.toLongLong() > maximum())
        return QValidator::Invalid;
    return state;
}
