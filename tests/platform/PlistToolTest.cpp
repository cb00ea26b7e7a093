#include "PlistTestSupport.h"

#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace plisttest;

namespace {

struct ToolRun
{
    int exitCode = -1;
    QByteArray out;
    QByteArray err;
};

class PlistTool : public ::testing::Test
{
protected:
    void SetUp() override
    {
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
        if (!bytes.isNull() && f.open(QIODevice::WriteOnly))
            f.write(bytes);
        return path;
    }

    static QByteArray contents(const QString &path)
    {
        QFile f(path);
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
    EXPECT_EQ(binary.out.size(), 33);
}

TEST_F(PlistTool, UnreadableInputFailsWithOneLine)
{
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
    EXPECT_NE(run({QStringLiteral("convert"), file("x", plist::writeBinary(kValue))}).exitCode, 0);
    EXPECT_NE(run({}).exitCode, 0);
}

} // namespace
