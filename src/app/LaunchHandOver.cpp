/*
 * Alternates between two attempts, handing the request to a listening instance and taking the
 * database lock, until one of them settles the launch or the time is up. Everything that touches
 * the outside world sits behind the callbacks in Steps, so run holds nothing but the decisions.
 * The remaining functions are independent helpers that decide where a failure is told and how it
 * is worded.
 */
#include "LaunchHandOver.h"

#include <QCoreApplication>
#include <QDir>
#include <unistd.h>

namespace LaunchHandOver {

Result run(const Steps &steps)
{
    Result last{Outcome::NoAnswer, {}};
    for (;;) {
        QString reason;
        switch (steps.send(&reason)) {
        case SingleInstance::Delivery::Accepted:
            return {Outcome::HandedOver, {}};
        case SingleInstance::Delivery::Refused:
            // Dropped while it waited, or refused by a Quilora that is quitting: the next try
            // meets a Quilora with room for it, or none.
            last = {Outcome::NotTaken, reason};
            break;
        case SingleInstance::Delivery::NoListener: {
            bool heldElsewhere = false;
            QString error;
            if (steps.lock(&heldElsewhere, &error))
                return {Outcome::Run, {}};
            // With no other process holding the lock, waiting cannot help, so the loop ends here.
            if (!heldElsewhere)
                return {Outcome::CannotLock, error};
            last = {Outcome::NoAnswer, error};
            break;
        }
        }
        // Asked after the try, so one full attempt is made even when no time is left.
        if (!steps.timeLeft())
            return last;
        steps.pause();
    }
}

bool reportsInAnAlert(bool terminal, bool desktop)
{
    return desktop && !terminal;
}

bool hasTerminal()
{
    return ::isatty(STDIN_FILENO) || ::isatty(STDOUT_FILENO) || ::isatty(STDERR_FILENO);
}

bool startedByDesktop(const QProcessEnvironment &environment)
{
    for (const char *name : {"GIO_LAUNCHED_DESKTOP_FILE", "DESKTOP_STARTUP_ID", "XDG_ACTIVATION_TOKEN"})
        if (!environment.value(QString::fromLatin1(name)).isEmpty())
            return true;
    return false;
}

QString report(const QString &reason, const SingleInstance::Request &request)
{
    using Kind = SingleInstance::Request::Kind;
    switch (request.kind) {
    case Kind::AddTask:
        // Both values go in through one arg call, so a "%2" inside the reason stays plain text.
        return QCoreApplication::translate("Quilora", "%1\nThe to-do was not added:\n%2").arg(reason, request.argument);
    case Kind::OpenFile:
        return QCoreApplication::translate("Quilora", "%1\nThe file was not opened: %2")
            .arg(reason, QDir::toNativeSeparators(request.argument));
    case Kind::Reopen:
        break;
    }
    return reason;
}

} // namespace LaunchHandOver
