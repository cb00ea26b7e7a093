/*
 * Exercises FileLock on real files, with a fresh temporary folder for each test so that no lock or
 * leftover file carries over. Contention is created inside one process: two FileLock objects name
 * the same file, the first takes it and the second has to be refused. Other cases put something
 * unusable at the lock's path and check both the failure() kind and the text handed back through
 * the error pointer.
 */
#include "platform/FileLock.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>
#include <sys/stat.h>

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

    // Another object in the same process has to be refused too, here through a linked folder, so
    // comparing path strings would not be enough to notice the clash.
    FileLock second(viaLink);
    EXPECT_FALSE(second.tryLock(&error));
    EXPECT_FALSE(second.isLocked());
    EXPECT_FALSE(error.isEmpty());

    // Destroying the holder is the release under test. The object refused above then retries, so a
    // failed tryLock must leave it usable.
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

namespace {

// The lock file must be a plain file: a link in its place is never followed (a dangling one would
// have its target created, one to another file would lock that file), and the reason names what
// was found instead of "in use".
TEST(FileLock, RefusesWhatIsNotAPlainFileAndSaysWhat)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString victim = dir.filePath(QStringLiteral("victim"));
    {
        // The inner scope closes the file, which flushes its bytes before a lock is tried; they
        // are read back below to show that nothing truncated or rewrote them.
        QFile file(victim);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("someone else's");
    }
    const QString dangling = dir.filePath(QStringLiteral("dangling.lock"));
    const QString danglingTarget = dir.filePath(QStringLiteral("created-by-following"));
    ASSERT_TRUE(QFile::link(danglingTarget, dangling));
    const QString toFile = dir.filePath(QStringLiteral("to-file.lock"));
    ASSERT_TRUE(QFile::link(victim, toFile));
    const QString folder = dir.filePath(QStringLiteral("folder.lock"));
    ASSERT_TRUE(QDir().mkdir(folder));
    // Opening one end of a FIFO can block until the other end is opened, and nobody opens it here,
    // so this case also needs tryLock to return at all.
    const QString fifo = dir.filePath(QStringLiteral("fifo.lock"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);

    const struct {
        const char *name;
        QString path;
        const char *reason;
    } cases[] = {
        {"dangling link", dangling, "symbolic link"},
        {"link to another file", toFile, "symbolic link"},
        {"folder", folder, "is a folder"},
        {"FIFO", fifo, "not a regular file"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        FileLock lock(c.path);
        QString error;
        EXPECT_FALSE(lock.tryLock(&error));
        EXPECT_EQ(lock.failure(), FileLock::Failure::CannotOpen);
        EXPECT_TRUE(error.contains(QLatin1String(c.reason))) << error.toStdString();
        EXPECT_FALSE(error.contains(QLatin1String("another process"))) << error.toStdString();
    }
    EXPECT_FALSE(QFileInfo::exists(danglingTarget)) << "a dangling link's target is never created";
    QFile file(victim);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), QByteArray("someone else's"));
    FileLock victimLock(victim);
    QString error;
    EXPECT_TRUE(victimLock.tryLock(&error)) << "the link's target was never locked";
}

// A lock another process holds is told apart from a file that cannot be used.
TEST(FileLock, HeldElsewhereIsToldApart)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("db.lock"));
    FileLock first(path);
    QString error;
    ASSERT_TRUE(first.tryLock(&error));
    EXPECT_EQ(first.failure(), FileLock::Failure::None);
    FileLock second(path);
    EXPECT_FALSE(second.tryLock(&error));
    EXPECT_EQ(second.failure(), FileLock::Failure::HeldElsewhere);
    // The mode is checked exactly: a file created with 0666 under the common umask 022 would end
    // up as 0644 and fail here.
    struct stat status {};
    ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &status), 0);
    EXPECT_EQ(status.st_mode & 0777, 0600u);
}

} // namespace
