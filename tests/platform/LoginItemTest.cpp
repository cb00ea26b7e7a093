/*
 * Checks that LoginItem turns the program's start at login on and off through desktop entry files.
 * The fixture sets an item over a user folder and a system folder inside a temporary directory;
 * its tests place or read entries there and ask the item for its state. The remaining tests call
 * LoginItem without the fixture: quoting of the command, the choice between bare name and full
 * path, and the default place of the entry.
 */
#include "platform/LoginItem.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

class LoginItemTest : public ::testing::Test
{
protected:
    // A missing file reads as empty, so a comparison with expected text fails instead of stopping
    // the test.
    QByteArray read(const QString &path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    void write(const QString &path, const QByteArray &text)
    {
        // Neither autostart folder exists at first, and opening a file for writing does not create
        // its parent folders.
        QDir().mkpath(QFileInfo(path).path());
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text);
    }

    // Members are initialised in this order: both folder paths need tmp, and item needs both
    // paths. The space in the program's path makes the expected Exec line a quoted one.
    QTemporaryDir tmp;
    QString userDir = tmp.path() + QStringLiteral("/user/autostart");
    QString systemDir = tmp.path() + QStringLiteral("/system/autostart");
    LoginItem item{QStringLiteral("/opt/Quilora Apps/quilora"), userDir, {systemDir}};
};

TEST_F(LoginItemTest, EnableWritesEntryAndDisableRemovesIt)
{
    EXPECT_FALSE(item.isEnabled());
    ASSERT_TRUE(item.setEnabled(true));
    EXPECT_TRUE(item.isEnabled());
    EXPECT_EQ(read(item.entryPath()), QByteArray("[Desktop Entry]\n"
                                                 "Type=Application\n"
                                                 "Name=Quilora\n"
                                                 "Comment=Keep to-do lists on your desktop like sticky notes\n"
                                                 "Icon=app.quilora.Quilora\n"
                                                 "Exec=\"/opt/Quilora Apps/quilora\"\n"
                                                 "Terminal=false\n"));
    ASSERT_TRUE(item.setEnabled(false));
    EXPECT_FALSE(item.isEnabled());
    EXPECT_FALSE(QFile::exists(item.entryPath()));
    EXPECT_TRUE(item.setEnabled(false)) << "disabling twice is no failure";
}

TEST_F(LoginItemTest, SystemEntryIsHiddenRatherThanRemoved)
{
    write(systemDir + QStringLiteral("/quilora.desktop"), LoginItem::entryText("/usr/bin/quilora", false));
    EXPECT_TRUE(item.isEnabled()) << "the system-wide entry starts the program";
    ASSERT_TRUE(item.setEnabled(false));
    EXPECT_FALSE(item.isEnabled());
    // The newlines on both sides make this match a whole line, not part of another key or value.
    EXPECT_TRUE(read(item.entryPath()).contains("\nHidden=true\n"));
    ASSERT_TRUE(item.setEnabled(true));
    EXPECT_TRUE(item.isEnabled());
    // Enabling again must drop the key altogether; Hidden=false would fail here too.
    EXPECT_FALSE(read(item.entryPath()).contains("Hidden"));
}

TEST_F(LoginItemTest, ReadsDisabledForms)
{
    // The _qba literal keeps the bytes after the embedded null, which a plain C string would lose.
    // The last form is a file that exists but is empty.
    const QByteArray forms[] = {
        "[Desktop Entry]\nExec=quilora\nHidden=true\n",
        "[Desktop Entry]\nExec=quilora\nX-GNOME-Autostart-enabled=false\n",
        "garbage\0\xff\n"_qba,
        "",
    };
    for (const QByteArray &text : forms) {
        write(item.entryPath(), text);
        EXPECT_FALSE(item.isEnabled()) << text.constData();
    }
    write(item.entryPath(), "[Other]\nHidden=true\n[Desktop Entry]\nExec=quilora\n");
    EXPECT_TRUE(item.isEnabled()) << "keys of other groups do not count";
}

TEST_F(LoginItemTest, UnwritableFolderReportsFailure)
{
    // A plain file in the folder's place makes creating the folder fail even for a user whom
    // permissions would not stop.
    write(tmp.path() + QStringLiteral("/blocked"), "a file where a folder should be");
    LoginItem blocked(QStringLiteral("/usr/bin/quilora"), tmp.path() + QStringLiteral("/blocked/autostart"), {});
    EXPECT_FALSE(blocked.setEnabled(true));
    EXPECT_FALSE(blocked.isEnabled());
}

TEST(LoginItemExecTest, QuotesAndEscapesArguments)
{
    // Two levels of escaping add up: quoting puts a backslash before a quote, dollar, backtick or
    // backslash, then the file's string form doubles each backslash. So a dollar gets two
    // backslashes before it and one backslash becomes four. A newline needs only the second level,
    // and a percent sign is doubled without quotes.
    const struct {
        const char *argument;
        const char *exec; // as written in the file
    } cases[] = {
        {"/usr/bin/quilora", "/usr/bin/quilora"},
        {"/home/a b/quilora", R"("/home/a b/quilora")"},
        {R"(/opt/q"x/quilora)", R"("/opt/q\\"x/quilora")"},
        {"/opt/$HOME/quilora", R"("/opt/\\$HOME/quilora")"},
        {"/opt/`id`/quilora", R"("/opt/\\`id\\`/quilora")"},
        {R"(/opt/a\b/quilora)", R"("/opt/a\\\\b/quilora")"},
        {"/opt/100%/quilora", "/opt/100%%/quilora"},
        {"/opt/new\nline/quilora", R"("/opt/new\nline/quilora")"},
        {"/opt/it's/quilora", R"("/opt/it's/quilora")"},
        {"", R"("")"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(LoginItem::execArgument(QString::fromUtf8(c.argument)), QString::fromUtf8(c.exec))
            << c.argument;
}

// The entry runs the command by name only when PATH finds this very program by it.
TEST(LoginItemCommandTest, ByNameWhenPathFindsThisProgram)
{
    QTemporaryDir tmp;
    const QString installed = tmp.filePath(QStringLiteral("bin/quilora"));
    const QString other = tmp.filePath(QStringLiteral("build/bin/quilora"));
    const QString link = tmp.filePath(QStringLiteral("links/quilora"));
    // Empty files are enough here, since the programs are told apart by path and never run.
    for (const QString &path : {installed, other}) {
        QDir().mkpath(QFileInfo(path).path());
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    QDir().mkpath(QFileInfo(link).path());
    ASSERT_TRUE(QFile::link(installed, link));

    struct Case {
        const char *name;
        QString executable;
        QString onPath;
        QString command;
    };
    // The link has another path than the installed program but leads to it, so the bare name is
    // right. The build tree's program must keep its full path, or the entry would start the
    // installed one.
    const Case cases[] = {
        {"TheInstalledProgram", installed, installed, QStringLiteral("quilora")},
        {"FoundThroughALink", installed, link, QStringLiteral("quilora")},
        {"ABuildTreeProgram", other, installed, other},
        {"NothingOnPath", other, QString(), other},
    };
    for (const Case &c : cases)
        EXPECT_EQ(LoginItem::commandFor(c.executable, c.onPath), c.command) << c.name;
    EXPECT_TRUE(LoginItem::entryText(QStringLiteral("quilora"), false).contains("\nExec=quilora\n"));
}

TEST(LoginItemPathTest, DefaultEntryFollowsTheConfigLocation)
{
    // Test mode is on in every test executable, so this is not the user's real autostart folder.
    const QString path = LoginItem().entryPath();
    EXPECT_TRUE(path.endsWith(QStringLiteral("/autostart/quilora.desktop"))) << qPrintable(path);
    EXPECT_TRUE(path.contains(QStringLiteral(".qttest"))) << qPrintable(path);
}

} // namespace
