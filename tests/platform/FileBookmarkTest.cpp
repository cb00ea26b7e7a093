/*
 * Checks that a bookmark made from a file's path leads back to that path while the file exists,
 * and that failure at either step is an empty optional. The bytes are a property list, so damaged
 * ones can be built by hand.
 */
#include "platform/FileBookmark.h"
#include "platform/Plist.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

TEST(FileBookmarkTest, AnExistingFileIsFoundAgainUntilItIsGone)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Backup 1.qdb"));
    QFile file(path);
    // The file may be empty but must exist, since create gives no bookmark for a missing one.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();

    const auto bookmark = filebookmark::create(path);
    ASSERT_TRUE(bookmark.has_value());
    EXPECT_EQ(filebookmark::resolve(*bookmark), path);

    ASSERT_TRUE(QFile::remove(path));
    // The bookmark's bytes are unchanged; resolve looks at the disk again each time.
    EXPECT_FALSE(filebookmark::resolve(*bookmark).has_value());
}

TEST(FileBookmarkTest, NoBookmarkForWhatIsNoFile)
{
    QTemporaryDir dir;
    EXPECT_FALSE(filebookmark::create(dir.filePath(QStringLiteral("missing.qdb"))).has_value());
    EXPECT_FALSE(filebookmark::create(QString()).has_value());
    EXPECT_FALSE(filebookmark::create(QStringLiteral("relative.qdb")).has_value());
}

TEST(FileBookmarkTest, DamagedBookmarksResolveToNothing)
{
    QTemporaryDir dir;
    // The list holds a folder that exists, so only its shape is wrong. The two maps have the right
    // key but a number or a relative path as its value.
    const QByteArray cases[] = {
        QByteArray(),
        QByteArray("not a property list"),
        plist::writeBinary(QVariantList{dir.path()}),
        plist::writeBinary(QVariantMap{{QStringLiteral("path"), 42}}),
        plist::writeBinary(QVariantMap{{QStringLiteral("path"), QStringLiteral("relative/path")}}),
    };
    for (const QByteArray &data : cases)
        EXPECT_FALSE(filebookmark::resolve(data).has_value()) << data.toHex().constData();
}

} // namespace
