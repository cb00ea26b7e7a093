#pragma once

#include "platform/SingleInstance.h"

#include <QProcessEnvironment>
#include <QString>
#include <functional>

// What a launch does about a Quilora that may be running: hands its request over, or runs itself
// once the database lock is its own. The holder may be starting (locked, not listening yet) or
// quitting (no longer listening, the lock not yet let go), and a busy one drops the senders that
// waited longest: each is tried again, a moment apart, for a few seconds before the launch gives
// up with the last reason. No step asks anyone anything.
namespace LaunchHandOver {

enum class Outcome {
    HandedOver, // the running Quilora took the request
    Run,        // the lock is this launch's: it is the running Quilora now
    CannotLock, // the lock file cannot be used at all
    NotTaken,   // a running Quilora was reached but did not take the request
    NoAnswer,   // another process holds the lock and nothing listens
};

struct Result {
    Outcome outcome;
    QString reason; // why, for every outcome but HandedOver and Run
};

struct Steps {
    std::function<SingleInstance::Delivery(QString *reason)> send;
    // Takes the database lock: true when taken; else false with the reason, and whether another
    // process holds it (rather than the file being unusable).
    std::function<bool(bool *heldElsewhere, QString *error)> lock;
    std::function<bool()> timeLeft; // false once the few seconds are over
    std::function<void()> pause;    // the moment between two tries
};

Result run(const Steps &steps);

// How a launch that cannot do what it was asked tells why: always on its standard error, with the
// text it was given, and in an alert as well only when nobody would read that: started by the
// desktop's launcher, with no terminal. A script or a terminal is never held up by an alert.
bool reportsInAnAlert(bool hasTerminal, bool startedByDesktop);
// Whether a standard stream of this process is a terminal.
bool hasTerminal();
// Whether the desktop's launcher started the process (the variables launchers set for it).
bool startedByDesktop(const QProcessEnvironment &environment);

// The report of a request that was not carried out: the reason, then what was asked, so a
// to-do's text is never lost with it.
QString report(const QString &reason, const SingleInstance::Request &request);

} // namespace LaunchHandOver
