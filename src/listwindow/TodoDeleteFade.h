#pragma once

#include <QPixmap>
#include <QPoint>

class QWidget;

// What a delete drag leaves on the screen where it was released: the dragged image, centred at
// the pointer, fading away.
namespace TodoDeleteFade {

constexpr int kDurationMs = 300;

// Shows the fade; the window it shows in, which closes and deletes itself when the fade ends
// (none for an empty image).
QWidget *show(const QPixmap &image, QPoint globalCentre);

} // namespace TodoDeleteFade
