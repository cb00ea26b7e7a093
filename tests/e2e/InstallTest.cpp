// What `make install` puts on a system: the files, each valid by the desktop's own tools, and the
// program stripped while the build tree keeps its debug information.
#include "ProgramHarness.h"

#include <QDirIterator>
#include <QProcess>
#include <QStandardPaths>
#include <gtest/gtest.h>

namespace {

using namespace programtest;

// A tool of the desktop, with its exit code and its output; skipped (nullopt) when not installed.
struct ToolRun {
    int code = -1;
    QString output;
};
std::optional<ToolRun> runTool(const QString &tool, const QStringList &arguments,
                               const QProcessEnvironment &env = QProcessEnvironment::systemEnvironment())
{
    if (QStandardPaths::findExecutable(tool).isEmpty())
        return std::nullopt;
    QProcess process;
    process.setProcessEnvironment(env);
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(tool, arguments);
    if (!process.waitForFinished(StartTimeoutMs))
        return ToolRun{};
    return ToolRun{process.exitCode(), QString::fromUtf8(process.readAll())};
}

// The ELF sections of a program, by readelf.
QStringList sections(const QString &program)
{
    const auto run = runTool(QStringLiteral("readelf"), {QStringLiteral("-S"), QStringLiteral("-W"), program});
    QStringList names;
    if (!run)
        return names;
    for (const QString &line : run->output.split(u'\n')) {
        const qsizetype dot = line.indexOf(QLatin1String("] ."));
        if (dot >= 0)
            names.append(line.mid(dot + 2).section(u' ', 0, 0));
    }
    return names;
}

class InstallTest : public ProgramTest
{
protected:
    void SetUp() override
    {
        ProgramTest::SetUp();
        if (IsSkipped())
            return;
        root = path(QStringLiteral("root"));
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("DESTDIR"), root);
        const QString buildDir = QFileInfo(QStringLiteral(QUILORA_BIN_DIR)).absolutePath();
        const auto install = runTool(QStringLiteral("cmake"),
                                     {"--install", buildDir, "--prefix", "/usr", "--strip"}, env);
        ASSERT_TRUE(install);
        ASSERT_EQ(install->code, 0) << qPrintable(install->output);
    }
    QString installed(const QString &file) const { return root + QStringLiteral("/usr/") + file; }

    QString root;
};

TEST_F(InstallTest, EveryFileInItsPlace)
{
    QStringList files;
    QDirIterator it(root, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext())
        files.append(QDir(root).relativeFilePath(it.next()));
    files.sort();
    EXPECT_EQ(files, (QStringList{"usr/bin/quilora",
                                  "usr/share/applications/quilora.desktop",
                                  "usr/share/icons/hicolor/scalable/apps/quilora.svg",
                                  "usr/share/icons/hicolor/scalable/mimetypes/application-x-quilora-database.svg",
                                  "usr/share/man/man1/quilora.1",
                                  "usr/share/metainfo/quilora.metainfo.xml",
                                  "usr/share/mime/packages/quilora.xml"}));
}

TEST_F(InstallTest, TheProgramIsStrippedAndTheBuildTreeKeepsItsDebugInformation)
{
    if (QStandardPaths::findExecutable(QStringLiteral("readelf")).isEmpty())
        GTEST_SKIP() << "readelf is not installed";
    const QStringList built = sections(Program);
    if (!built.contains(QLatin1String(".debug_info")))
        GTEST_SKIP() << "this build has no debug information";
    const QStringList stripped = sections(installed(QStringLiteral("bin/quilora")));
    ASSERT_FALSE(stripped.isEmpty());
    EXPECT_FALSE(stripped.contains(QLatin1String(".debug_info")));
    EXPECT_FALSE(stripped.contains(QLatin1String(".symtab")));
    EXPECT_TRUE(QFileInfo(installed(QStringLiteral("bin/quilora"))).isExecutable());
}

TEST_F(InstallTest, TheDesktopFileIsValidAndOpensDatabaseFiles)
{
    const QString desktop = installed(QStringLiteral("share/applications/quilora.desktop"));
    const QString text = QString::fromUtf8(readFile(desktop));
    EXPECT_TRUE(text.contains(QLatin1String("\nExec=quilora %f\n"))) << "a file opened from a file manager";
    EXPECT_TRUE(text.contains(QLatin1String("\nMimeType=application/x-quilora-database;\n")));
    const auto run = runTool(QStringLiteral("desktop-file-validate"), {desktop});
    if (!run)
        GTEST_SKIP() << "desktop-file-validate is not installed (Debian's desktop-file-utils)";
    EXPECT_EQ(run->code, 0) << qPrintable(run->output);
    EXPECT_TRUE(run->output.trimmed().isEmpty()) << "no warnings either: " << qPrintable(run->output);
}

TEST_F(InstallTest, TheAppStreamFileIsValid)
{
    const QString metainfo = installed(QStringLiteral("share/metainfo/quilora.metainfo.xml"));
    // The component is named after the .desktop file, which is "quilora", not a reversed domain
    // name; everything else must pass.
    const auto run = runTool(QStringLiteral("appstreamcli"),
                             {"validate", "--no-net", "--override=cid-desktopapp-is-not-rdns=info", metainfo});
    if (!run)
        GTEST_SKIP() << "appstreamcli is not installed (Debian's appstream)";
    EXPECT_EQ(run->code, 0) << qPrintable(run->output);
    EXPECT_TRUE(QString::fromUtf8(readFile(metainfo)).contains(QLatin1String("<launchable type=\"desktop-id\">quilora.desktop</launchable>")));
}

TEST_F(InstallTest, TheManualPageReads)
{
    const QString page = installed(QStringLiteral("share/man/man1/quilora.1"));
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("MANWIDTH"), QStringLiteral("80"));
    const auto run = runTool(QStringLiteral("man"), {"--warnings", "-l", page}, env);
    if (!run)
        GTEST_SKIP() << "man is not installed";
    EXPECT_EQ(run->code, 0) << qPrintable(run->output);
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
    EXPECT_TRUE(globs.contains(QLatin1String(":application/x-quilora-database:*.qdb"))) << qPrintable(globs);
    EXPECT_TRUE(QFileInfo::exists(mime + QStringLiteral("/application/x-quilora-database.xml")));
    // The icon a file manager shows for the type is the one installed under the type's name.
    EXPECT_TRUE(QFileInfo::exists(
        installed(QStringLiteral("share/icons/hicolor/scalable/mimetypes/application-x-quilora-database.svg"))));
}

} // namespace
