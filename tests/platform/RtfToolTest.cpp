/*
 * Runs the built rtftool as a separate process and checks its exit code, both output streams and
 * the files it leaves. Each test prepares input in its own temporary folder, calls run() with a
 * command and paths, and compares the ToolResult. The expected codes are 0 for success, 1 for
 * input that can't be read and 2 for an unknown command.
 */
#include "platform/Rtf.h"

#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

struct ToolResult
{
    // Stays -1 when the process crashed, which none of the tool's expected codes can be mistaken
    // for.
    int exitCode = -1;
    QByteArray out;
    QByteArray err;
};

class RtfTool : public testing::Test
{
protected:
    void SetUp() override
    {
        // Skipping in SetUp keeps the test body from running, so a build without the tool is not
        // reported as failing.
        if (!QFileInfo::exists(tool))
            GTEST_SKIP() << "rtftool is not built";
        ASSERT_TRUE(dir.isValid());
    }

    ToolResult run(const QStringList &arguments) const
    {
        QProcess process;
        process.start(tool, arguments);
        process.waitForFinished(30000);
        // An exit code has meaning only after a normal exit, so the status is asked first.
        return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
                process.readAllStandardOutput(), process.readAllStandardError()};
    }

    QString writeFile(const QString &name, const QByteArray &data) const
    {
        QFile file(dir.filePath(name));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(data);
        // Returns the full path. The file is closed when the QFile goes out of scope here, so the
        // data is written out before the tool opens it.
        return file.fileName();
    }

    const QString tool = QStringLiteral(QUILORA_BIN_DIR "/rtftool");
    const QString cocoa = QStringLiteral(QUILORA_TEST_DATA_DIR "/rtf/cocoa.rtf");
    QTemporaryDir dir;
};

TEST_F(RtfTool, PrintsTextAndRuns)
{
    const QString rtfPath = writeFile(QStringLiteral("in.rtf"),
        R"({\rtf1{\fonttbl{\f0 Arial;}}{\colortbl;\red255\green0\blue10;}\f0\fs25 a{\b\cf1 "b"}{\field{\*\fldinst{HYPERLINK "http://x/"}}{\fldrslt\strike\ul\i c}}\plain d\u233?})");
    const ToolResult text = run({QStringLiteral("text"), rtfPath});
    EXPECT_EQ(text.exitCode, 0);
    // Output is UTF-8 with no line end added.
    EXPECT_EQ(text.out, QByteArray("a\"b\"cd\xc3\xa9"));

    const ToolResult runs = run({QStringLiteral("runs"), rtfPath});
    EXPECT_EQ(runs.exitCode, 0);
    // start and length count UTF-16 units, not output bytes: the last run covers two characters
    // that take three bytes in UTF-8. Unset values show as an empty font, size 0 and null.
    EXPECT_EQ(runs.out,
              QByteArray(R"({"start":0,"length":1,"font":"Arial","size":12.5,"bold":false,"italic":false,"color":null,"strike":false,"underline":false,"link":null}
{"start":1,"length":3,"font":"Arial","size":12.5,"bold":true,"italic":false,"color":"0xFF000A","strike":false,"underline":false,"link":null}
{"start":4,"length":1,"font":"Arial","size":12.5,"bold":false,"italic":true,"color":null,"strike":true,"underline":true,"link":"http://x/"}
{"start":5,"length":2,"font":"","size":0,"bold":false,"italic":false,"color":null,"strike":false,"underline":false,"link":null}
)"));
}

TEST_F(RtfTool, RoundTripWritesWhatTheWriterWrites)
{
    const QString out = dir.filePath(QStringLiteral("out.rtf"));
    const ToolResult result = run({QStringLiteral("roundtrip"), cocoa, out});
    EXPECT_EQ(result.exitCode, 0) << result.err.toStdString();
    QFile in(cocoa);
    QFile written(out);
    ASSERT_TRUE(in.open(QIODevice::ReadOnly));
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    // The expected bytes come from the same library calls made in this process, so the test checks
    // the tool's file handling and not the RTF itself.
    EXPECT_EQ(written.readAll(), rtf::write(rtf::read(in.readAll()).value()));
}

TEST_F(RtfTool, FailsWithOneLineOnUnreadableInput)
{
    const QStringList cases[] = {
        {QStringLiteral("text"), writeFile(QStringLiteral("plain.txt"), "not rtf at all")},
        {QStringLiteral("runs"), dir.filePath(QStringLiteral("missing.rtf"))},
        {QStringLiteral("roundtrip"), writeFile(QStringLiteral("empty.rtf"), QByteArray()), dir.filePath(QStringLiteral("o.rtf"))},
    };
    for (const QStringList &arguments : cases) {
        const ToolResult result = run(arguments);
        EXPECT_EQ(result.exitCode, 1) << arguments.join(u' ').toStdString();
        EXPECT_TRUE(result.out.isEmpty());
        EXPECT_EQ(result.err.count('\n'), 1) << result.err.toStdString();
        EXPECT_TRUE(result.err.startsWith("rtftool: ")) << result.err.toStdString();
    }
    // A failed roundtrip must not leave an output file behind.
    EXPECT_FALSE(QFileInfo::exists(dir.filePath(QStringLiteral("o.rtf"))));
    EXPECT_EQ(run({QStringLiteral("frobnicate"), cocoa}).exitCode, 2);
}

} // namespace
