#include "platform/FileContents.h"

#include <QFile>
#include <QTemporaryDir>
#include <functional>
#include <optional>
#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

TEST(FileContents, ReadsWholeFilesOfAnySize)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const auto made = [](qsizetype size) {
        QByteArray bytes(size, '\0');
        for (qsizetype i = 0; i < size; ++i)
            bytes[i] = char(i * 7 + i / 4096);
        return bytes;
    };
    // The largest is read in parts side by side, which meet at odd places in the file.
    const QByteArray contents[] = {QByteArray(), QByteArray("one line\n"), made(9 << 20), made((40 << 20) + 12345)};
    for (const QByteArray &content : contents) {
        SCOPED_TRACE(content.size());
        const QString path = dir.filePath(QStringLiteral("file-%1").arg(content.size()));
        {
            QFile file(path);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            ASSERT_EQ(file.write(content), content.size());
        }
        QString error;
        const auto read = readFileContents(path, &error);
        ASSERT_TRUE(read) << error.toStdString();
        EXPECT_EQ(read->size(), content.size());
        EXPECT_TRUE(*read == content);
    }
}

TEST(FileContents, ReportsWhatCannotBeRead)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    for (const QString &path : {dir.filePath(QStringLiteral("missing")), dir.path()}) {
        SCOPED_TRACE(path.toStdString());
        QString error;
        EXPECT_FALSE(readFileContents(path, &error));
        EXPECT_FALSE(error.isEmpty());
    }
}

// Devices and FIFOs are refused before a byte is read: /dev/zero would never end, and a FIFO
// without a writer would block the caller for ever.
TEST(FileContents, RefusesWhatIsNotARegularFile)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString fifo = dir.filePath(QStringLiteral("fifo"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    for (const QString &path : {QStringLiteral("/dev/zero"), QStringLiteral("/dev/null"), fifo}) {
        SCOPED_TRACE(path.toStdString());
        QString error;
        EXPECT_FALSE(readFileContents(path, &error));
        EXPECT_TRUE(error.contains(QStringLiteral("regular"))) << error.toStdString();
    }
}

TEST(FileContents, RefusesFilesOverTheLimit)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("big"));
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_EQ(file.write(QByteArray(4096, 'x')), 4096);
    }
    QString error;
    EXPECT_TRUE(readFileContents(path, &error, 4096));
    EXPECT_FALSE(readFileContents(path, &error, 4095));
    EXPECT_TRUE(error.contains(QStringLiteral("larger"))) << error.toStdString();

    // A symbolic link to a regular file is that file.
    const QString link = dir.filePath(QStringLiteral("link"));
    ASSERT_TRUE(QFile::link(path, link));
    const auto linked = readFileContents(link, &error);
    ASSERT_TRUE(linked) << error.toStdString();
    EXPECT_EQ(linked->size(), 4096);
}

// What was read ahead is what a read at the time of asking gives: the file as it is then.
TEST(FileContents, ReadAheadGivesTheFileAsItIsWhenAsked)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("database"));
    const QString other = dir.filePath(QStringLiteral("other"));
    const auto write = [](const QString &where, const QByteArray &content) {
        QFile file(where);
        return file.open(QIODevice::WriteOnly) && file.write(content) == content.size();
    };
    struct Case
    {
        const char *name;
        std::function<void()> meanwhile; // after the read ahead started
        std::optional<QByteArray> expected;
        qint64 limit = kFileContentsLimit;
    };
    const QByteArray original(20 << 20, 'o'); // large enough to be read in parts
    const Case cases[] = {
        {"unchanged", [] {}, original},
        {"rewritten", [&] { ASSERT_TRUE(write(path, "rewritten")); }, QByteArray("rewritten")},
        {"replaced by another file", [&] {
             ASSERT_TRUE(write(other, "another file"));
             ASSERT_TRUE(QFile::remove(path));
             ASSERT_TRUE(QFile::rename(other, path));
         }, QByteArray("another file")},
        {"removed", [&] { ASSERT_TRUE(QFile::remove(path)); }, std::nullopt},
        {"asked with another limit", [] {}, std::nullopt, 1 << 20},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(write(path, original));
        readFileContentsAhead(path);
        c.meanwhile();
        QString error;
        const auto read = readFileContents(path, &error, c.limit);
        ASSERT_EQ(bool(read), bool(c.expected)) << error.toStdString();
        if (read)
            EXPECT_TRUE(*read == *c.expected);
        else
            EXPECT_FALSE(error.isEmpty());
        dropFileContentsReadAhead();
    }

    // Another path is read as it is; what was read ahead waits for its own path.
    ASSERT_TRUE(write(path, original));
    ASSERT_TRUE(write(other, "other"));
    readFileContentsAhead(path);
    QString error;
    EXPECT_EQ(readFileContents(other, &error).value_or(QByteArray()), QByteArray("other"));
    const auto taken = readFileContents(path, &error);
    ASSERT_TRUE(taken) << error.toStdString();
    EXPECT_TRUE(*taken == original);

    // What is done with the bytes on the reading thread is done with the bytes handed on.
    QByteArray seen;
    readFileContentsAhead(path, kFileContentsLimit, [&seen](const QByteArray &bytes) { seen = bytes; });
    const auto handed = readFileContents(path, &error);
    ASSERT_TRUE(handed) << error.toStdString();
    EXPECT_EQ(seen.constData(), handed->constData());
}

} // namespace
