#pragma once

#include <QRectF>
#include <QString>

class QScreen;

// What the program needs to know of a screen, in the y-up global space of FlippedGeometry.
struct ScreenInfo {
    QString identifier;  // stable while the screen is connected: the output's name
    QRectF frame;        // the whole screen
    QRectF visibleFrame; // without panels and docks
    qreal scale = 1.0;   // device pixels per logical pixel

    bool operator==(const ScreenInfo &other) const = default;

    // From plain numbers (Qt's y-down global geometry), so it is testable without screens.
    static ScreenInfo make(const QString &name, const QRectF &geometry,
                           const QRectF &availableGeometry, qreal devicePixelRatio,
                           const QRectF &primaryGeometry);
    static ScreenInfo fromScreen(const QScreen &screen);
};
