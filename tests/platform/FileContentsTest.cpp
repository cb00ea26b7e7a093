#include "platform/FileContents.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

TEST(FileContents, ReadsWholeFilesOfAnySize)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QByteArray large(9 << 20, '\0');
    for (qsizetype i = 0; i < large.size(); ++i)
        large[i] = char(i * 7 + i / 4096);
    const QByteArray contents[] = {QByteArray(), QByteArray("one line\n"), large};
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

} // namespace
