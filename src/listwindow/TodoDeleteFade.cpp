#include "TodoDeleteFade.h"

#include <QBitmap>
#include <QLabel>
#include <QPropertyAnimation>

namespace TodoDeleteFade {

QWidget *show(const QPixmap &image, QPoint globalCentre)
{
    if (image.isNull())
        return nullptr;
    // A tool-tip window: above the others, never activated, no frame. An opaque window shaped by
    // the image's mask, since without a compositor a translucent one shows its raw alpha colours;
    // a compositor fades it as a whole.
    auto *fade = new QLabel(nullptr, Qt::ToolTip | Qt::FramelessWindowHint);
    fade->setAttribute(Qt::WA_TransparentForMouseEvents);
    fade->setAttribute(Qt::WA_ShowWithoutActivating);
    fade->setAttribute(Qt::WA_DeleteOnClose);
    fade->setPixmap(image);
    const QSize size = image.deviceIndependentSize().toSize();
    fade->setGeometry(QRect(globalCentre - QPoint(size.width() / 2, size.height() / 2), size));
    if (image.hasAlphaChannel())
        fade->setMask(QBitmap::fromPixmap(image.mask().scaled(size)));
    auto *animation = new QPropertyAnimation(fade, "windowOpacity", fade);
    animation->setDuration(kDurationMs);
    animation->setStartValue(1.0);
    animation->setEndValue(0.0);
    animation->setEasingCurve(QEasingCurve::InQuad);
    QObject::connect(animation, &QPropertyAnimation::finished, fade, &QWidget::close);
    fade->show();
    animation->start();
    return fade;
}

} // namespace TodoDeleteFade
