#include "platform/FileContents.h"

#include <QFile>
#include <QTemporaryDir>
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

} // namespace
