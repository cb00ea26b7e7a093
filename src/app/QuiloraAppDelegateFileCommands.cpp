// The commands that move data between the program and files or other programs: backups, import,
// export, mail and print.

#include "QuiloraAppDelegate.h"

#include "MailLink.h"
#include "MainInterface.h"
#include "PrintDialogPresenter.h"
#include "TodoListPrintView.h"
#include "TodoUIController.h"
#include "listwindow/TodoTextDocument.h"
#include "listwindow/TodoWindow.h"
#include "model/TodoDataController.h"
#include "model/TodoListData.h"
#include "model/TodoPreferences.h"
#include "platform/Alert.h"
#include "platform/Clock.h"
#include "platform/FileDialogs.h"
#include "platform/RichText.h"
#include "platform/Rtf.h"
#include "platform/SaveFile.h"
#include "platform/UrlOpener.h"

#include <QAction>
#include <QDir>
#include <QFileInfo>
#include <QLocale>
#include <QPrinter>
#include <QSaveFile>
#include <QTextDocument>
#include <QUrl>

namespace {

void showWriteFailure(const QString &message, const QString &path, const QString &error)
{
    alert::Request request;
    request.style = alert::Style::Warning;
    request.message = message;
    // Both values go in with one arg() call, so a path that itself contains "%2" is not mistaken
    // for the place of the error text.
    request.informativeText = QuiloraAppDelegate::tr("%1 could not be written (%2).")
                                  .arg(QDir::toNativeSeparators(path), error);
    request.buttons = {QuiloraAppDelegate::tr("Ok")};
    alert::run(request);
}

} // namespace

// Each part of the time is padded with zeros and runs from year to minute, so names sort by age;
// five past nine in the morning ends in "09.05". The dot stands where a colon would be refused in
// Windows file names. Two proposals within one minute are the same.
QString QuiloraAppDelegate::proposedBackupName(const QDateTime &time)
{
    // One fixed form whatever the user's locale, as the daily backups have.
    return QStringLiteral("Quilora_backup_%1.qdb")
        .arg(QLocale::c().toString(time.toLocalTime(), QStringLiteral("yyyy_MM_dd,HH.mm")));
}

QString QuiloraAppDelegate::proposedExportName(const QString &listTitle)
{
    QString name = listTitle;
    // A slash would be read as a folder separator and a null character could cut the path short.
    // The title "Work/Home" becomes "Work-Home.rtf".
    name.replace(u'/', u'-');
    name.remove(QChar(0));
    return name + QStringLiteral(".rtf");
}

void QuiloraAppDelegate::saveBackupAsTriggered(QAction *)
{
    if (!m_dataController)
        return;
    filedialog::Request request;
    request.kind = filedialog::Kind::Save;
    request.allowedTypes = {QStringLiteral("qdb")};
    request.proposedName = proposedBackupName(Clock::current().now());
    const auto chosen = filedialog::run(request);
    if (!chosen)
        return;
    QString error;
    // A failed save returns after the alert, so a file that was not written does not enter the
    // recent backups.
    if (!m_dataController->saveDatabase(*chosen, &error)) {
        showWriteFailure(tr("The backup could not be saved"), *chosen, error);
        return;
    }
    addBackupFileToRecent(*chosen);
    m_dataController->saveDatabaseDelayed();
}

void QuiloraAppDelegate::openBackupTriggered(QAction *)
{
    if (!m_uiController)
        return;
    const auto chosen = filedialog::openFile({QStringLiteral("qdb")});
    if (!chosen)
        return;
    // Only a result of LoadedFile puts the path among the recent backups; any other result leaves
    // them as they were.
    if (m_uiController->load(*chosen, false) == TodoUIController::LoadResult::LoadedFile)
        addBackupFileToRecent(*chosen);
}

void QuiloraAppDelegate::recentBackupFileTriggered(QAction *sender)
{
    if (!m_uiController || !sender)
        return;
    // The tag holds the entry's place above a base, so TagOpenRecentBase + 1 means the second
    // entry. Converting first keeps the subtraction and the comparison with size() in the same
    // signed type.
    const qsizetype index = qsizetype(MainInterface::tagOf(sender)) - MainInterface::TagOpenRecentBase;
    const QStringList recent = recentBackups();
    // The recent backups are read afresh at each click and may be fewer than when the menu was
    // filled, so the index is checked before at().
    if (index < 0 || index >= recent.size())
        return;
    const QString path = recent.at(index);
    // Reopened like a backup chosen in the dialog: it moves to the front.
    if (m_uiController->load(path, false) == TodoUIController::LoadResult::LoadedFile)
        addBackupFileToRecent(path);
}

void QuiloraAppDelegate::importTodosTriggered(QAction *)
{
    if (!m_dataController || !m_uiController)
        return;
    const auto chosen = filedialog::openFile({QStringLiteral("rtf"), QStringLiteral("txt")});
    if (!chosen)
        return;
    // Nothing comes of a file that cannot be read or gives no text, and the alert says why.
    QString reason;
    // The list is null on failure, and reason then supplies the text for the alert. Returning
    // there keeps the badge and the save for a successful import.
    const auto list = m_dataController->importListFromFile(*chosen, &reason);
    if (!list) {
        alert::Request request;
        request.style = alert::Style::Warning;
        request.message = tr("Nothing was imported");
        request.informativeText = tr("%1: %2").arg(QDir::toNativeSeparators(*chosen), reason);
        request.buttons = {tr("Ok")};
        alert::run(request);
        return;
    }
    // createListWindow() may give no window, and only the activation depends on it; the badge and
    // the save follow either way, since the list has been imported.
    if (TodoListWindow *window = m_uiController->createListWindow(list))
        window->activateWindow(true);
    m_uiController->setupBadgeNumber();
    m_dataController->saveDatabaseDelayed();
}

// ---- Export, mail and print

namespace {

// The list window the commands act on and its list; none without a current window.
std::pair<TodoListWindow *, std::shared_ptr<TodoListData>> currentListWindow(TodoUIController *ui)
{
    TodoListWindow *window = ui ? ui->currentWindow() : nullptr;
    const auto list = window ? window->data() : nullptr;
    // Window and list come back both set or both null, because a window without data is reported
    // as none. Callers can therefore test the window alone and then use the list.
    return {list ? window : nullptr, list};
}

bool exportWithTitle()
{
    // Without preferences the title is included.
    const TodoPreferences *prefs = TodoPreferences::prefs();
    return !prefs || prefs->taskExportAddTitle();
}

} // namespace

QByteArray QuiloraAppDelegate::exportFileContents(const QString &path, const RichText &text)
{
    // The ending alone decides the format, in any letter case: "Home.TXT" becomes plain UTF-8 text
    // without formatting. Any other ending, or none, gives RTF.
    if (QFileInfo(path).suffix().compare(QLatin1String("txt"), Qt::CaseInsensitive) == 0)
        return text.text().toUtf8();
    return rtf::write(text);
}

void QuiloraAppDelegate::exportTodosTriggered(QAction *)
{
    exportTodos();
}

void QuiloraAppDelegate::mailTodosTriggered(QAction *)
{
    mailTodos();
}

void QuiloraAppDelegate::printTodosTriggered(QAction *)
{
    printTodos();
}

void QuiloraAppDelegate::exportTodos()
{
    const auto [window, list] = currentListWindow(m_uiController);
    if (!window)
        return;
    filedialog::Request request;
    request.kind = filedialog::Kind::Save;
    request.allowedTypes = {QStringLiteral("rtf"), QStringLiteral("txt")};
    request.proposedName = proposedExportName(list->title());
    const auto chosen = filedialog::run(request);
    if (!chosen)
        return;
    // The contents can be built only after the dialog, since the chosen path decides between text
    // and RTF.
    const QByteArray contents = exportFileContents(*chosen, window->exportTasks(exportWithTitle()));
    // A document of the user's, placed where they chose: it takes their umask, as a word
    // processor's would, unlike the program's own files.
    QSaveFile file(*chosen);
    QString error;
    // QSaveFile collects the data in a temporary file that replaces the target at commit, so a
    // failed write leaves an existing file as it was. A short write counts as a failure too. The
    // comma expression stores the file's error text and then yields false.
    const bool written =
        file.open(QIODevice::WriteOnly) && file.write(contents) == contents.size()
        ? savefile::commit(file, &error)
        : (error = file.errorString(), false);
    if (!written)
        showWriteFailure(tr("The to-dos could not be exported"), *chosen, error);
}

void QuiloraAppDelegate::mailTodos()
{
    const auto [window, list] = currentListWindow(m_uiController);
    if (!window)
        return;
    // The title is passed on its own, so the export is asked to leave it out whatever the
    // preference says. Taking text() drops the formatting, as a link can carry only plain text.
    urlopener::openOrAlert(MailLink::url(list->title(), window->exportTasks(false).text()),
                           tr("The list could not be mailed"));
}

void QuiloraAppDelegate::printTodos()
{
    const auto [window, list] = currentListWindow(m_uiController);
    if (!window)
        return;
    // The printer is made at the first print and kept, so settings chosen in the dialog are still
    // there the next time.
    if (!m_printer)
        m_printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
    QPrinter &printer = *m_printer;
    // Set on every print, because the kept printer would otherwise carry the name of the list
    // printed before.
    printer.setDocName(list->title());
    if (!printdialog::run(printer))
        return;
    const TodoPreferences *prefs = TodoPreferences::prefs();
    // The cast gives null for a list window of another kind, which is then printed as text even
    // when checkboxes are wanted.
    const auto *todoWindow = dynamic_cast<const TodoWindow *>(window);
    bool printed = false;
    // Missing preferences count as a wish for checkboxes.
    if ((!prefs || prefs->printWithCheckboxes()) && todoWindow) {
        printed = TodoListPrintView::initWithTodoWindow(*todoWindow)->print(printer);
    } else {
        QTextDocument document;
        // The text route prints what an export would contain, including the title when the
        // preference asks for it.
        TodoTextDocument::setRichText(document, window->exportTasks(exportWithTitle()));
        document.print(&printer);
        // QTextDocument::print() returns nothing, so success has to be read from the printer's
        // state afterwards.
        printed = printer.printerState() != QPrinter::Error;
    }
    // The alert names the output file when printing to a file, and the printer otherwise, since
    // outputFileName() is empty for a real printer.
    if (!printed)
        showWriteFailure(tr("The list could not be printed"), printer.outputFileName().isEmpty() ? printer.printerName() : printer.outputFileName(), tr("the printer did not start"));
}
