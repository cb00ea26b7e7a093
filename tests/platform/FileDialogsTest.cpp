/*
 * Checks the file dialogs through a presenter that stands in for the screen: it receives the
 * request and returns a path, or nothing for a cancelled dialog. A successful choice also leaves a
 * folder behind, which becomes the starting folder of the next request of any kind. That folder
 * and the presenter are shared between calls, so the order of calls within a test matters, and
 * each test begins by expecting the home folder or no presenter.
 */
#include "platform/FileDialogs.h"

#include <QDir>
#include <gtest/gtest.h>

namespace {

TEST(FileDialogsTest, WithoutPresenterEveryDialogIsCancelled)
{
    EXPECT_FALSE(filedialog::openFile({QStringLiteral("qdb")}).has_value());
    EXPECT_FALSE(filedialog::saveFile({QStringLiteral("rtf")}, QStringLiteral("List.rtf")).has_value());
}

TEST(FileDialogsTest, ThePresenterSeesTheRequestAndChooses)
{
    QList<filedialog::Request> seen;
    filedialog::setPresenter([&](const filedialog::Request &request) -> std::optional<QString> {
        seen.append(request);
        // Cancelling Open but answering Save shows that each result comes from its own request.
        if (request.kind == filedialog::Kind::Open)
            return std::nullopt;
        return QStringLiteral("/tmp/chosen.rtf");
    });
    const auto opened = filedialog::openFile({QStringLiteral("rtf"), QStringLiteral("txt")});
    const auto saved = filedialog::saveFile({QStringLiteral("rtf"), QStringLiteral("txt")}, QStringLiteral("List.rtf"));
    filedialog::setPresenter({});

    EXPECT_FALSE(opened.has_value());
    EXPECT_EQ(saved, QStringLiteral("/tmp/chosen.rtf"));
    ASSERT_EQ(seen.size(), 2);
    EXPECT_EQ(seen[0].kind, filedialog::Kind::Open);
    EXPECT_EQ(seen[0].allowedTypes, (QStringList{QStringLiteral("rtf"), QStringLiteral("txt")}));
    EXPECT_TRUE(seen[0].allowsOtherTypes);
    EXPECT_EQ(seen[1].kind, filedialog::Kind::Save);
    EXPECT_EQ(seen[1].proposedName, QStringLiteral("List.rtf"));
    EXPECT_FALSE(filedialog::openFile({}).has_value()); // presenter removed
}

// A dialog opens where the last one chose, else in the home folder, never in the working folder.
TEST(FileDialogsTest, DialogsOpenInTheLastFolderChosenElseHome)
{
    QStringList folders;
    QString answer;
    // Records where each dialog would open, then cancels while the answer is empty, so the test
    // can steer each call by changing that variable.
    filedialog::setPresenter([&](const filedialog::Request &request) -> std::optional<QString> {
        folders.append(request.directory);
        return answer.isEmpty() ? std::nullopt : std::optional<QString>(answer);
    });
    const QString home = QDir::homePath();
    EXPECT_EQ(filedialog::startingFolder(), home);
    filedialog::openFile({QStringLiteral("qdb")}); // cancelled: nothing remembered
    // Only the folder part is remembered; the file itself need not be there for that.
    answer = QDir::tempPath() + QStringLiteral("/backup.qdb");
    filedialog::openFile({QStringLiteral("qdb")});
    answer.clear();
    filedialog::saveFile({QStringLiteral("rtf")}, QStringLiteral("List.rtf"));
    // The flag says that the path is itself a folder, not a file whose parent is meant. As it does
    // not exist, the next starting folder falls back to home.
    filedialog::rememberChoice(QStringLiteral("/nonexistent-folder-of-a-test"), true);
    const QString afterGone = filedialog::startingFolder();
    filedialog::rememberChoice(QDir::tempPath(), true);
    // An empty request counts as none and gives the remembered folder, while the folder named in
    // the next call comes before it.
    const QString afterFolder = filedialog::startingFolder(QString());
    const QString asked = filedialog::startingFolder(QStringLiteral("/asked"));
    filedialog::setPresenter({});

    // The second dialog still opens at home because the first was cancelled; the third opens at
    // the folder of the backup chosen in the second.
    EXPECT_EQ(folders, (QStringList{home, home, QDir::tempPath()})) << "the folder of the file chosen last";
    EXPECT_EQ(afterGone, home) << "a folder that is gone: home";
    EXPECT_EQ(afterFolder, QDir::tempPath());
    EXPECT_EQ(asked, QStringLiteral("/asked"));
}

// A chosen folder is where the next dialog opens (not its parent).
TEST(FileDialogsTest, AChosenFolderIsWhereTheNextDialogOpens)
{
    QList<filedialog::Request> seen;
    filedialog::setPresenter([&](const filedialog::Request &request) -> std::optional<QString> {
        seen.append(request);
        // Only the folder chooser is answered, so the folder seen by the following Open request
        // can come only from that choice.
        return request.kind == filedialog::Kind::Folder ? std::optional<QString>(QDir::tempPath()) : std::nullopt;
    });
    const auto folder = filedialog::chooseFolder(QStringLiteral("Choose the Sync Folder"));
    filedialog::openFile({QStringLiteral("qdb")});
    filedialog::setPresenter({});

    EXPECT_EQ(folder, QDir::tempPath());
    ASSERT_EQ(seen.size(), 2);
    EXPECT_EQ(seen[0].kind, filedialog::Kind::Folder);
    EXPECT_EQ(seen[0].title, QStringLiteral("Choose the Sync Folder"));
    EXPECT_EQ(seen[0].directory, QDir::homePath());
    EXPECT_EQ(seen[1].directory, QDir::tempPath());
}

// A dialog shown by its caller (a folder chooser, one with its own filters) opens at the same
// starting folder and leaves its choice for the next dialog of any kind.
TEST(FileDialogsTest, DialogsShownByTheirCallerShareTheStartingFolder)
{
    filedialog::setPresenter({});
    QStringList shownAt;
    // The caller's function receives the starting folder and returns the choice, and it runs
    // although no presenter is set. The final true marks the result as a folder, so it is
    // remembered itself and not its parent.
    const QString folder = filedialog::chooseFrom(
        [&](const QString &start) {
            shownAt.append(start);
            return QDir::tempPath();
        },
        true);
    // An empty string means cancelled here, where the other dialogs return an empty optional.
    const QString cancelled = filedialog::chooseFrom([&](const QString &start) {
        shownAt.append(start);
        return QString();
    });
    filedialog::setPresenter({});

    EXPECT_EQ(folder, QDir::tempPath());
    EXPECT_TRUE(cancelled.isEmpty());
    EXPECT_EQ(shownAt, (QStringList{QDir::homePath(), QDir::tempPath()})) << "a cancelled dialog leaves the folder";
}

} // namespace
