#pragma once

#include <QColor>
#include <QString>

// The name a person would give a colour of the swatches ("Light Yellow", "White"), read by screen
// readers and shown beside or over the swatch: the hue named in plain words, lightened or darkened.
namespace ColorNames {

QString nameOf(const QColor &color);

} // namespace ColorNames
