#include "platform/FileLock.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>

namespace {

// One holder at a time, whichever path names the file; the lock goes with its holder.
TEST(FileLock, OneHolderWhateverThePath)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString file = dir.filePath(QStringLiteral("data/db.lock"));
    ASSERT_TRUE(QDir().mkpath(dir.filePath(QStringLiteral("data"))));
    const QString viaLink = dir.filePath(QStringLiteral("link/db.lock"));
    ASSERT_TRUE(QFile::link(dir.filePath(QStringLiteral("data")), dir.filePath(QStringLiteral("link"))));

    QString error;
    auto first = std::make_unique<FileLock>(file);
    ASSERT_TRUE(first->tryLock(&error)) << error.toStdString();
    EXPECT_TRUE(first->tryLock(&error)) << "taking a held lock again is no failure";

    FileLock second(viaLink);
    EXPECT_FALSE(second.tryLock(&error));
    EXPECT_FALSE(second.isLocked());
    EXPECT_FALSE(error.isEmpty());

    first.reset();
    EXPECT_TRUE(second.tryLock(&error)) << error.toStdString();
}

TEST(FileLock, ReportsAFileThatCannotBeMade)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    FileLock lock(dir.filePath(QStringLiteral("missing/folder/db.lock")));
    QString error;
    EXPECT_FALSE(lock.tryLock(&error));
    EXPECT_FALSE(error.isEmpty());
}

} // namespace
