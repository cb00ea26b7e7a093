#pragma once

#include "ShellTestSupport.h"

#include "platform/UrlOpener.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

namespace shelltest {

// Stands in for xdg-open: takes the links handed to the desktop (one per line of a file) and
// ends with the status given (3: no program for the link).
class LinkCatcher
{
public:
    explicit LinkCatcher(int status = 0)
    {
        const QString script = dir.filePath(QStringLiteral("xdg-open"));
        writeFile(script, QStringLiteral("#!/bin/sh\nprintf '%s\\n' \"$1\" >> '%1'\nexit %2\n")
                              .arg(dir.filePath(QStringLiteral("links")))
                              .arg(status)
                              .toUtf8());
        QFile::setPermissions(script, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        urlopener::setCommand(script);
    }
    ~LinkCatcher() { urlopener::setCommand(QString()); }
    // The links handed over so far, once every opener started has ended.
    QList<QUrl> opened() const
    {
        (void)QTest::qWaitFor([] { return QCoreApplication::instance()->findChildren<QProcess *>().isEmpty(); },
                              20000);
        QList<QUrl> links;
        for (const QByteArray &line : readFile(dir.filePath(QStringLiteral("links"))).split('\n'))
            if (!line.isEmpty())
                links.append(QUrl::fromEncoded(line));
        return links;
    }

private:
    QTemporaryDir dir;
};

} // namespace shelltest
