/*
 * Gathers independent helpers that share no state: GUID text, screen density, property-list
 * digests, an alert, file dates and rectangle fitting.
 */
#include "TodoHelpers.h"

#include "platform/Alert.h"
#include "platform/Plist.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QFileInfo>
#include <QGuiApplication>
#include <QScreen>
#include <QUuid>
#include <algorithm>

QString newGuidString()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
}

QString strikeOutLinkValue()
{
    return QCoreApplication::translate("Quilora", "Click to strike out the line");
}

bool hasHighDensityScreen()
{
    // Without a QGuiApplication or a primary screen there is no density to ask for, so the answer
    // is false.
    if (!qobject_cast<QGuiApplication *>(QCoreApplication::instance()) || !QGuiApplication::primaryScreen())
        return false;
    const auto screens = QGuiApplication::screens();
    return std::any_of(screens.begin(), screens.end(),
                       [](const QScreen *screen) { return float(screen->devicePixelRatio()) > 1.0f; });
}

QByteArray propertyListDigest(const QVariant &value)
{
    // Comparing digests relies on equal values being written as equal bytes.
    return QCryptographicHash::hash(plist::writeBinary(value), QCryptographicHash::Md5);
}

bool digestsEqual(const QByteArray &a, const QByteArray &b)
{
    return a == b;
}

void showInformationalAlert(const QString &message, const QString &informativeText)
{
    alert::Request request;
    request.style = alert::Style::Informational;
    request.message = message;
    request.informativeText = informativeText;
    request.buttons = {QCoreApplication::translate("Quilora", "Ok")};
    alert::run(request);
}

QDateTime fileModificationDate(const QString &path)
{
    const QFileInfo info(path);
    const QDateTime modified = info.exists() ? info.lastModified() : QDateTime();
    return modified.isValid() ? modified.toUTC() : plist::distantPast();
}

QRectF rectFittedInRect(const QRectF &rect, const QRectF &bounds)
{
    // Moves the rectangle and keeps its size. Right and bottom are tested after left and top, so
    // they win when it is larger than the bounds: 120 wide at x = 0 in bounds from 0 to 100 ends
    // at x = -20.
    QRectF r = rect;
    if (bounds.x() > r.x())
        r.moveLeft(bounds.x());
    if (r.x() + r.width() > bounds.x() + bounds.width())
        r.moveLeft(bounds.x() + bounds.width() - r.width());
    if (bounds.y() > r.y())
        r.moveTop(bounds.y());
    if (r.y() + r.height() > bounds.y() + bounds.height())
        r.moveTop(bounds.y() + bounds.height() - r.height());
    return r;
}
