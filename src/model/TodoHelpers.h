#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QRectF>
#include <QString>
#include <QVariant>

// Small shared helpers of the model.
QString newGuidString();             // upper-case 8-4-4-4-12, no braces
QString strikeOutLinkValue();        // tr("Click to strike out the line")
bool hasHighDensityScreen();        // any screen of more than one device pixel per pixel
QByteArray propertyListDigest(const QVariant &value); // MD5 of the binary property list
bool digestsEqual(const QByteArray &a, const QByteArray &b);
void showInformationalAlert(const QString &message, const QString &informativeText);
QDateTime fileModificationDate(const QString &path); // distant past when unreadable
QRectF rectFittedInRect(const QRectF &rect, const QRectF &bounds);
