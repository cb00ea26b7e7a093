// Where a save lands: a link of the user's in the program's folders leads to the regular file it
// names; in a folder other users can write to, no link and no file of another user's is replaced.
#include "platform/FileContents.h"
#include "platform/KeptAside.h"
#include "platform/SaveFile.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <functional>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

class SaveFile : public ::testing::Test
{
public: // the case table reaches into the fixture
    void SetUp() override { ASSERT_TRUE(dir.isValid()); }
    QString path(const QString &name) const { return QDir(dir.path()).filePath(name); }
    bool file(const QString &name, const QByteArray &bytes = "bytes") const
    {
        QFile out(path(name));
        return out.open(QIODevice::WriteOnly) && out.write(bytes) == bytes.size();
    }
    bool link(const QString &target, const QString &name) const
    {
        return ::symlink(QFile::encodeName(target).constData(), QFile::encodeName(path(name)).constData()) == 0;
    }
    bool fifo(const QString &name) const { return ::mkfifo(QFile::encodeName(path(name)).constData(), 0600) == 0; }

    QTemporaryDir dir;
};

TEST_F(SaveFile, TargetOfALinkIsTheRegularFileItLeadsToAndNothingElse)
{
    struct Case
    {
        const char *name;
        std::function<bool(const SaveFile &)> prepare;
        const char *target; // nullptr: refused
    };
    const Case cases[] = {
        {"missing file is made", [](const SaveFile &) { return true; }, "db"},
        {"regular file", [](const SaveFile &t) { return t.file("db"); }, "db"},
        {"relative link to a file", [](const SaveFile &t) { return t.file("real") && t.link("real", "db"); }, "real"},
        {"chain of links",
         [](const SaveFile &t) { return t.file("real") && t.link("real", "mid") && t.link(t.path("mid"), "db"); },
         "real"},
        {"link to nothing names the file made", [](const SaveFile &t) { return t.link("later", "db"); }, "later"},
        {"link to a pipe", [](const SaveFile &t) { return t.fifo("pipe") && t.link("pipe", "db"); }, nullptr},
        {"link to a folder", [](const SaveFile &t) { return QDir().mkdir(t.path("folder")) && t.link("folder", "db"); },
         nullptr},
        {"pipe at the path", [](const SaveFile &t) { return t.fifo("db"); }, nullptr},
        {"links that go round", [](const SaveFile &t) { return t.link("b", "db") && t.link("db", "b"); }, nullptr},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir fresh;
        dir.swap(fresh);
        ASSERT_TRUE(c.prepare(*this));
        QString error;
        const auto target = savefile::targetOf(path(QStringLiteral("db")), &error);
        if (c.target) {
            ASSERT_TRUE(target) << qPrintable(error);
            EXPECT_EQ(*target, path(QString::fromLatin1(c.target)));
        } else {
            EXPECT_FALSE(target) << qPrintable(*target);
            EXPECT_FALSE(error.isEmpty());
        }
    }
}

TEST_F(SaveFile, SharedFolderReplacesOnlyTheUsersOwnRegularFiles)
{
    ASSERT_TRUE(file("own"));
    ASSERT_TRUE(file("someone's"));
    ASSERT_TRUE(link(path("own"), "link"));
    ASSERT_TRUE(fifo("pipe"));
    QString error;
    EXPECT_TRUE(savefile::mayReplaceShared(path("missing"), &error)) << qPrintable(error);
    EXPECT_TRUE(savefile::mayReplaceShared(path("own"), &error)) << qPrintable(error);
    EXPECT_FALSE(savefile::mayReplaceShared(path("link"), &error)) << "even a link to the user's own file";
    EXPECT_TRUE(error.contains(QStringLiteral("symbolic link"))) << qPrintable(error);
    EXPECT_FALSE(savefile::mayReplaceShared(path("pipe"), &error));
    if (::getuid() != 0)
        return; // a file of another user's needs root to make
    ASSERT_EQ(::chown(QFile::encodeName(path("someone's")).constData(), 64125, 64125), 0);
    // Only this user writes here: the owner is how the file system maps it (sshfs, CIFS).
    ASSERT_TRUE(QFile::setPermissions(dir.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner
                                                      | QFileDevice::ExeOwner | QFileDevice::ReadOther
                                                      | QFileDevice::ExeOther));
    EXPECT_TRUE(savefile::mayReplaceShared(path("someone's"), &error)) << qPrintable(error);
    // Others write here too: their file is theirs.
    ASSERT_EQ(::chmod(QFile::encodeName(dir.path()).constData(), 0777), 0);
    EXPECT_FALSE(savefile::mayReplaceShared(path("someone's"), &error));
    EXPECT_TRUE(error.contains(QStringLiteral("uid 64125"))) << qPrintable(error);
}

// A file kept aside by copy (its name is a link that stays) is a new private file with its bytes;
// a name taken meanwhile is never written through.
TEST_F(SaveFile, KeptAsideCopyIsNewAndPrivate)
{
    ASSERT_TRUE(file("damaged", "damaged bytes"));
    QString error;
    ASSERT_TRUE(keptaside::copy(path("damaged"), path("aside"), &error)) << qPrintable(error);
    QFile aside(path("aside"));
    ASSERT_TRUE(aside.open(QIODevice::ReadOnly));
    EXPECT_EQ(aside.readAll(), "damaged bytes");
    EXPECT_EQ(aside.permissions() & 0x0077, 0) << "no group or other bits";

    ASSERT_TRUE(file("victim", "victim's"));
    ASSERT_TRUE(link(path("victim"), "taken"));
    EXPECT_FALSE(keptaside::copy(path("damaged"), path("taken"), &error));
    QFile victim(path("victim"));
    ASSERT_TRUE(victim.open(QIODevice::ReadOnly));
    EXPECT_EQ(victim.readAll(), "victim's");
}

// A file too large to read whole is kept aside all the same, byte for byte; a FIFO is refused
// without waiting for a writer.
TEST_F(SaveFile, KeptAsideCopyTakesAFileOfAnySize)
{
    const qint64 size = kFileContentsLimit + 3;
    {
        QFile large(path("large"));
        ASSERT_TRUE(large.open(QIODevice::WriteOnly));
        ASSERT_TRUE(large.write("head") == 4 && large.seek(size - 4) && large.write("tail") == 4);
    }
    QString error;
    ASSERT_TRUE(keptaside::copy(path("large"), path("aside"), &error)) << qPrintable(error);
    QFile aside(path("aside"));
    ASSERT_TRUE(aside.open(QIODevice::ReadOnly));
    EXPECT_EQ(aside.size(), size);
    EXPECT_EQ(aside.read(4), "head");
    ASSERT_TRUE(aside.seek(size - 4));
    EXPECT_EQ(aside.read(4), "tail");

    ASSERT_TRUE(fifo("fifo"));
    EXPECT_FALSE(keptaside::copy(path("fifo"), path("fifo aside"), &error));
    EXPECT_FALSE(QFile::exists(path("fifo aside")));
}

} // namespace
