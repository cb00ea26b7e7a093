/*
 * Checks how a file dialog request is turned into a QFileDialog and what path comes back from it.
 * The filter cases call nameFilters directly and open no dialog. The other tests go through
 * present, which returns only after its modal dialog has closed, so presentAndAct starts a timer
 * first and lets it find the dialog, inspect it and close it from inside the running event loop.
 * Paths are built from a temporary folder that each of these tests gets for itself.
 */
#include "app/FileDialogPresenter.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QTemporaryDir>
#include <QTimer>
#include <functional>
#include <gtest/gtest.h>

namespace {

struct FilterCase {
    // Becomes the last part of the test's name, so it has to be unique and made of letters, digits
    // or underscores.
    const char *name;
    QStringList types;
    bool others;
    QStringList filters;
};

class FileDialogPresenterFilters : public ::testing::TestWithParam<FilterCase>
{
};

TEST_P(FileDialogPresenterFilters, FromAllowedTypes)
{
    filedialog::Request request;
    request.allowedTypes = GetParam().types;
    request.allowsOtherTypes = GetParam().others;
    EXPECT_EQ(FileDialogPresenter::nameFilters(request), GetParam().filters);
}

// The last case leaves no usable type and does not ask for others, yet "All files (*)" is still
// expected, so the filter list never comes out empty there.
INSTANTIATE_TEST_SUITE_P(
    Filters, FileDialogPresenterFilters,
    ::testing::Values(
        FilterCase{"OneTypeAndOthers", {QStringLiteral("qdb")}, true,
                   {QStringLiteral("Documents (*.qdb)"), QStringLiteral("All files (*)")}},
        FilterCase{"TwoTypesOnly", {QStringLiteral("rtf"), QStringLiteral("txt")}, false,
                   {QStringLiteral("Documents (*.rtf *.txt)")}},
        // Types that would widen or break the pattern are left out.
        FilterCase{"UnsafeTypesDropped", {QStringLiteral("*"), QStringLiteral("a b"), QStringLiteral("png);;x (*"),
                                          QStringLiteral("png")}, false,
                   {QStringLiteral("Documents (*.png)")}},
        FilterCase{"NothingUsableStillOffersAllFiles", {QStringLiteral("")}, false,
                   {QStringLiteral("All files (*)")}}),
    [](const ::testing::TestParamInfo<FilterCase> &info) { return std::string(info.param.name); });

// Runs `act` on the file dialog once it is up; a dialog left open is rejected.
std::optional<QString> presentAndAct(const filedialog::Request &request, const std::function<void(QFileDialog &)> &act)
{
    // Declared before the timer because its handler captures both variables by reference.
    bool acted = false;
    int ticksAfterActing = 0;
    QTimer poll;
    poll.setInterval(5);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto *dialog = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
        // Ticks that come before the dialog is on screen do nothing, and the next one looks again.
        if (!dialog || !dialog->isVisible())
            return;
        if (acted) {
            // The 101st tick after acting, about half a second at 5 ms each, rejects a dialog that
            // `act` failed to close. Without this the test would hang in present.
            if (++ticksAfterActing > 100)
                dialog->reject();
            return;
        }
        // Set before the call, so that later ticks count towards the rejection and `act` runs only
        // once.
        acted = true;
        act(*dialog);
    });
    poll.start();
    // The timer has to be running by now, as control comes back here only when the dialog is
    // closed.
    const std::optional<QString> chosen = FileDialogPresenter::present(request);
    // Fails when present returned without a visible dialog ever being found, in which case none of
    // the checks inside `act` ran.
    EXPECT_TRUE(acted);
    return chosen;
}

class FileDialogPresenterTest : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(m_dir.isValid()); }
    QTemporaryDir m_dir;
};

TEST_F(FileDialogPresenterTest, SaveProposesTheNameAndAddsTheFirstType)
{
    filedialog::Request request;
    request.kind = filedialog::Kind::Save;
    request.allowedTypes = {QStringLiteral("qdb")};
    // The name already ends in .qdb and holds a comma and further dots; it must come back
    // unchanged, with no second suffix.
    request.proposedName = QStringLiteral("Quilora_backup_2024_01_02,10.30.qdb");
    request.directory = m_dir.path();

    const auto proposed = presentAndAct(request, [&](QFileDialog &dialog) {
        EXPECT_EQ(dialog.acceptMode(), QFileDialog::AcceptSave);
        EXPECT_EQ(dialog.defaultSuffix(), QStringLiteral("qdb"));
        EXPECT_EQ(dialog.nameFilters(), FileDialogPresenter::nameFilters(request));
        // QFileDialog declares accept() protected while QDialog has it public. The call is
        // virtual, so the cast still runs the file dialog's own version.
        static_cast<QDialog &>(dialog).accept();
    });
    EXPECT_EQ(proposed, QDir(m_dir.path()).filePath(request.proposedName));

    const auto typed = presentAndAct(request, [](QFileDialog &dialog) {
        // Typed without a suffix, so the default one is added: "mine" comes back as "mine.qdb".
        dialog.selectFile(QStringLiteral("mine"));
        static_cast<QDialog &>(dialog).accept();
    });
    EXPECT_EQ(typed, QDir(m_dir.path()).filePath(QStringLiteral("mine.qdb")));
}

TEST_F(FileDialogPresenterTest, OpenChoosesAnExistingFileOrNothing)
{
    const QString path = QDir(m_dir.path()).filePath(QStringLiteral("list.rtf"));
    // The file has to be on disk, because the dialog in ExistingFile mode accepts no other name.
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();

    filedialog::Request request;
    request.kind = filedialog::Kind::Open;
    request.allowedTypes = {QStringLiteral("rtf"), QStringLiteral("txt")};
    request.directory = m_dir.path();

    const auto chosen = presentAndAct(request, [&](QFileDialog &dialog) {
        EXPECT_EQ(dialog.acceptMode(), QFileDialog::AcceptOpen);
        EXPECT_EQ(dialog.fileMode(), QFileDialog::ExistingFile);
        dialog.selectFile(path);
        static_cast<QDialog &>(dialog).accept();
    });
    EXPECT_EQ(chosen, path);

    // A rejected dialog gives an empty optional, not an empty path.
    const auto cancelled = presentAndAct(request, [](QFileDialog &dialog) { dialog.reject(); });
    EXPECT_FALSE(cancelled.has_value());
}

TEST_F(FileDialogPresenterTest, FolderChoosesAFolder)
{
    const QString inner = QDir(m_dir.path()).filePath(QStringLiteral("Shared"));
    ASSERT_TRUE(QDir().mkpath(inner));
    filedialog::Request request;
    request.kind = filedialog::Kind::Folder;
    request.title = QStringLiteral("Choose the Sync Folder");
    request.directory = m_dir.path();

    const auto chosen = presentAndAct(request, [&](QFileDialog &dialog) {
        EXPECT_EQ(dialog.fileMode(), QFileDialog::Directory);
        EXPECT_TRUE(dialog.testOption(QFileDialog::ShowDirsOnly));
        EXPECT_EQ(dialog.windowTitle(), request.title);
        dialog.selectFile(inner);
        static_cast<QDialog &>(dialog).accept();
    });
    EXPECT_EQ(chosen, inner);
}

} // namespace
