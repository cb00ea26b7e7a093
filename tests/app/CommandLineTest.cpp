/*
 * Feeds tables of argument lists to CommandLine::parse, with /home/user as the working folder. The
 * first table holds launches that go on and the request each makes; the second holds launches that
 * end with a text and an exit code, 0 for help and version and 2 for mistakes. A new case is one
 * more row, whose name appears in the failure message.
 */
#include "app/CommandLine.h"

#include <gtest/gtest.h>

namespace {

using Outcome = CommandLine::Outcome;
using Request = SingleInstance::Request;
using Kind = Request::Kind;

// The rows fix the order of precedence: a task beats a file wherever it stands, the first task
// beats later ones, and the last file beats earlier ones. An empty task text is still a task,
// while an empty file argument is ignored.
TEST(CommandLineTest, RequestsOfALaunchThatRuns)
{
    // The first argument is the program's name. Relative files are resolved against the working
    // folder, so ../x/backup.qdb becomes /home/x/backup.qdb. Qt's options must take their values
    // with them: otherwise 10abc_123 after -session would be opened as a file.
    const struct {
        const char *name;
        QStringList arguments;
        Request request;
    } cases[] = {
        {"Nothing", {"quilora"}, {Kind::Reopen, {}}},
        {"AddTask", {"quilora", "--add-task", "Buy milk"}, {Kind::AddTask, "Buy milk"}},
        {"AddTaskJoined", {"quilora", "--add-task=Buy milk"}, {Kind::AddTask, "Buy milk"}},
        {"AddTaskEmpty", {"quilora", "--add-task", ""}, {Kind::AddTask, ""}},
        {"AddTaskThatLooksLikeAnOption", {"quilora", "--add-task", "--help"}, {Kind::AddTask, "--help"}},
        {"FirstAddTaskWins", {"quilora", "--add-task", "a", "--add-task", "b"}, {Kind::AddTask, "a"}},
        {"File", {"quilora", "backup.qdb"}, {Kind::OpenFile, "/home/user/backup.qdb"}},
        {"FileRelative", {"quilora", "../x/backup.qdb"}, {Kind::OpenFile, "/home/x/backup.qdb"}},
        {"LastFileWins", {"quilora", "/tmp/a.qdb", "/tmp/b.qdb"}, {Kind::OpenFile, "/tmp/b.qdb"}},
        {"EmptyArgumentIsNoFile", {"quilora", ""}, {Kind::Reopen, {}}},
        {"FileAfterDoubleDash", {"quilora", "--", "-dash.qdb"}, {Kind::OpenFile, "/home/user/-dash.qdb"}},
        {"AddTaskWinsOverFile", {"quilora", "/tmp/a.qdb", "--add-task", "t"}, {Kind::AddTask, "t"}},
        {"QtOptionsLeftToQt", {"quilora", "-platform", "offscreen", "-style", "Fusion", "-reverse", "a.qdb"},
         {Kind::OpenFile, "/home/user/a.qdb"}},
        {"SessionManagerRestart", {"quilora", "-session", "10abc_123"}, {Kind::Reopen, {}}},
    };
    for (const auto &c : cases) {
        const CommandLine line = CommandLine::parse(c.arguments, QStringLiteral("/home/user"));
        // The parser's text is added so that a launch refused by mistake shows its reason.
        EXPECT_EQ(line.outcome, Outcome::Run) << c.name << ": " << qPrintable(line.text);
        EXPECT_EQ(line.request, c.request) << c.name;
        EXPECT_EQ(line.exitCode(), 0) << c.name;
    }
}

TEST(CommandLineTest, HelpVersionAndMistakesEndTheLaunch)
{
    // textHas lists fragments, not the whole text. The ShortHelp row shows that the usage names
    // the program without its path.
    const struct {
        const char *name;
        QStringList arguments;
        Outcome outcome;
        int exitCode;
        QStringList textHas;
    } cases[] = {
        {"LongHelp", {"quilora", "--help"}, Outcome::ShowHelp, 0, {"Usage: quilora [options] [FILE]", "--add-task <TEXT>", "--version"}},
        {"ShortHelp", {"/usr/bin/quilora", "-h"}, Outcome::ShowHelp, 0, {"Usage: quilora "}},
        {"HelpWinsOverAFile", {"quilora", "a.qdb", "--help"}, Outcome::ShowHelp, 0, {"Usage: quilora "}},
        {"QuestionMark", {"quilora", "-?"}, Outcome::ShowHelp, 0, {"Usage: quilora "}},
        {"NoHelpAll", {"quilora", "--help-all"}, Outcome::Invalid, 2, {"Unknown option 'help-all'."}},
        {"LongVersion", {"quilora", "--version"}, Outcome::ShowVersion, 0, {"Quilora " QUILORA_VERSION "\n"}},
        {"ShortVersion", {"quilora", "-v"}, Outcome::ShowVersion, 0, {"Quilora " QUILORA_VERSION "\n"}},
        {"UnknownLong", {"quilora", "--frobnicate"}, Outcome::Invalid, 2, {"quilora: Unknown option 'frobnicate'.", "Usage: quilora "}},
        {"UnknownShort", {"quilora", "-x"}, Outcome::Invalid, 2, {"Unknown option 'x'."}},
        {"AddTaskWithoutText", {"quilora", "--add-task"}, Outcome::Invalid, 2, {"Missing value after '--add-task'."}},
        {"QtOptionWithoutValue", {"quilora", "-platform"}, Outcome::Invalid, 2, {"Missing value"}},
    };
    for (const auto &c : cases) {
        const CommandLine line = CommandLine::parse(c.arguments, QStringLiteral("/home/user"));
        EXPECT_EQ(line.outcome, c.outcome) << c.name;
        EXPECT_EQ(line.exitCode(), c.exitCode) << c.name;
        for (const QString &part : c.textHas)
            EXPECT_TRUE(line.text.contains(part)) << c.name << ": " << qPrintable(part) << " in\n" << qPrintable(line.text);
        // These two checks run on all rows, mistakes included. They hold for NoHelpAll as well,
        // because its message quotes the option without the dashes.
        EXPECT_FALSE(line.text.contains(u"platformtheme")) << c.name << ": Qt's options stay out of the usage";
        EXPECT_FALSE(line.text.contains(u"--help-all")) << c.name;
    }
}

} // namespace
