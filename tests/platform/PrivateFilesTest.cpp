#include "platform/KeptAside.h"
#include "platform/PrivateFiles.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The mode bits of a file or folder, not following a symbolic link.
unsigned modeOf(const QString &path)
{
    struct stat status {};
    return ::lstat(QFile::encodeName(path).constData(), &status) == 0 ? unsigned(status.st_mode & 07777) : 0xFFFFu;
}

// Files and folders made while a permissive umask is in force.
class PermissiveUmask
{
public:
    PermissiveUmask() : m_saved(::umask(0)) {}
    ~PermissiveUmask() { ::umask(m_saved); }

private:
    mode_t m_saved;
};

// Whatever the umask, a folder the program makes is 0700 and a file it writes 0600; what exists
// already is tightened, never loosened.
TEST(PrivateFiles, FoldersAndFilesAreTheUsersAlone)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    PermissiveUmask umask;

    const QString made = dir.filePath(QStringLiteral("a/b/Quilora"));
    ASSERT_TRUE(privatefiles::makeFolder(made));
    EXPECT_EQ(modeOf(made), 0700u);

    const QString open = dir.filePath(QStringLiteral("open"));
    ASSERT_TRUE(QDir().mkdir(open));
    ::chmod(QFile::encodeName(open).constData(), 0777);
    ASSERT_TRUE(privatefiles::makeFolder(open));
    EXPECT_EQ(modeOf(open), 0700u);

    const QString file = QDir(open).filePath(QStringLiteral("old.qdb"));
    ASSERT_TRUE(QFile(file).open(QIODevice::WriteOnly));
    ::chmod(QFile::encodeName(file).constData(), 0644);
    const QString ownerOnly = QDir(open).filePath(QStringLiteral("readonly.qdb"));
    ASSERT_TRUE(QFile(ownerOnly).open(QIODevice::WriteOnly));
    ::chmod(QFile::encodeName(ownerOnly).constData(), 0400);
    ::chmod(QFile::encodeName(open).constData(), 0755);
    privatefiles::tightenFolderAndFiles(open);
    EXPECT_EQ(modeOf(open), 0700u);
    EXPECT_EQ(modeOf(file), 0600u);
    EXPECT_EQ(modeOf(ownerOnly), 0400u) << "the owner's own bits stay as they were";

    QSaveFile save(QDir(open).filePath(QStringLiteral("new.qdb")));
    ASSERT_TRUE(save.open(QIODevice::WriteOnly));
    ASSERT_TRUE(privatefiles::restrict(save));
    save.write("bytes");
    ASSERT_TRUE(save.commit());
    EXPECT_EQ(modeOf(save.fileName()), 0600u);

    QString error;
    EXPECT_FALSE(privatefiles::makeFolder(file, &error)) << "a file is no folder";
    EXPECT_FALSE(error.isEmpty());
}

// A folder in a shared place must be a real folder of this user's, never a link or a file that
// someone put there first.
TEST(PrivateFiles, OwnFolderRefusesWhatIsNotAFolderOfTheUsers)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString target = dir.filePath(QStringLiteral("elsewhere"));
    ASSERT_TRUE(QDir().mkdir(target));
    const struct {
        const char *name;
        QString path;
        bool made;
    } cases[] = {
        {"new folder", dir.filePath(QStringLiteral("new")), true},
        {"link to a folder", dir.filePath(QStringLiteral("link")), false},
        {"file", dir.filePath(QStringLiteral("file")), false},
        {"missing parent", dir.filePath(QStringLiteral("missing/child")), false},
    };
    ASSERT_TRUE(QFile::link(target, cases[1].path));
    ASSERT_TRUE(QFile(cases[2].path).open(QIODevice::WriteOnly));
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        QString error;
        EXPECT_EQ(privatefiles::makeOwnFolder(c.path, &error), c.made) << error.toStdString();
        EXPECT_EQ(error.isEmpty(), c.made);
        if (c.made) {
            EXPECT_EQ(modeOf(c.path), 0700u);
        }
    }
    EXPECT_EQ(modeOf(target) & 0700, 0700u) << "the link's target is not touched";
}

// A file kept aside gets a name of its own beside it, never one already taken.
TEST(KeptAside, NamesBesideTheFileNeverTaken)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString settings = dir.filePath(QStringLiteral("Quilora.plist"));
    const QDateTime when(QDate(2026, 1, 15), QTime(12, 30, 5));
    const QString first = keptaside::pathFor(settings, when);
    EXPECT_EQ(first, dir.filePath(QStringLiteral("Quilora.unreadable-20260115-123005.plist")));
    ASSERT_TRUE(QFile(first).open(QIODevice::WriteOnly));
    EXPECT_EQ(keptaside::pathFor(settings, when), dir.filePath(QStringLiteral("Quilora.unreadable-20260115-123005-2.plist")));

    ASSERT_TRUE(QFile(settings).open(QIODevice::WriteOnly));
    QString error;
    EXPECT_FALSE(keptaside::move(settings, first, &error)) << "never over an existing file";
    EXPECT_FALSE(error.isEmpty());
    EXPECT_TRUE(keptaside::move(settings, keptaside::pathFor(settings, when), &error));
    EXPECT_FALSE(QFile::exists(settings));
    EXPECT_TRUE(keptaside::move(settings, first, &error)) << "nothing left to keep";
}

} // namespace
