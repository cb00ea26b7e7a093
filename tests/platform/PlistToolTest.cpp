/*
 * Runs the built plisttool as a child process and compares its exit code, output and files with
 * what the plist library gives in this process for the same value. The fixture supplies a
 * temporary directory per test, file() to place inputs and name outputs in it, and run() to start
 * the tool and collect the result. The tests cover conversion in both directions, digests, inputs
 * with an unusual layout, and failures, where an existing output must keep its bytes.
 */
#include "PlistBinaryBuilder.h"
#include "PlistTestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace plisttest;

namespace {

struct ToolRun
{
    // Stays -1 when the tool did not start, crashed or ran past the time limit, so such a run does
    // not pass for success.
    int exitCode = -1;
    QByteArray out;
    QByteArray err;
};

class PlistTool : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Skips instead of failing when the tool was not part of the build; the body of the test
        // then does not run.
        if (!QFileInfo::exists(m_tool))
            GTEST_SKIP() << "plisttool is not built in " QUILORA_BIN_DIR;
        ASSERT_TRUE(m_dir.isValid());
    }

    ToolRun run(const QStringList &args) const
    {
        QProcess process;
        process.start(m_tool, args);
        ToolRun result;
        if (process.waitForFinished(30000) && process.exitStatus() == QProcess::NormalExit)
            result.exitCode = process.exitCode();
        result.out = process.readAllStandardOutput();
        result.err = process.readAllStandardError();
        return result;
    }

    QString file(const char *name, const QByteArray &bytes = {}) const
    {
        const QString path = m_dir.filePath(QString::fromLatin1(name));
        QFile f(path);
        // Null bytes, the default, create nothing: the caller gets a path for an output, or for an
        // input that is meant to be missing.
        if (!bytes.isNull() && f.open(QIODevice::WriteOnly))
            f.write(bytes);
        return path;
    }

    static QByteArray contents(const QString &path)
    {
        QFile f(path);
        // A file that cannot be opened reads as empty, so a missing output shows up as a mismatch
        // with the expected bytes.
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    const QString m_tool = QStringLiteral(QUILORA_BIN_DIR "/plisttool");
    QTemporaryDir m_dir;
};

const QVariantMap kValue{{QStringLiteral("title"), QStringLiteral("Groceries")},
                         {QStringLiteral("due"), plist::distantFuture()},
                         {QStringLiteral("count"), qint64(3)}};

TEST_F(PlistTool, ConvertsBothWays)
{
    const QString binary = file("in.plist", plist::writeBinary(kValue));
    const QString xml = file("out.xml");
    const QString back = file("back.plist");
    EXPECT_EQ(run({QStringLiteral("convert"), binary, xml, QStringLiteral("--to"), QStringLiteral("xml")}).exitCode, 0);
    EXPECT_EQ(contents(xml), plist::writeXml(kValue));
    EXPECT_EQ(run({QStringLiteral("convert"), xml, back, QStringLiteral("--to"), QStringLiteral("binary")}).exitCode, 0);
    EXPECT_EQ(contents(back), plist::writeBinary(kValue));
}

TEST_F(PlistTool, DigestIsTheMd5OfTheBinaryForm)
{
    const QByteArray expected =
        QCryptographicHash::hash(plist::writeBinary(kValue), QCryptographicHash::Md5).toHex() + "\n";
    // The same value gives the same digest whichever form the file has.
    EXPECT_EQ(run({QStringLiteral("digest"), file("a.xml", plist::writeXml(kValue))}).out, expected);
    const ToolRun binary = run({QStringLiteral("digest"), file("a.plist", plist::writeBinary(kValue))});
    EXPECT_EQ(binary.exitCode, 0);
    EXPECT_EQ(binary.out, expected);
    // 32 hex digits and the newline.
    EXPECT_EQ(binary.out.size(), 33);
}

TEST_F(PlistTool, UnreadableInputFailsWithOneLine)
{
    // The first has a binary header with garbage after it, the second is not created.
    const QStringList damaged = {file("damaged", "bplist00 not really"), file("missing")};
    for (const QString &in : damaged) {
        SCOPED_TRACE(in.toStdString());
        for (const QStringList &args : {QStringList{QStringLiteral("digest"), in},
                                        QStringList{QStringLiteral("convert"), in, file("out"),
                                                    QStringLiteral("--to"), QStringLiteral("xml")}}) {
            const ToolRun r = run(args);
            EXPECT_NE(r.exitCode, 0);
            EXPECT_TRUE(r.out.isEmpty());
            EXPECT_EQ(r.err.count('\n'), 1) << r.err.toStdString();
        }
    }
    // Too few arguments: convert without an output, then no command at all.
    EXPECT_NE(run({QStringLiteral("convert"), file("x", plist::writeBinary(kValue))}).exitCode, 0);
    EXPECT_NE(run({}).exitCode, 0);
}

// Keys out of order, a repeated key, a value stored twice and a container in two places: the
// converted file is what the value read and written gives.
QByteArray unusualBinary()
{
    // Entries refer to each other by index from 0. Entry 0 is the array, holding entry 1 twice;
    // entry 1 is a dictionary with the keys z, a, z (2, 3, 2) and the values 1, x, x (4, 5, 6),
    // where 5 and 6 are equal strings stored separately. The literal for a is split because \x51a
    // would be read as one longer hex escape.
    return plisttest::Bplist{{plisttest::array({1, 1}), plisttest::dict({2, 3, 2}, {4, 5, 6}), "\x51z", "\x51" "a",
                              "\x10\x01", "\x51x", "\x51x"}}.bytes();
}

TEST_F(PlistTool, ConvertsAndDigestsAsTheValueReadAndWritten)
{
    const QByteArray input = unusualBinary();
    const std::optional<QVariant> value = plist::read(input);
    ASSERT_TRUE(value);
    // Makes sure the input is not already in the form the writer produces; otherwise a tool that
    // copied the file through would pass too.
    ASSERT_NE(plist::writeBinary(*value), input);
    const QString in = file("unusual.plist", input);
    for (const char *form : {"binary", "xml"}) {
        SCOPED_TRACE(form);
        const QString out = file("converted");
        EXPECT_EQ(run({QStringLiteral("convert"), in, out, QStringLiteral("--to"), QString::fromLatin1(form)}).exitCode, 0);
        // qstrcmp gives 0 for equal strings, so "xml" picks Format::Xml and "binary" picks
        // Format::Binary.
        EXPECT_EQ(contents(out), plist::write(*value, qstrcmp(form, "xml") ? plist::Format::Binary : plist::Format::Xml));
    }
    EXPECT_EQ(run({QStringLiteral("digest"), in}).out,
              QCryptographicHash::hash(plist::writeBinary(*value), QCryptographicHash::Md5).toHex() + "\n");
}

TEST_F(PlistTool, FailedConversionLeavesTheOutputFileAlone)
{
    const QByteArray whole = plist::writeBinary(kValue);
    // Three kinds of damage: a binary file one byte short, an array that contains itself because
    // its second reference is changed from 1 to 0, its own index, and XML without its last twelve
    // bytes.
    const QStringList damaged = {file("cut.plist", whole.chopped(1)),
                                 file("looping.plist", unusualBinary().replace(QByteArray("\xA2\x01\x01", 3),
                                                                              QByteArray("\xA2\x01\x00", 3))),
                                 file("cut.xml", plist::writeXml(kValue).chopped(12))};
    const QString out = file("precious", "keep me");
    for (const QString &in : damaged) {
        for (const char *form : {"binary", "xml"}) {
            SCOPED_TRACE((in + QLatin1Char(' ') + QLatin1String(form)).toStdString());
            const ToolRun r = run({QStringLiteral("convert"), in, out, QStringLiteral("--to"), QString::fromLatin1(form)});
            EXPECT_NE(r.exitCode, 0);
            EXPECT_EQ(r.err.count('\n'), 1) << r.err.toStdString();
            EXPECT_EQ(contents(out), "keep me");
        }
    }
    // No temporary file left behind either.
    EXPECT_EQ(QDir(m_dir.path()).entryList(QDir::Files).size(), damaged.size() + 1);

    // An output that cannot be written fails with its reason.
    const ToolRun r = run({QStringLiteral("convert"), file("good.plist", whole), m_dir.filePath(QStringLiteral("no/such/dir/out")),
                           QStringLiteral("--to"), QStringLiteral("binary")});
    EXPECT_NE(r.exitCode, 0);
    EXPECT_EQ(r.err.count('\n'), 1) << r.err.toStdString();
}

} // namespace
