// Export, mail and print of the current list through the application delegate, on real list
// windows: the file dialog, the mail program and the print dialog are answered by the test.
#include "LinkCatcherSupport.h"
#include "ShellTestSupport.h"

#include "app/PrintDialogPresenter.h"
#include "listwindow/TodoWindow.h"
#include "platform/FileDialogs.h"
#include "platform/Rtf.h"
#include "platform/UrlOpener.h"

#include <QClipboard>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMimeData>
#include <QTemporaryDir>
#include <QTest>
#include <QPrinter>
#include <QProcess>
#include <QStandardPaths>
#include <QUrlQuery>

using namespace shelltest;

namespace {

// A database with one list "Errands": "Buy milk", "Post & parcel" (completed), "Call #5" with the
// sub-todo "ask 100%".
QByteArray errandsDatabase()
{
    auto db = std::make_shared<QuiloraData>();
    const auto list = db->createNewTodoList();
    list->setTitle(QStringLiteral("Errands"));
    const auto milk = list->addNewSubtodo(nullptr, nullptr);
    milk->setTextAsString(QStringLiteral("Buy milk"));
    const auto post = list->addNewSubtodo(nullptr, milk);
    post->setTextAsString(QStringLiteral("Post & parcel"));
    post->setIsCompleted(true);
    const auto call = list->addNewSubtodo(nullptr, post);
    call->setTextAsString(QStringLiteral("Call #5"));
    list->addNewSubtodo(call, nullptr)->setTextAsString(QStringLiteral("ask 100%"));
    db->setDefaultList(list);
    return plist::writeBinary(db->saveToDictionary());
}

class ExportCommandsTest : public ShellTest
{
protected:
    // The order matters: the window factory, the dialog presenter and the database file have to be
    // in place before start(), which loads the lists and opens their windows.
    void SetUp() override
    {
        ShellTest::SetUp();
        ui->setWindowFactory([this](const std::shared_ptr<TodoListData> &list) {
            return std::unique_ptr<TodoListWindow>(std::make_unique<TodoWindow>(list, *ui));
        });
        // Keeps each request for the test to check and answers with the next chosen path. With
        // none left it returns nullopt, which stands for a cancelled dialog.
        filedialog::setPresenter([this](const filedialog::Request &request) -> std::optional<QString> {
            requests.append(request);
            if (chosen.isEmpty())
                return std::nullopt;
            return chosen.takeFirst();
        });
        QDir().mkpath(data->dataFolder());
        ASSERT_TRUE(writeFile(databasePath(), errandsDatabase()));
        // The completed todo stays for the export of completed todos.
        TodoPreferences::prefs()->setRemoveCompletedTasks(false);
        start();
        ASSERT_EQ(ui->listWindowCount(), 1);
        // The export, mail and print commands work on the current window and do nothing without
        // one.
        ui->setCurrentWindow(ui->listWindow(0));
        prefs = TodoPreferences::prefs();
        ASSERT_NE(prefs, nullptr);
        // Tests compare the whole list of alerts, so anything shown during start-up must not stay
        // in it.
        alerts.clear();
    }
    // The presenters outlive a test unless they are replaced. The file one captures this fixture
    // and the print ones capture locals of a test body, so both are emptied before the fixture
    // goes away.
    void TearDown() override
    {
        filedialog::setPresenter({});
        printdialog::setPresenter({});
        ShellTest::TearDown();
    }

    TodoPreferences *prefs = nullptr;
    QList<filedialog::Request> requests;
    QStringList chosen;
};

// ---- Export -------------------------------------------------------------------------------------

struct ExportCase {
    // Also the suffix of the generated test's name, so it must be unique and made of letters and
    // digits.
    const char *name;
    bool addTitle;
    bool completed;
    bool numbers;
    bool noEmptyLine;
    // The whole expected file as UTF-8, compared exactly, line ends included.
    const char *text;
};

class ExportTextTest : public ExportCommandsTest, public ::testing::WithParamInterface<ExportCase>
{
};

// Sets the four preferences of the case, exports to a .txt path and compares the bytes written.
TEST_P(ExportTextTest, TextFileFollowsTheExportPreferences)
{
    const ExportCase &c = GetParam();
    prefs->setTaskExportAddTitle(c.addTitle);
    prefs->setTaskExportCompleted(c.completed);
    prefs->setTaskExportAddNumbers(c.numbers);
    prefs->setTaskExportNoEmptyLine(c.noEmptyLine);
    const QString target = path(QStringLiteral("errands.txt"));
    chosen = {target};

    delegate->exportTodosTriggered(nullptr);

    ASSERT_EQ(requests.size(), 1);
    EXPECT_EQ(requests[0].kind, filedialog::Kind::Save);
    // The proposed name ends in .rtf although the test picks a .txt file: the format follows the
    // path that comes back from the dialog, not the proposal.
    EXPECT_EQ(requests[0].proposedName, QStringLiteral("Errands.rtf"));
    EXPECT_EQ(requests[0].allowedTypes, (QStringList{"rtf", "txt"}));
    EXPECT_EQ(QString::fromUtf8(readFile(target)), QString::fromUtf8(c.text)) << readFile(target).constData();
    EXPECT_TRUE(alerts.isEmpty());
}

INSTANTIATE_TEST_SUITE_P(
    Preferences, ExportTextTest,
    ::testing::Values(
        ExportCase{"Defaults", true, false, false, false,
                   "Errands\n\nBuy milk\n\nCall #5\n\nask 100%\n\n"},
        ExportCase{"NoTitle", false, false, false, false, "Buy milk\n\nCall #5\n\nask 100%\n\n"},
        ExportCase{"NoEmptyLine", false, false, false, true, "Buy milk\nCall #5\nask 100%\n"},
        ExportCase{"Numbered", true, false, true, true, "Errands\n1. Buy milk\n2. Call #5\n3. ask 100%\n"},
        ExportCase{"NumberedWithEmptyLines", false, false, true, false,
                   "1. Buy milk\n\n2. Call #5\n\n3. ask 100%\n\n"}),
    [](const ::testing::TestParamInfo<ExportCase> &info) { return std::string(info.param.name); });

TEST_F(ExportCommandsTest, RtfExportReadsBackWithItsBoldTitle)
{
    prefs->setTaskExportNoEmptyLine(true);
    // The extension "text" is close to "txt" but not equal to it, so it shows that the comparison
    // is with the whole extension.
    for (const QString &name : {QStringLiteral("errands.rtf"), QStringLiteral("errands.text")}) {
        const QString target = path(name);
        chosen = {target};
        delegate->exportTodosTriggered(nullptr);
        const QByteArray bytes = readFile(target);
        ASSERT_TRUE(bytes.startsWith("{\\rtf")) << "any extension but txt is RTF: " << qPrintable(name);
        const auto text = rtf::read(bytes);
        ASSERT_TRUE(text.has_value());
        // The title is expected although this test does not set that preference; it relies on the
        // value in force after start-up.
        EXPECT_EQ(text->text(), QStringLiteral("Errands\nBuy milk\nCall #5\nask 100%\n"));
        EXPECT_TRUE(text->formatAt(0).bold);
        // "Buy" starts at index 8, right behind "Errands" and its line break, so this checks that
        // the bold ends with the title line.
        EXPECT_FALSE(text->formatAt(text->text().indexOf(QLatin1String("Buy"))).bold);
    }
}

TEST_F(ExportCommandsTest, AFailedExportIsShown)
{
    // A folder already has the chosen name, so the file cannot be opened for writing.
    const QString folder = path(QStringLiteral("folder.rtf"));
    ASSERT_TRUE(QDir().mkpath(folder));
    chosen = {folder};
    delegate->exportTodosTriggered(nullptr);
    EXPECT_EQ(alerts, QStringList{"The to-dos could not be exported"});
}

TEST_F(ExportCommandsTest, WithoutACurrentWindowNothingHappens)
{
    ui->setCurrentWindow(nullptr);
    LinkCatcher mail;
    int printDialogs = 0;
    // The comma expression counts the call and then returns false, as for a cancelled dialog. The
    // count must stay 0, because the command has to stop before it asks for a printer.
    printdialog::setPresenter([&](QPrinter &) { return ++printDialogs, false; });
    delegate->exportTodosTriggered(nullptr);
    delegate->mailTodosTriggered(nullptr);
    delegate->printTodosTriggered(nullptr);
    EXPECT_TRUE(requests.isEmpty());
    EXPECT_TRUE(mail.opened().isEmpty());
    EXPECT_EQ(printDialogs, 0);
}

TEST_F(ExportCommandsTest, CopyAllPutsTheExportTextOnTheClipboardAsRtfAndPlainText)
{
    prefs->setTaskExportAddTitle(true);
    prefs->setTaskExportAddNumbers(true);
    prefs->setTaskExportCompleted(false);
    prefs->setTaskExportNoEmptyLine(true);
    delegate->copyAllTodosTriggered(nullptr);
    // The clipboard owns this object and it is valid only until the content changes, which is why
    // the second copy below fetches it again instead of using this pointer.
    const QMimeData *copied = QGuiApplication::clipboard()->mimeData();
    ASSERT_NE(copied, nullptr);
    // As the export writes it: the title, numbers, no completed todo, no empty lines.
    EXPECT_EQ(copied->text(), QStringLiteral("Errands\n1. Buy milk\n2. Call #5\n3. ask 100%\n"));
    ASSERT_TRUE(copied->hasFormat(QStringLiteral("text/rtf")));
    const auto rich = rtf::read(copied->data(QStringLiteral("text/rtf")));
    ASSERT_TRUE(rich.has_value());
    // Both formats have to carry the same characters, so that a paste gives the same lines
    // whichever one the receiving program takes.
    EXPECT_EQ(rich->text(), copied->text());
    EXPECT_TRUE(rich->formatAt(0).bold) << "the title line in bold, as exported";

    prefs->setTaskExportAddTitle(false);
    prefs->setTaskExportAddNumbers(false);
    prefs->setTaskExportNoEmptyLine(false);
    prefs->setTaskExportPrefix(QStringLiteral("- "));
    delegate->copyAllTodosTriggered(nullptr);
    EXPECT_EQ(QGuiApplication::clipboard()->mimeData()->text(),
              QStringLiteral("- Buy milk\n\n- Call #5\n\n- ask 100%\n\n"));
}

// ---- Mail ---------------------------------------------------------------------------------------

TEST_F(ExportCommandsTest, MailHandsTheListToTheMailProgramWhole)
{
    prefs->setTaskExportAddTitle(true); // never a title line in a mail
    prefs->setTaskExportNoEmptyLine(true);
    LinkCatcher mail;
    delegate->mailTodosTriggered(nullptr);
    const QList<QUrl> opened = mail.opened();
    ASSERT_EQ(opened.size(), 1);
    const QUrlQuery query(opened[0]);
    EXPECT_EQ(query.queryItemValue(QStringLiteral("subject"), QUrl::FullyDecoded), QStringLiteral("Errands"));
    // Each line break of the list arrives as \r\n, and "#5" and "100%" come out of the decoded
    // query complete.
    EXPECT_EQ(query.queryItemValue(QStringLiteral("body"), QUrl::FullyDecoded),
              QStringLiteral("Buy milk\r\nCall #5\r\nask 100%\r\n"));
}

TEST_F(ExportCommandsTest, WithoutAMailProgramAnAlertSaysWhy)
{
    QStringList informativeTexts;
    // The "alerts" list holds only the headline of an alert, so the explaining text is collected
    // here.
    onAlert = [&](const alert::Request &request) { informativeTexts.append(request.informativeText); };
    LinkCatcher noMailProgram(3);
    delegate->mailTodosTriggered(nullptr);
    // The link is handed over once, and the alert follows from the failure of that attempt.
    EXPECT_EQ(noMailProgram.opened().size(), 1);
    EXPECT_EQ(alerts, QStringList{"The list could not be mailed"});
    // value(0) gives an empty string when no alert came, so the check fails instead of reading
    // past the end of the list.
    EXPECT_EQ(informativeTexts.value(0), QStringLiteral("No program on this computer is set up to open mailto: links."));
}

// ---- Print --------------------------------------------------------------------------------------

QString pdfText(const QString &pdf)
{
    // The last argument "-" sends the text to standard output. The result is a null string if the
    // program cannot be started or is not done within 60 seconds; the caller checks beforehand
    // that it is installed.
    QProcess process;
    process.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
    return process.waitForFinished(60000) ? QString::fromUtf8(process.readAllStandardOutput()) : QString();
}

TEST_F(ExportCommandsTest, PrintsWithOrWithoutCheckBoxes)
{
    if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty())
        GTEST_SKIP() << "pdftotext (poppler-utils) is not installed";
    for (const bool boxes : {true, false}) {
        prefs->setPrintWithCheckboxes(boxes);
        prefs->setTaskExportNoEmptyLine(true);
        const QString pdf = path(boxes ? QStringLiteral("boxes.pdf") : QStringLiteral("plain.pdf"));
        QString documentName;
        // Stands in for the person at the dialog: it redirects the printer to a PDF file and
        // accepts by returning true. The document name is read here, so the command must have set
        // it before it shows the dialog.
        printdialog::setPresenter([&](QPrinter &printer) {
            documentName = printer.docName();
            printer.setOutputFormat(QPrinter::PdfFormat);
            printer.setOutputFileName(pdf);
            return true;
        });
        delegate->printTodosTriggered(nullptr);
        EXPECT_EQ(documentName, QStringLiteral("Errands"));
        const QStringList lines = pdfText(pdf).split(u'\n', Qt::SkipEmptyParts);
        QStringList words;
        // The -layout option keeps positions on the page as runs of spaces. simplified() removes
        // the indentation and also turns a line holding only a form feed into an empty string,
        // which is dropped below.
        for (const QString &line : lines)
            words.append(line.simplified());
        words.removeAll(QString());
        // Printed as text, the page carries its number.
        if (!boxes && words.value(words.size() - 1) == QLatin1String("1"))
            words.removeLast();
        EXPECT_EQ(words, (QStringList{"Errands", "Buy milk", "Call #5", "ask 100%"}))
            << boxes << qPrintable(words.join(u'|'));
    }
    EXPECT_TRUE(alerts.isEmpty());
}

TEST_F(ExportCommandsTest, ACancelledPrintDialogPrintsNothing)
{
    // Returning false means cancelled, which is no failure, so no alert is expected.
    printdialog::setPresenter([](QPrinter &) { return false; });
    delegate->printTodosTriggered(nullptr);
    EXPECT_TRUE(alerts.isEmpty());
}

} // namespace

