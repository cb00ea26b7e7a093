/*
 * Runs an external opener for a link and turns its failure into a sentence for the user. The
 * program name sits in one shared string that is read at each open, so a change affects later
 * calls only. Each launch gets its own process object, which reports through signals: either it
 * could not start, or it ended, and both ways out schedule the object's deletion.
 */
#include "UrlOpener.h"

#include "Alert.h"

#include <QCoreApplication>
#include <QProcess>

namespace urlopener {

namespace {

// Built on first use; an empty string stands for the default, so setting one brings xdg-open back.
QString &commandOverride()
{
    static QString program;
    return program;
}

QString tr(const char *text)
{
    return QCoreApplication::translate("UrlOpener", text);
}

// What kind of link, in the words a person uses: "mailto:" links, "https:" links, this file.
QString kindOf(const QUrl &url)
{
    if (url.isLocalFile())
        return tr("this kind of document");
    return tr("%1: links").arg(url.scheme());
}

} // namespace

QString command()
{
    const QString program = commandOverride();
    return program.isEmpty() ? QStringLiteral("xdg-open") : program;
}

void setCommand(const QString &program)
{
    commandOverride() = program;
}

QString reasonForExitStatus(const QUrl &url, int status)
{
    switch (status) {
    case 2: return tr("The file %1 does not exist.").arg(url.toLocalFile());
    case 3: return tr("No program on this computer is set up to open %1.").arg(kindOf(url));
    case 4: return tr("The program set up to open %1 could not open it.").arg(kindOf(url));
    default: return tr("The desktop could not open the link (xdg-open ended with status %1).").arg(status);
    }
}

QString reasonForMissingOpener()
{
    return tr("xdg-open, which hands links to the desktop's programs, could not be started. "
              "Install the package xdg-utils.");
}

void open(const QUrl &url, FailureHandler onFailure)
{
    // Owned by the application, so an opener still waiting for its program is not lost; its
    // output goes nowhere, so that program never writes into a pipe nobody reads.
    auto *process = new QProcess(QCoreApplication::instance());
    process->setStandardOutputFile(QProcess::nullDevice());
    process->setStandardErrorFile(QProcess::nullDevice());
    // Shared because both connections below hold it, though at most one of them calls it.
    auto handler = std::make_shared<FailureHandler>(std::move(onFailure));
    QObject::connect(process, &QProcess::errorOccurred, process, [process, handler](QProcess::ProcessError error) {
        // A crash is also followed by finished, which deletes the process; a program that never
        // started gives no finished, so this branch has to do it.
        if (error != QProcess::FailedToStart)
            return;
        if (*handler)
            (*handler)(reasonForMissingOpener());
        process->deleteLater();
    });
    QObject::connect(process, &QProcess::finished, process,
                     [process, handler, url](int status, QProcess::ExitStatus exit) {
                         if (exit == QProcess::NormalExit && status != 0 && *handler)
                             (*handler)(reasonForExitStatus(url, status));
                         process->deleteLater();
                     });
    // Last, so that a failure to start already finds its handler; the link goes as one argument,
    // with no shell to split it.
    process->start(command(), {url.toString(QUrl::FullyEncoded)});
}

void openOrAlert(const QUrl &url, const QString &failureMessage)
{
    // The message is captured by value, since the callback may run after this function has
    // returned.
    open(url, [failureMessage](const QString &reason) {
        alert::Request request;
        request.style = alert::Style::Warning;
        request.message = failureMessage;
        request.informativeText = reason;
        request.buttons = {tr("Ok")};
        alert::run(request);
    });
}

} // namespace urlopener
