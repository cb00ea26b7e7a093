// Python's plistlib as the peer: it reads what we write, we read what it writes, and for values
// both sides can hold, plistlib writes the same bytes that we do.

#include "PlistTestSupport.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <limits>

using namespace plisttest;

namespace {

// The macro and the file name are joined as adjacent literals at compile time, so the build has to
// define QUILORA_TEST_DATA_DIR as a quoted string.
const QString kScript = QStringLiteral(QUILORA_TEST_DATA_DIR "/plist_interop.py");

// Runs the peer script; fails the test (and returns nothing) when it does not succeed.
std::optional<QByteArray> runPeer(const QStringList &args)
{
    // A process still running after the timeout is killed when this object goes out of scope.
    QProcess python;
    python.start(QStringLiteral("python3"), QStringList{kScript} + args);
    // A python3 that cannot be started also ends up here, because waiting on it returns false. The
    // exit status is checked before the exit code, which means something only after a normal exit.
    if (!python.waitForFinished(60000) || python.exitStatus() != QProcess::NormalExit
        || python.exitCode() != 0) {
        // ADD_FAILURE records the failure without returning, which a function with a result needs;
        // the ASSERT macros work only in void functions.
        ADD_FAILURE() << "python3 " << args.join(u' ').toStdString() << " failed: "
                      << python.errorString().toStdString() << "\n"
                      << python.readAllStandardError().toStdString();
        return std::nullopt;
    }
    // Empty output is still a success, so callers test the optional and not the bytes.
    return python.readAllStandardOutput();
}

// Turns the script's JSON into compact text, so that spacing and key order cannot cause a
// difference. On failure it returns a plain sentence that will not match a description.
std::string peerDescription(const QString &path)
{
    const std::optional<QByteArray> out = runPeer({QStringLiteral("describe"), path});
    if (!out)
        return "python failed";
    // The brackets let a bare scalar through, since QJsonDocument expects an array or object at
    // the top: 5 becomes [5].
    const QJsonDocument doc = QJsonDocument::fromJson("[" + *out + "]");
    return doc.toJson(QJsonDocument::Compact).toStdString();
}

// A short write counts as failure. The file is closed on return, so the peer process finds the
// full contents.
bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// A file that cannot be opened gives empty bytes, which then show up as a failed read or a byte
// mismatch in the calling test.
QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QString formatName(plist::Format format)
{
    return format == plist::Format::Binary ? QStringLiteral("binary") : QStringLiteral("xml");
}

// Everything both forms carry unchanged; the binary form adds what only it can hold.
QVariant sample(plist::Format format)
{
    QVariantList integers;
    // The values sit at the edges of the 1, 2, 4 and 8 byte widths, with 255 and 256 on either
    // side of the first.
    for (qint64 i : {qint64(0), qint64(255), qint64(256), qint64(65536), qint64(1) << 32, qint64(-1),
                     std::numeric_limits<qint64>::min(), std::numeric_limits<qint64>::max()})
        integers.append(i);
    // Above the signed range, so it has to be added outside the qint64 loop.
    integers.append(std::numeric_limits<quint64>::max());
    QVariantMap todo{
        {QStringLiteral("guid"), QStringLiteral("0F1E2D3C-4B5A-6978-8796-A5B4C3D2E1F0")},
        {QStringLiteral("text"), QByteArray("{\\rtf1\\ansi caf\\'e9}")},
        {QStringLiteral("completed"), false},
        {QStringLiteral("priority"), qint64(10)},
        {QStringLiteral("dueDate"), plist::distantFuture()},
        {QStringLiteral("creationDate"), utc(2024, 5, 17, 13, 45, 30)},
        {QStringLiteral("rememberedNeighbours"), QVariantList()},
        {QStringLiteral("opacity"), 0.699999988079071},
    };
    QVariantMap value{
        {QStringLiteral("integers"), integers},
        {QStringLiteral("reals"), QVariantList{0.1, -2.5e-300, 1e300, std::numeric_limits<double>::infinity()}},
        {QStringLiteral("strings"), QVariantList{QString(), QStringLiteral("ascii"),
                                                 QString::fromUtf8("caf\xC3\xA9 \xE2\x9C\x93 \xF0\x9F\x98\x80"),
                                                 QStringLiteral("a<b>&c\"d'e"), QString(20, QLatin1Char('s'))}},
        {QStringLiteral("data"), QByteArray("\x00\x01\xFE\xFF", 4)},
        {QStringLiteral("empty"), QVariantList{QVariantMap(), QVariantList(), QByteArray()}},
        {QStringLiteral("dates"), QVariantList{plist::distantPast(), utc(1970, 1, 1), plist::distantFuture()}},
        {QStringLiteral("todos"), QVariantList{todo, todo}},
        {QString::fromUtf8("k\xC3\xBCy"), true},
        {QStringLiteral("nested"), nestedArrays(30, QVariantMap{{QStringLiteral("deep"), qint64(1)}})},
    };
    // XML dates carry whole seconds, a float would come back as a double, and XML has no null, so
    // these would not survive there.
    if (format == plist::Format::Binary) {
        value.insert(QStringLiteral("milliseconds"), utc(2024, 5, 17, 13, 45, 30, 123));
        value.insert(QStringLiteral("float"), 0.7f);
        value.insert(QStringLiteral("null"), plist::null());
    }
    return value;
}

// Runs each test once per format, with a temporary directory of its own that is removed along with
// the fixture.
class PlistInterop : public ::testing::TestWithParam<plist::Format>
{
protected:
    void SetUp() override { ASSERT_TRUE(m_dir.isValid()); }
    QString path(const char *name) const { return m_dir.filePath(QString::fromLatin1(name)); }

    QTemporaryDir m_dir;
};

TEST_P(PlistInterop, PlistlibReadsWhatWeWrite)
{
    const QVariant value = sample(GetParam());
    ASSERT_TRUE(writeFile(path("ours"), plist::write(value, GetParam())));
    EXPECT_EQ(peerDescription(path("ours")), show(value, Mode::Loose));
}

TEST_P(PlistInterop, WeReadWhatPlistlibWrites)
{
    ASSERT_TRUE(runPeer({QStringLiteral("write"), path("theirs"), formatName(GetParam())}));
    QString error;
    const std::optional<QVariant> value = plist::read(readFile(path("theirs")), &error);
    ASSERT_TRUE(value) << error.toStdString();
    // The peer describes the very file it wrote, so two readers are compared on the same bytes and
    // no expected value is repeated here.
    EXPECT_EQ(showResult(value, Mode::Loose), peerDescription(path("theirs")));
}

TEST(PlistInteropBytes, PlistlibWritesTheSameBinaryBytes)
{
    // plistlib has no 4-byte reals and no null, and shares containers only by identity; with
    // those left out, the object order, uniquing and integer, count and size choices must match.
    QVariantMap value = sample(plist::Format::Xml).toMap();
    // The XML sample already lacks the float and the null; milliseconds go back in because a
    // binary date is a double and holds them.
    value.insert(QStringLiteral("milliseconds"), utc(2024, 5, 17, 13, 45, 30, 123));
    QVariantList many;
    for (int i = 0; i < 300; ++i)
        many.append(QStringLiteral("item %1").arg(i));
    // 300 distinct strings push the object count past 255, so references need two bytes.
    value.insert(QStringLiteral("many"), many);
    QTemporaryDir dir;
    const QString ours = dir.filePath(QStringLiteral("ours"));
    const QString theirs = dir.filePath(QStringLiteral("theirs"));
    const QByteArray bytes = plist::writeBinary(value);
    ASSERT_TRUE(writeFile(ours, bytes));
    ASSERT_TRUE(runPeer({QStringLiteral("rewrite"), ours, theirs, QStringLiteral("binary")}));
    // Compared as hex so that a mismatch prints legibly.
    EXPECT_EQ(readFile(theirs).toHex().toStdString(), bytes.toHex().toStdString());
}

INSTANTIATE_TEST_SUITE_P(BothForms, PlistInterop,
                         ::testing::Values(plist::Format::Binary, plist::Format::Xml),
                         [](const auto &info) {
                             // The returned word becomes the end of the test name, where
                             // GoogleTest accepts only letters, digits and underscores.
                             return info.param == plist::Format::Binary ? "Binary" : "Xml";
                         });

} // namespace
