#pragma once

#include "platform/SingleInstance.h"

#include <QString>
#include <QStringList>

// What the process arguments ask for. Read before the application object exists, so help, the
// version and a mistyped option are answered without a display. Qt's own options (-platform,
// -style, -session, ...) are accepted and left to the application object.
struct CommandLine {
    enum class Outcome {
        Run,         // start, or hand `request` to the running instance
        ShowHelp,    // `text` is the usage, for standard output
        ShowVersion, // `text` is the version line, for standard output
        Invalid,     // `text` is the error and the usage, for standard error
    };

    // The exit status of a launch that does not run.
    static constexpr int InvalidExitCode = 2;

    Outcome outcome = Outcome::Run;
    QString text;
    SingleInstance::Request request;

    // From the process arguments (the program first). A file is made absolute against workingDir;
    // of several files the last counts; the first --add-task wins over any file.
    static CommandLine parse(const QStringList &arguments, const QString &workingDir);

    int exitCode() const { return outcome == Outcome::Invalid ? InvalidExitCode : 0; }
};
