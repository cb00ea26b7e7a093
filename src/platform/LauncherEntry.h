#pragma once

#include "DesktopEntryId.h"

#include <QString>
#include <QVariantMap>

// The badge of the program's entry in docks and task managers: the launcher-entry signal on the
// session bus ("com.canonical.Unity.LauncherEntry"), which the common docks and task managers
// read. Without a session bus nothing is sent.
class LauncherEntry
{
public:
    explicit LauncherEntry(const QString &desktopFileName = DesktopEntryId::desktopFileName());

    // Publishes the count; below 1 the badge is taken away.
    void setCount(int count) const;

    QString applicationUri() const; // "application://app.quilora.Quilora.desktop"
    static QString objectPath(const QString &applicationUri);
    static QVariantMap properties(int count);

private:
    QString m_desktopFileName;
};
