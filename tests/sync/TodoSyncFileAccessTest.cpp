// A sync pass keeps the stamp of the container version it read or wrote; a later look at the
// folder runs a pass only when the stamp there differs. The stamps given must therefore be those
// of the very versions read and written, whatever another writer does right after.

#include "sync/TodoSyncFileAccess.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <unistd.h>

namespace FA = TodoSyncFileAccess;

namespace {

TEST(TodoSyncFileAccess, StampsAreThoseOfTheVersionsReadAndWritten)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("container.qdb"));

    std::optional<FA::Stamp> written;
    ASSERT_TRUE(FA::writeFileAtomically(path, "first version", nullptr, &written));
    ASSERT_TRUE(written);
    EXPECT_EQ(FA::stampOf(path), written);

    QByteArray bytes;
    std::optional<FA::Stamp> seen;
    ASSERT_EQ(FA::readFile(path, bytes, &seen), FA::ReadResult::Read);
    EXPECT_EQ(bytes, "first version");
    EXPECT_EQ(seen, written);

    // Another writer replaces the file after that: its stamp is not the one kept.
    ASSERT_TRUE(FA::writeFileAtomically(path, "another writer's version"));
    EXPECT_NE(FA::stampOf(path), written);
    EXPECT_NE(FA::stampOf(path), seen);
}

TEST(TodoSyncFileAccess, MissingAndFailedFilesGiveNoStamp)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QByteArray bytes;
    std::optional<FA::Stamp> seen;
    EXPECT_EQ(FA::readFile(dir.filePath(QStringLiteral("none.qdb")), bytes, &seen), FA::ReadResult::Missing);
    EXPECT_FALSE(seen);

    std::optional<FA::Stamp> written;
    QString error;
    EXPECT_FALSE(FA::writeFileAtomically(dir.filePath(QStringLiteral("no/folder/x.qdb")), "x", &error, &written));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_FALSE(written);
}

// Another user of a shared folder put a link to the user's private file where the user's own
// file goes: the write is refused and neither the link nor the file it leads to changes.
TEST(TodoSyncFileAccess, LinkAtTheFilesPlaceIsNeitherFollowedNorReplaced)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString victim = dir.filePath(QStringLiteral("private-notes.txt"));
    {
        QFile file(victim);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("private notes");
    }
    const QString own = dir.filePath(QStringLiteral("QuiloraDatabase.here.qdb"));
    ASSERT_TRUE(QFile::link(victim, own));
    QString error;
    EXPECT_FALSE(FA::writeFileAtomically(own, "database", &error));
    EXPECT_TRUE(error.contains(QStringLiteral("symbolic link"))) << qPrintable(error);
    EXPECT_TRUE(QFileInfo(own).isSymLink());
    QFile file(victim);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), "private notes");
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden | QDir::System).size(), 2) << "no file left over";
}

// In the program's own data folder a link is the user's: the record is written to where it leads
// and the link stays a link.
TEST(TodoSyncFileAccess, OwnFileThroughTheUsersLinkIsWrittenWhereItLeads)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("elsewhere")));
    const QString target = dir.filePath(QStringLiteral("elsewhere/record"));
    const QString own = dir.filePath(QStringLiteral("record"));
    ASSERT_TRUE(QFile::link(target, own));
    QString error;
    ASSERT_TRUE(FA::writeOwnFileAtomically(own, "first", &error)) << qPrintable(error);
    ASSERT_TRUE(FA::writeOwnFileAtomically(own, "second", &error)) << qPrintable(error);
    EXPECT_TRUE(QFileInfo(own).isSymLink());
    QFile file(target);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), "second");
    // A folder at the end of the link is never written over.
    ASSERT_TRUE(QFile::remove(own));
    ASSERT_TRUE(QFile::link(dir.filePath(QStringLiteral("elsewhere")), own));
    EXPECT_FALSE(FA::writeOwnFileAtomically(own, "third", &error));
    EXPECT_FALSE(error.isEmpty());
}

} // namespace
