#pragma once

#include <QColor>
#include <QImage>
#include <QString>

// The tray icon's picture: the note in one of three variants with the badge count beside it.
namespace TrayIconImage {

struct Look {
    QString imageName; // a resource of resources/images, without its extension
    QColor textColor;
};
// The coloured note with red text; else the white note with white text on a dark panel or while
// highlighted; else the dark note with black text.
Look lookFor(bool coloredIcon, bool darkMode, bool highlighted);

// The icon at size x size pixels: the note centred without a count, at the left edge with one,
// and the count's text right-aligned over the whole icon. A count below 1 draws no text.
QImage paint(const Look &look, int count, int size);

} // namespace TrayIconImage
