// Saves and symbolic links: a database the user keeps elsewhere through a link stays linked and
// only a regular file is ever written there; in a sync folder others can write to, a link or
// another user's file put in place of the program's own is left alone and told.
#include "ProgramHarness.h"

#include <QDir>
#include <sys/stat.h>
#include <unistd.h>

using namespace programtest;

namespace {

class LinkedFilesProgramTest : public X11ProgramTest
{
protected:
    QString dataFolder() const { return home + QStringLiteral("/data/Quilora"); }
    QStringList keptAside() const
    {
        return QDir(dataFolder()).entryList({QStringLiteral("*unreadable*")}, QDir::AllEntries | QDir::System);
    }
};

TEST_F(LinkedFilesProgramTest, DatabaseKeptElsewhereThroughALink)
{
    const QByteArray damaged = "bplist00 a damaged database, not to be lost";
    const struct {
        const char *name;
        QByteArray content; // empty: a pipe, standing in for a device
        bool readable;
    } cases[] = {
        {"link to a good file", databaseBytes({"Linked"}), true},
        {"link to a damaged file", damaged, false},
        {"link to a pipe", {}, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        QDir(dataFolder()).removeRecursively();
        ASSERT_TRUE(QDir().mkpath(dataFolder()));
        const QString target = path(QStringLiteral("elsewhere/%1.qdb").arg(QLatin1String(c.name).mid(8)));
        ASSERT_TRUE(QDir().mkpath(QFileInfo(target).absolutePath()));
        if (c.content.isEmpty()) {
            ASSERT_EQ(::mkfifo(QFile::encodeName(target).constData(), 0600), 0);
        } else {
            ASSERT_TRUE(writeFile(target, c.content));
        }
        ASSERT_TRUE(QFile::link(target, databaseFile));

        beginProgram();
        if (!c.readable) {
            ASSERT_TRUE(answerAlerts()) << "the file cannot be read: " << qPrintable(output());
        }
        ASSERT_TRUE(waitForOutput(QStringLiteral("Quilora started"), StartTimeoutMs)) << qPrintable(output());
        EXPECT_EQ(launch({"--add-task", "Through the link"}), 0) << qPrintable(launchOutput());
        EXPECT_EQ(terminateProgram(), 0) << qPrintable(output());

        EXPECT_TRUE(QFileInfo(databaseFile).isSymLink()) << "the link stays a link";
        EXPECT_EQ(QFileInfo(databaseFile).symLinkTarget(), target);
        if (c.content.isEmpty()) {
            struct stat status {};
            ASSERT_EQ(::lstat(QFile::encodeName(target).constData(), &status), 0);
            EXPECT_TRUE(S_ISFIFO(status.st_mode)) << "never replaced by a regular file";
            EXPECT_TRUE(output().contains(QStringLiteral("not a regular file"))) << qPrintable(output());
            EXPECT_TRUE(keptAside().isEmpty());
            continue;
        }
        const auto db = readDatabase(target);
        ASSERT_TRUE(db) << qPrintable(output());
        EXPECT_TRUE(hasTodo(*db, QStringLiteral("Through the link")));
        if (c.readable) {
            EXPECT_TRUE(hasTodo(*db, QStringLiteral("Linked todo")));
            EXPECT_TRUE(keptAside().isEmpty());
        } else {
            ASSERT_EQ(keptAside().size(), 1) << qPrintable(output());
            const QString aside = dataFolder() + u'/' + keptAside().first();
            EXPECT_FALSE(QFileInfo(aside).isSymLink());
            EXPECT_EQ(readFile(aside), damaged) << "the damaged file's own bytes";
            EXPECT_TRUE(output().contains(QStringLiteral("kept as ") + aside)) << qPrintable(output());
        }
    }
}

// Another user of a shared sync folder (open to all, no sticky bit) puts a link to the user's
// private file where the user's own file goes: it is never written through, stays as it is, and
// the log says why syncing paused; the database itself is saved as always.
TEST_F(LinkedFilesProgramTest, LinkPutInTheSyncFolderIsLeftAlone)
{
    const QString folder = path(QStringLiteral("sync"));
    ASSERT_TRUE(QDir().mkpath(folder));
    ASSERT_EQ(::chmod(QFile::encodeName(folder).constData(), 0777), 0);
    const QVariantMap settings{{"syncFolder", folder}, {"askedAboutiCloud", true}};
    ASSERT_TRUE(writeFile(home + QStringLiteral("/config/Quilora/Quilora.plist"), plist::writeXml(settings)));
    QVariantMap database = plist::read(databaseBytes({"Work"}))->toMap();
    database.insert(QStringLiteral("preferences"), QVariantMap{{"shouldSyncWithICloud", true}});
    writeDatabase(plist::writeBinary(database));

    const auto ownFiles = [&] {
        return QDir(folder).entryList({QStringLiteral("QuiloraDatabase.*.qdb")}, QDir::AllEntries | QDir::System);
    };
    startProgram();
    ASSERT_TRUE(QTest::qWaitFor([&] { return ownFiles().size() == 1; }, 90000)) << qPrintable(output());
    EXPECT_EQ(terminateProgram(), 0);

    const QString own = QDir(folder).filePath(ownFiles().first());
    const QString notes = path(QStringLiteral("private-notes.txt"));
    ASSERT_TRUE(writeFile(notes, "the victim's private notes"));
    ASSERT_TRUE(QFile::remove(own));
    ASSERT_TRUE(QFile::link(notes, own));
    if (::getuid() == 0) { // the link is another user's, as it would be
        ASSERT_EQ(::lchown(QFile::encodeName(own).constData(), 64127, 64127), 0);
    }

    startProgram();
    EXPECT_EQ(launch({"--add-task", "Changed after the link"}), 0) << qPrintable(launchOutput());
    EXPECT_TRUE(waitForDatabase([](const QuiloraData &db) { return hasTodo(db, QStringLiteral("Changed after the link")); }))
        << qPrintable(output());
    EXPECT_TRUE(waitForOutput(QStringLiteral("is a symbolic link; nothing is written through it"))) << qPrintable(output());
    EXPECT_EQ(terminateProgram(), 0);

    EXPECT_EQ(readFile(notes), "the victim's private notes");
    EXPECT_TRUE(QFileInfo(own).isSymLink());
    EXPECT_EQ(QFileInfo(own).symLinkTarget(), notes);
}

} // namespace
