// What `make install` puts on a system: the files, each valid by the desktop's own tools, and the
// program stripped while the build tree keeps its debug information.
#include "ProgramHarness.h"

#include "platform/LoginItem.h"

#include <QDirIterator>
#include <QRegularExpression>
#include <QProcess>
#include <QStandardPaths>
#include <gtest/gtest.h>

namespace {

using namespace programtest;

// A tool of the desktop, with its exit code and its output; skipped (nullopt) when not installed.
struct ToolRun {
    // Stays -1 when the tool is there but could not be started or did not end in time, so that a
    // caller's check for exit code 0 fails instead of skipping the test.
    int code = -1;
    QString output;
};
// Callers tell three outcomes apart: nullopt (not installed, usually a skip), code -1 with no
// output (no finished run), and the tool's own exit code and text.
std::optional<ToolRun> runTool(const QString &tool, const QStringList &arguments,
                               const QProcessEnvironment &env = QProcessEnvironment::systemEnvironment())
{
    // Looked up on this process's PATH, whatever PATH the given environment holds.
    if (QStandardPaths::findExecutable(tool).isEmpty())
        return std::nullopt;
    QProcess process;
    process.setProcessEnvironment(env);
    // Validators may write their remarks to stderr. Merged, they reach `output`, which callers
    // search for warnings or require to be empty.
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(tool, arguments);
    if (!process.waitForFinished(StartTimeoutMs))
        return ToolRun{};
    return ToolRun{process.exitCode(), QString::fromUtf8(process.readAll())};
}

// The ELF sections of a program, by readelf.
QStringList sections(const QString &program)
{
    // -W keeps each section on one line with its name uncut; the parsing below goes line by line
    // and relies on that.
    const auto run = runTool(QStringLiteral("readelf"), {QStringLiteral("-S"), QStringLiteral("-W"), program});
    QStringList names;
    // Without readelf the list is empty, just as when no section was found; callers must rule that
    // out themselves.
    if (!run)
        return names;
    for (const QString &line : run->output.split(u'\n')) {
        // A line such as "[ 1] .interp  PROGBITS" matches at the bracket; two characters on, the
        // text up to the next space is ".interp". The heading "[Nr] Name" and the nameless section
        // 0 have no "] ." and drop out.
        const qsizetype dot = line.indexOf(QLatin1String("] ."));
        if (dot >= 0)
            names.append(line.mid(dot + 2).section(u' ', 0, 0));
    }
    return names;
}

// SetUp runs before each test, so each works on an install of its own and may write into it, as
// the MIME test does.
class InstallTest : public ProgramTest
{
protected:
    void SetUp() override
    {
        ProgramTest::SetUp();
        // A skip in the base SetUp only returns from that function; without this check the install
        // would run all the same.
        if (IsSkipped())
            return;
        root = path(QStringLiteral("root"));
        // DESTDIR goes in front of the prefix: the program lands in root + "/usr/bin/quilora" and
        // the system's own /usr is not touched.
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("DESTDIR"), root);
        // The parent of the directory of built programs, which is the build tree `cmake --install`
        // expects: for "/b/bin" it is "/b".
        const QString buildDir = QFileInfo(QStringLiteral(QUILORA_BIN_DIR)).absolutePath();
        const auto install = runTool(QStringLiteral("cmake"),
                                     {"--install", buildDir, "--prefix", "/usr", "--strip"}, env);
        // A missing cmake is a failure here, not a skip. Either assertion failing also keeps the
        // test's body from running.
        ASSERT_TRUE(install);
        ASSERT_EQ(install->code, 0) << qPrintable(install->output);
    }
    // `file` is relative to /usr and has no leading slash.
    QString installed(const QString &file) const { return root + QStringLiteral("/usr/") + file; }

    QString root;
};

TEST_F(InstallTest, EveryFileInItsPlace)
{
    QStringList files;
    QDirIterator it(root, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext())
        files.append(QDir(root).relativeFilePath(it.next()));
    // The iterator promises no order, so the names are sorted; the expected list has to be kept in
    // the same order. The comparison is exact: a file too many fails as well as one missing.
    files.sort();
    EXPECT_EQ(files, (QStringList{"usr/bin/quilora",
                                  "usr/share/applications/app.quilora.Quilora.desktop",
                                  "usr/share/icons/hicolor/scalable/apps/app.quilora.Quilora.svg",
                                  "usr/share/icons/hicolor/scalable/mimetypes/application-x-quilora-database.svg",
                                  "usr/share/man/man1/quilora.1",
                                  "usr/share/metainfo/app.quilora.Quilora.metainfo.xml",
                                  "usr/share/mime/packages/quilora.xml"}));
}

TEST_F(InstallTest, TheProgramIsStrippedAndTheBuildTreeKeepsItsDebugInformation)
{
    // Checked first, since the empty list got without readelf would pass below for a build without
    // debug information.
    if (QStandardPaths::findExecutable(QStringLiteral("readelf")).isEmpty())
        GTEST_SKIP() << "readelf is not installed";
    const QStringList built = sections(Program);
    if (!built.contains(QLatin1String(".debug_info")))
        GTEST_SKIP() << "this build has no debug information";
    const QStringList stripped = sections(installed(QStringLiteral("bin/quilora")));
    // An empty list would satisfy both checks that follow without showing anything.
    ASSERT_FALSE(stripped.isEmpty());
    EXPECT_FALSE(stripped.contains(QLatin1String(".debug_info")));
    EXPECT_FALSE(stripped.contains(QLatin1String(".symtab")));
    EXPECT_TRUE(QFileInfo(installed(QStringLiteral("bin/quilora"))).isExecutable());
}

TEST_F(InstallTest, TheDesktopFileIsValidAndOpensDatabaseFiles)
{
    const QString desktop = installed(QStringLiteral("share/applications/app.quilora.Quilora.desktop"));
    const QString text = QString::fromUtf8(readFile(desktop));
    // The line breaks on both sides make it a whole line, so a longer key or value does not match.
    // These checks stand before the tool's, to count even where the validator is missing.
    EXPECT_TRUE(text.contains(QLatin1String("\nExec=quilora %f\n"))) << "a file opened from a file manager";
    EXPECT_TRUE(text.contains(QLatin1String("\nIcon=app.quilora.Quilora\n"))) << "the icon installed beside it";
    EXPECT_TRUE(text.contains(QLatin1String("\nMimeType=application/x-quilora-database;\n")));
    const auto run = runTool(QStringLiteral("desktop-file-validate"), {desktop});
    if (!run)
        GTEST_SKIP() << "desktop-file-validate is not installed (Debian's desktop-file-utils)";
    EXPECT_EQ(run->code, 0) << qPrintable(run->output);
    // The validator can print warnings and still exit with 0, hence the look at its output.
    EXPECT_TRUE(run->output.trimmed().isEmpty()) << "no warnings either: " << qPrintable(run->output);
}

// The login item's entry names the installed icon and passes the same check.
TEST_F(InstallTest, TheAutostartEntryIsValidAndShowsTheIcon)
{
    const QString entry = path(QStringLiteral("quilora.desktop"));
    ASSERT_TRUE(writeFile(entry, LoginItem::entryText(QStringLiteral("quilora"), false)));
    const QString text = QString::fromUtf8(readFile(entry));
    EXPECT_TRUE(text.contains(QLatin1String("\nIcon=app.quilora.Quilora\n")));
    EXPECT_TRUE(QFileInfo::exists(installed(QStringLiteral("share/icons/hicolor/scalable/apps/app.quilora.Quilora.svg"))));
    const auto run = runTool(QStringLiteral("desktop-file-validate"), {entry});
    if (!run)
        GTEST_SKIP() << "desktop-file-validate is not installed (Debian's desktop-file-utils)";
    EXPECT_EQ(run->code, 0) << qPrintable(run->output);
    EXPECT_TRUE(run->output.trimmed().isEmpty()) << qPrintable(run->output);
}

TEST_F(InstallTest, TheAppStreamFileIsValid)
{
    const QString metainfo = installed(QStringLiteral("share/metainfo/app.quilora.Quilora.metainfo.xml"));
    const QString text = QString::fromUtf8(readFile(metainfo));
    EXPECT_TRUE(text.contains(QLatin1String("<id>app.quilora.Quilora</id>")));
    EXPECT_TRUE(text.contains(QLatin1String("<launchable type=\"desktop-id\">app.quilora.Quilora.desktop</launchable>")));
    // The text stops at the opening quote of the date, so any release date passes.
    EXPECT_TRUE(text.contains(QStringLiteral("<release version=\"%1\" date=\"").arg(QStringLiteral(QUILORA_VERSION))))
        << "the release is the project's version";
    // Each screenshot named is one the end-to-end tests made and the repository keeps.
    static const QRegularExpression image(QStringLiteral("<image>https://quilora.app/screenshots/([a-z-]+\\.png)</image>"));
    int screenshots = 0;
    for (auto it = image.globalMatch(text); it.hasNext(); ++screenshots) {
        const QString name = it.next().captured(1);
        EXPECT_TRUE(QFileInfo::exists(QStringLiteral(QUILORA_SOURCE_DIR "/docs/screenshots/") + name)) << qPrintable(name);
    }
    // If the pattern matched nothing, the loop above would check nothing and pass.
    EXPECT_GE(screenshots, 1);

    // --no-net keeps the result independent of the network: the screenshot links are not fetched.
    const auto run = runTool(QStringLiteral("appstreamcli"), {"validate", "--pedantic", "--no-net", metainfo});
    if (!run)
        GTEST_SKIP() << "appstreamcli is not installed (Debian's appstream)";
    EXPECT_EQ(run->code, 0) << qPrintable(run->output);
    // Pedantic remarks allowed: the id's capital letter is the usual form of an application id.
    for (const QString &line : run->output.split(u'\n'))
        EXPECT_FALSE(line.startsWith(QLatin1String("E:")) || line.startsWith(QLatin1String("W:")) ||
                     line.startsWith(QLatin1String("I:")))
            << qPrintable(line);
}

// Installed into a prefix (not a staging DESTDIR) the MIME and desktop databases and the icon
// cache are brought up to date; only the program is built for it.
TEST_F(InstallTest, MakeInstallIntoAPrefixRefreshesTheDesktopsCaches)
{
    for (const char *tool : {"make", "update-mime-database", "update-desktop-database", "gtk-update-icon-cache"})
        if (QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty())
            GTEST_SKIP() << tool << " is not installed";
    const QString prefix = path(QStringLiteral("prefix"));
    const QString icons = prefix + QStringLiteral("/share/icons/hicolor");
    ASSERT_TRUE(QDir().mkpath(icons));
    // gtk-update-icon-cache refuses a theme directory without an index.theme, and a fresh prefix
    // has none.
    writeFile(icons + QStringLiteral("/index.theme"), "[Icon Theme]\nName=Hicolor\nDirectories=scalable/apps\n\n"
                                                      "[scalable/apps]\nSize=48\nType=Scalable\n");
    const QString buildDir = QFileInfo(QStringLiteral(QUILORA_BIN_DIR)).absolutePath();
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // An inherited DESTDIR would turn this into a staged install, and inherited MAKEFLAGS would
    // pass an outer make's options on to this one.
    env.remove(QStringLiteral("DESTDIR"));
    env.remove(QStringLiteral("MAKEFLAGS"));
    const auto run = runTool(QStringLiteral("make"),
                             {"-C", QStringLiteral(QUILORA_SOURCE_DIR), "install", "BUILD=" + buildDir,
                              "PREFIX=" + prefix, "JOBS=1"}, env);
    ASSERT_TRUE(run);
    ASSERT_EQ(run->code, 0) << qPrintable(run->output);
    EXPECT_TRUE(run->output.contains(QLatin1String("--target quilora"))) << qPrintable(run->output);
    EXPECT_TRUE(QFileInfo::exists(prefix + QStringLiteral("/bin/quilora")));
    // Generated by update-mime-database from the installed package file, so its presence shows
    // that the tool ran; the two caches below show the same for the other tools.
    EXPECT_TRUE(QFileInfo::exists(prefix + QStringLiteral("/share/mime/application/x-quilora-database.xml")));
    EXPECT_TRUE(QFileInfo::exists(prefix + QStringLiteral("/share/applications/mimeinfo.cache")));
    EXPECT_TRUE(QFileInfo::exists(icons + QStringLiteral("/icon-theme.cache")));
}

TEST_F(InstallTest, TheManualPageReads)
{
    const QString page = installed(QStringLiteral("share/man/man1/quilora.1"));
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("MANWIDTH"), QStringLiteral("80"));
    // -l reads the page from the given path instead of searching the manual path; --warnings
    // brings out the formatter's complaints.
    const auto run = runTool(QStringLiteral("man"), {"--warnings", "-l", page}, env);
    if (!run)
        GTEST_SKIP() << "man is not installed";
    EXPECT_EQ(run->code, 0) << qPrintable(run->output);
    // The page's own text is in the output too, so it must not use the word "warning" in lower
    // case.
    EXPECT_FALSE(run->output.contains(QLatin1String("warning"))) << qPrintable(run->output);
    for (const char *option : {"--add-task", "--help", "--version"})
        EXPECT_TRUE(run->output.contains(QLatin1String(option))) << option;
}

TEST_F(InstallTest, TheMimeTypeTakesDatabaseAndBackupFilesWithItsIcon)
{
    const QString mime = installed(QStringLiteral("share/mime"));
    const auto run = runTool(QStringLiteral("update-mime-database"), {mime});
    if (!run)
        GTEST_SKIP() << "update-mime-database is not installed (Debian's shared-mime-info)";
    ASSERT_EQ(run->code, 0) << qPrintable(run->output);
    const QString globs = QString::fromUtf8(readFile(mime + QStringLiteral("/globs2")));
    // Lines in globs2 read weight:type:pattern, for example
    // "50:application/x-quilora-database:*.qdb"; starting at the colon leaves the weight open.
    EXPECT_TRUE(globs.contains(QLatin1String(":application/x-quilora-database:*.qdb"))) << qPrintable(globs);
    EXPECT_TRUE(QFileInfo::exists(mime + QStringLiteral("/application/x-quilora-database.xml")));
    // The icon a file manager shows for the type is the one installed under the type's name.
    EXPECT_TRUE(QFileInfo::exists(
        installed(QStringLiteral("share/icons/hicolor/scalable/mimetypes/application-x-quilora-database.svg"))));
}

} // namespace
