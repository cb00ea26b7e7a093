#include "CommandLine.h"

#include "QuiloraVersion.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

namespace {

QString tr(const char *text)
{
    return QCoreApplication::translate("CommandLine", text);
}

// The options QGuiApplication and QApplication take out of the arguments themselves: a launch
// with one of them (from a session manager, or to choose a style) must still run.
void acceptQtOptions(QCommandLineParser &parser)
{
    static const char *const withValue[] = {"platform", "platformpluginpath", "platformtheme", "plugin",
                                            "qmljsdebugger", "qwindowgeometry", "geometry", "qwindowicon",
                                            "icon", "qwindowtitle", "title", "session", "display",
                                            "style", "stylesheet", "name"};
    static const char *const flags[] = {"reverse", "widgetcount", "nograb", "dograb", "sync"};
    for (const char *name : withValue) {
        QCommandLineOption option(QString::fromLatin1(name), QString(), QStringLiteral("value"));
        option.setFlags(QCommandLineOption::HiddenFromHelp);
        parser.addOption(option);
    }
    for (const char *name : flags) {
        QCommandLineOption option(QString::fromLatin1(name));
        option.setFlags(QCommandLineOption::HiddenFromHelp);
        parser.addOption(option);
    }
}

} // namespace

CommandLine CommandLine::parse(const QStringList &arguments, const QString &workingDir)
{
    QCommandLineParser parser;
    // Qt's own options come with one dash ("-platform xcb").
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    parser.setApplicationDescription(
        tr("Sticky-note to-do lists. A launch while Quilora runs hands its request to the running "
           "instance: with no argument it shows the lists."));
    // Qt's own help option would add --help-all, which names Qt's options the usage leaves out.
    const QCommandLineOption help({QStringLiteral("h"), QStringLiteral("help"), QStringLiteral("?")},
                                  tr("Displays this help."));
    parser.addOption(help);
    const QCommandLineOption version = parser.addVersionOption();
    const QCommandLineOption addTask(QStringLiteral("add-task"),
                                     tr("Adds a todo with this text to the list for new todos."),
                                     tr("TEXT"));
    parser.addOption(addTask);
    parser.addPositionalArgument(QStringLiteral("FILE"), tr("A database file (a backup) to open."),
                                 QStringLiteral("[FILE]"));
    acceptQtOptions(parser);

    const QString program =
        arguments.isEmpty() ? QStringLiteral("quilora") : QFileInfo(arguments.first()).fileName();
    // The usage names the program as it was called; QCommandLineParser would ask the application
    // object, which does not exist yet.
    const auto usage = [&] {
        QString text = parser.helpText();
        const qsizetype nameEnd = text.indexOf(u' ', text.indexOf(u':') + 2);
        if (text.startsWith(u"Usage: ") && nameEnd > 0)
            text.replace(7, nameEnd - 7, program);
        return text;
    };

    CommandLine line;
    if (!parser.parse(arguments)) {
        line.outcome = Outcome::Invalid;
        line.text = program + QStringLiteral(": ") + parser.errorText() + u'\n' + usage();
        return line;
    }
    if (parser.isSet(help)) {
        line.outcome = Outcome::ShowHelp;
        line.text = usage();
        return line;
    }
    if (parser.isSet(version)) {
        line.outcome = Outcome::ShowVersion;
        line.text = QStringLiteral("Quilora %1\n").arg(quiloraVersion());
        return line;
    }
    QStringList files = parser.positionalArguments();
    files.removeAll(QString()); // an empty argument names no file
    if (parser.isSet(addTask)) {
        line.request = {SingleInstance::Request::Kind::AddTask, parser.values(addTask).constFirst()};
    } else if (!files.isEmpty()) {
        line.request = {SingleInstance::Request::Kind::OpenFile,
                        QFileInfo(QDir(workingDir), files.constLast()).absoluteFilePath()};
    }
    return line;
}
