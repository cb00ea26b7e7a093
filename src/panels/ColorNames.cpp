#include "ColorNames.h"

#include <QCoreApplication>

namespace ColorNames {

namespace {

QString tr(const char *text)
{
    return QCoreApplication::translate("Quilora", text);
}

// The hue's plain name, by the degrees of the colour wheel.
const char *hueName(int hue)
{
    if (hue < 15 || hue >= 345)
        return "Red";
    if (hue < 45)
        return "Orange";
    if (hue < 75)
        return "Yellow";
    if (hue < 165)
        return "Green";
    if (hue < 195)
        return "Cyan";
    if (hue < 255)
        return "Blue";
    if (hue < 315)
        return "Purple";
    return "Pink";
}

} // namespace

QString nameOf(const QColor &color)
{
    if (!color.isValid())
        return {};
    const QColor hsv = color.toHsv();
    const int hue = hsv.hsvHue();
    const int saturation = hsv.hsvSaturation();
    const int value = hsv.value();
    // Greys, white and black: too little colour to name a hue.
    if (hue < 0 || saturation < 25 || (value < 60 && saturation < 60)) {
        if (value >= 245)
            return tr("White");
        if (value >= 190)
            return tr("Light Gray");
        if (value >= 110)
            return tr("Gray");
        if (value >= 45)
            return tr("Dark Gray");
        return tr("Black");
    }
    const char *name = hueName(hue);
    // A dark orange reads as brown.
    if (qstrcmp(name, "Orange") == 0 && value < 150)
        return tr("Brown");
    if (saturation < 110 && value >= 200)
        return tr("Light %1").arg(tr(name));
    if (value < 150)
        return tr("Dark %1").arg(tr(name));
    return tr(name);
}

} // namespace ColorNames
