// Export end to end: the list window's shortcut opens the save dialog, a person types the
// file name, and the file holds the list.
#include "ProgramHarness.h"

#include "platform/Rtf.h"

#include <sys/stat.h>

using namespace programtest;

namespace {

QByteArray errandsBytes()
{
    auto db = std::make_shared<QuiloraData>();
    const auto list = db->createNewTodoList();
    list->setTitle(QStringLiteral("Errands"));
    const auto milk = list->addNewSubtodo(nullptr, nullptr);
    milk->setTextAsString(QStringLiteral("Buy milk"));
    list->addNewSubtodo(nullptr, milk)->setTextAsString(QString::fromUtf8("Café & #5"));
    db->setDefaultList(list);
    return plist::writeBinary(db->saveToDictionary());
}

class ExportProgramTest : public X11ProgramTest
{
protected:
    // Ctrl+E in the list window, then the file name typed into the save dialog.
    void exportTo(const QString &target)
    {
        const QStringList lists = waitForWindows(QStringLiteral("^Errands$"));
        ASSERT_EQ(lists.size(), 1) << qPrintable(output());
        focusWindow(lists.first());
        key(QStringLiteral("ctrl+e"));
        const QStringList dialogs = waitForWindows(QStringLiteral("^Save As$"));
        ASSERT_EQ(dialogs.size(), 1) << "the save dialog opens";
        focusWindow(dialogs.first());
        key(QStringLiteral("ctrl+a"));
        type(target);
        key(QStringLiteral("Return"));
        ASSERT_TRUE(QTest::qWaitFor([&] { return QFileInfo::exists(target); }, EventTimeoutMs))
            << qPrintable(output());
        EXPECT_TRUE(waitForWindows(QStringLiteral("^Save As$"), 0).isEmpty());
    }
};

TEST_F(ExportProgramTest, ShortcutExportsThroughTheSaveDialog)
{
    writeDatabase(errandsBytes());
    startProgram();

    const QString text = path(QStringLiteral("errands.txt"));
    exportTo(text);
    EXPECT_EQ(QString::fromUtf8(readFile(text)),
              QString::fromUtf8("Errands\n\nBuy milk\n\nCafé & #5\n\n"));

    const QString rich = path(QStringLiteral("errands.rtf"));
    exportTo(rich);
    const auto read = rtf::read(readFile(rich));
    ASSERT_TRUE(read.has_value());
    EXPECT_EQ(read->text(), QString::fromUtf8("Errands\n\nBuy milk\n\nCafé & #5\n\n"));
    EXPECT_TRUE(read->formatAt(0).bold);

    // A document: readable as the umask lets any new file be, unlike the program's own files.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    const auto mode = [](const QString &file) {
        struct stat info {};
        return ::stat(QFile::encodeName(file).constData(), &info) == 0 ? (info.st_mode & 0777) : mode_t(-1);
    };
    EXPECT_EQ(mode(rich), 0666 & ~mask);
    EXPECT_EQ(mode(text), 0666 & ~mask);

    EXPECT_EQ(terminateProgram(), 0);
}

} // namespace
