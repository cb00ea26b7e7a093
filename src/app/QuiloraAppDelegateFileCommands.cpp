// The commands that move data between the program and files or other programs: backups, import,
// export, mail and print.

#include "QuiloraAppDelegate.h"

#include "MainInterface.h"
#include "TodoUIController.h"
#include "model/TodoDataController.h"
#include "model/TodoListData.h"
#include "platform/Alert.h"
#include "platform/Clock.h"
#include "platform/FileDialogs.h"

#include <QAction>
#include <QDir>
#include <QLocale>

namespace {

void showWriteFailure(const QString &message, const QString &path, const QString &error)
{
    alert::Request request;
    request.style = alert::Style::Warning;
    request.message = message;
    request.informativeText = QuiloraAppDelegate::tr("%1 could not be written (%2).")
                                  .arg(QDir::toNativeSeparators(path), error);
    request.buttons = {QuiloraAppDelegate::tr("Ok")};
    alert::run(request);
}

} // namespace

QString QuiloraAppDelegate::proposedBackupName(const QDateTime &time)
{
    // One fixed form whatever the user's locale, as the daily backups have.
    return QStringLiteral("Quilora_backup_%1.qdb")
        .arg(QLocale::c().toString(time.toLocalTime(), QStringLiteral("yyyy_MM_dd,HH.mm")));
}

QString QuiloraAppDelegate::proposedExportName(const QString &listTitle)
{
    QString name = listTitle;
    name.replace(u'/', u'-');
    name.remove(QChar(0));
    return name + QStringLiteral(".rtf");
}

void QuiloraAppDelegate::saveBackupAsMenuItemSelected(QAction *)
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
    if (!m_dataController->saveDatabase(*chosen, &error)) {
        showWriteFailure(tr("The backup could not be saved"), *chosen, error);
        return;
    }
    addBackupFileToRecent(*chosen);
    m_dataController->saveDatabaseDelayed();
}

void QuiloraAppDelegate::openBackupMenuItemSelected(QAction *)
{
    if (!m_uiController)
        return;
    const auto chosen = filedialog::openFile({QStringLiteral("qdb")});
    if (!chosen)
        return;
    if (m_uiController->load(*chosen, false) == TodoUIController::LoadResult::LoadedFile)
        addBackupFileToRecent(*chosen);
}

void QuiloraAppDelegate::recentBackupFileMenuItemSelected(QAction *sender)
{
    if (!m_uiController || !sender)
        return;
    const qsizetype index = qsizetype(MainInterface::tagOf(sender)) - MainInterface::TagOpenRecentBase;
    const QStringList recent = recentBackups();
    if (index < 0 || index >= recent.size())
        return;
    const QString path = recent.at(index);
    // Reopened like a backup chosen in the dialog: it moves to the front.
    if (m_uiController->load(path, false) == TodoUIController::LoadResult::LoadedFile)
        addBackupFileToRecent(path);
}

void QuiloraAppDelegate::importTodosMenuItemSelected(QAction *)
{
    if (!m_dataController || !m_uiController)
        return;
    const auto chosen = filedialog::openFile({QStringLiteral("rtf"), QStringLiteral("txt")});
    if (!chosen)
        return;
    // Nothing comes of a file that cannot be read or gives no text.
    const auto list = m_dataController->importListFromFile(*chosen);
    if (!list)
        return;
    if (TodoListWindow *window = m_uiController->createListWindow(list))
        window->activateWindow(true);
    m_dataController->saveDatabaseDelayed();
}
