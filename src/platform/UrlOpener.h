#pragma once

#include <QString>
#include <QUrl>
#include <functional>

// Opens a link (a web page, a "mailto:" link, a local document) with the program the desktop
// has for it, through xdg-open. Qt's own way starts xdg-open and reports success even when no
// program is there for the link, so nothing appears and nobody learns why; here the opener's
// exit status is awaited and a failure reaches the caller with a reason a person can read.
namespace urlopener {

// Called on the main thread once the opener has given up; never called on success.
using FailureHandler = std::function<void(const QString &reason)>;

// Starts the opener for the link and returns at once. The opener may run as long as the program
// it started (without a desktop session it waits for it); a success is never reported.
void open(const QUrl &url, FailureHandler onFailure);

// As open(), a failure shown in an alert: the message, with the reason as its text.
void openOrAlert(const QUrl &url, const QString &failureMessage);

// The reason shown for an exit status of xdg-open (1 bad arguments, 2 no such file, 3 no program
// for this kind of link, 4 the program failed), and for an opener that could not be started.
QString reasonForExitStatus(const QUrl &url, int status);
QString reasonForMissingOpener();

// The opener program; "xdg-open" by default (tests put a stand-in here).
QString command();
void setCommand(const QString &program);

} // namespace urlopener
