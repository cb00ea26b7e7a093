/*
 * Maps stored preference values to what the controls show and back, and computes the window's size
 * and position. The functions hold no state; those for the removal delay share one order of eight
 * entries, and those for the level one order of three, so a change to one must be made in its
 * partners too.
 */
#include "TodoPreferencesControls.h"

#include <QCoreApplication>
#include <algorithm>
#include <cmath>

namespace TodoPreferencesControls {

namespace {
// In the order of removalDelayTexts; an entry's index picks its minutes.
constexpr int kDelayMinutes[] = {0, 5, 15, 30, 60, 120, 1440, 10080};

// Uses the window's translation context, not one of its own.
QString tr(const char *text)
{
    return QCoreApplication::translate("TodoPreferencesWindow", text);
}
} // namespace

QStringList removalDelayTexts()
{
    return {tr("Immediately"), tr("In 5 minutes"), tr("In 15 minutes"), tr("In 30 minutes"),
            tr("In an hour"),  tr("In 2 hours"),   tr("In a day"),      tr("In a week")};
}

// The bounds lie between neighbouring entries, so 20 minutes show as 15 and 23 as 30.
int removalDelayIndex(qint64 m)
{
    if (m <= 0)
        return 0;
    if (m <= 10)
        return 1;
    if (m <= 22)
        return 2;
    if (m <= 45)
        return 3;
    if (m <= 90)
        return 4;
    if (m <= 720)
        return 5;
    if (m <= 5040)
        return 6;
    return 7;
}

std::optional<int> removalDelayMinutes(int index)
{
    if (index < 0 || index > 7)
        return std::nullopt;
    return kDelayMinutes[index];
}

int maximumLevelForCheckbox(bool on)
{
    return on ? -1 : 0;
}

int maximumLevelForItem(int item)
{
    switch (item) {
    case 0: return 1;
    case 1: return 2;
    default: return -1;
    }
}

// Level 0 and levels above 2 have no item.
std::optional<int> levelItemFor(int level)
{
    if (level < 0)
        return 2;
    if (level == 2)
        return 1;
    if (level == 1)
        return 0;
    return std::nullopt;
}

std::optional<double> verticalSpacingChange(double sliderValue, double stored)
{
    if (!std::isfinite(sliderValue))
        return std::nullopt;
    const double whole = std::trunc(sliderValue);
    // Whole parts are compared, so a stored 3.7 survives a slider at 3.
    if (std::isfinite(stored) && whole == std::trunc(stored))
        return std::nullopt;
    return whole;
}

double opacityFromSlider(double sliderValue)
{
    return sliderValue / 100.0;
}

int sliderFromOpacity(double opacity)
{
    // Rounded, since 0.29 * 100 comes out just under 29.
    return std::isfinite(opacity) ? int(std::lround(opacity * 100.0)) : 100;
}

QSize sizeForTab(const QString &identifier)
{
    static const QHash<QString, int> heights = {
        {QStringLiteral("tab_1"), 420}, {QStringLiteral("tab_2"), 420}, {QStringLiteral("tab_3"), 500},
        {QStringLiteral("tab_4"), 450}, {QStringLiteral("tab_5"), 150}, {QStringLiteral("tab_6"), 330}};
    return QSize(600, heights.value(identifier, 354));
}

QPoint initialFramePosition(const QSize &frameSize, const QRect &available)
{
    const int spareWidth = available.width() - frameSize.width();
    const int spareHeight = available.height() - frameSize.height();
    // With 600 by 300 to spare the frame goes 300 right and 100 down; one too large starts at the
    // corner.
    return {available.left() + std::max(0, spareWidth / 2), available.top() + std::max(0, spareHeight / 3)};
}

QRect frameForSize(const QRect &frame, const QSize &frameSize, const QRect &available)
{
    QRect result(frame.topLeft(), frameSize);
    if (available.isEmpty())
        return result;
    // Cut to the area first, so that the moves below can satisfy both edges.
    result.setHeight(std::min(result.height(), available.height()));
    result.setWidth(std::min(result.width(), available.width()));
    if (result.bottom() > available.bottom())
        result.moveBottom(available.bottom());
    if (result.top() < available.top())
        result.moveTop(available.top());
    if (result.right() > available.right())
        result.moveRight(available.right());
    if (result.left() < available.left())
        result.moveLeft(available.left());
    return result;
}

QString fontDisplayName(const QFont &font)
{
    return QStringLiteral("%1 %2, %3").arg(tr("Font:"), font.family()).arg(int(std::trunc(font.pointSizeF())));
}

} // namespace TodoPreferencesControls
