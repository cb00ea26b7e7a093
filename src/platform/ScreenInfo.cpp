/*
 * Turns a Qt screen, or its plain numbers, into a ScreenInfo by flipping both rectangles against
 * the primary screen's geometry.
 */
#include "ScreenInfo.h"

#include "FlippedGeometry.h"

#include <QGuiApplication>
#include <QScreen>

ScreenInfo ScreenInfo::make(const QString &name, const QRectF &geometry,
                            const QRectF &availableGeometry, qreal devicePixelRatio,
                            const QRectF &primaryGeometry)
{
    const FlippedGeometry flip(primaryGeometry);
    // A ratio of zero or less becomes 1.0, so dividing by scale works.
    return {name, flip.toYUp(geometry), flip.toYUp(availableGeometry),
            devicePixelRatio > 0 ? devicePixelRatio : 1.0};
}

ScreenInfo ScreenInfo::fromScreen(const QScreen &screen)
{
    const QScreen *primary = QGuiApplication::primaryScreen();
    // Without a primary screen, the screen is its own reference.
    const QRectF primaryGeometry = primary ? QRectF(primary->geometry()) : QRectF(screen.geometry());
    return make(screen.name(), screen.geometry(), screen.availableGeometry(),
                screen.devicePixelRatio(), primaryGeometry);
}
