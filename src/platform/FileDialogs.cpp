/*
 * Routes open, save and folder requests to one replaceable callback and carries the last chosen
 * folder from one dialog to the next. openFile(), saveFile() and chooseFolder() build a Request
 * for run(), which resolves the folder, calls the presenter and records the choice. The presenter
 * and the folder are process-wide and have no lock, so calls must not overlap across threads.
 */
#include "FileDialogs.h"

#include <QDebug>
#include <QDir>
#include <QFileInfo>

namespace filedialog {

namespace {

// Built on first use, so a presenter can be installed even while other files' statics are still
// being initialised.
Presenter &installedPresenter()
{
    static Presenter presenter;
    return presenter;
}

QString &lastFolder()
{
    static QString folder;
    return folder;
}

} // namespace

std::optional<QString> run(const Request &asked)
{
    if (const Presenter &presenter = installedPresenter()) {
        Request request = asked;
        request.directory = startingFolder(asked.directory);
        const std::optional<QString> chosen = presenter(request);
        if (chosen)
            rememberChoice(*chosen, request.kind == Kind::Folder);
        return chosen;
    }
    const Request &request = asked;
    qInfo().noquote() << "File dialog without a presenter, answered as cancelled:"
                      << (request.kind == Kind::Open ? "open" : request.kind == Kind::Save ? "save" : "folder") << request.allowedTypes.join(u',')
                      << request.proposedName;
    return std::nullopt;
}

QString startingFolder(const QString &requested)
{
    if (!requested.isEmpty())
        return requested;
    // The folder may have been removed since it was chosen, so it is checked at every use; a
    // missing one is passed over but stays remembered.
    if (const QString &last = lastFolder(); !last.isEmpty() && QFileInfo(last).isDir())
        return last;
    return QDir::homePath();
}

void rememberChoice(const QString &path, bool isFolder)
{
    if (path.isEmpty())
        return;
    const QFileInfo chosen(path);
    // Choosing /a/b stores /a when it is a file and /a/b when it is a folder.
    lastFolder() = isFolder ? chosen.absoluteFilePath() : chosen.absolutePath();
}

QString chooseFrom(const std::function<QString(const QString &)> &show, bool isFolder)
{
    // Cancelling gives an empty path, which rememberChoice() ignores, so the earlier folder stays.
    const QString chosen = show(startingFolder());
    rememberChoice(chosen, isFolder);
    return chosen;
}

void setPresenter(Presenter presenter)
{
    installedPresenter() = std::move(presenter);
    lastFolder().clear();
}

std::optional<QString> openFile(const QStringList &allowedTypes)
{
    Request request;
    request.kind = Kind::Open;
    request.allowedTypes = allowedTypes;
    return run(request);
}

std::optional<QString> saveFile(const QStringList &allowedTypes, const QString &proposedName)
{
    Request request;
    request.kind = Kind::Save;
    request.allowedTypes = allowedTypes;
    request.proposedName = proposedName;
    return run(request);
}

std::optional<QString> chooseFolder(const QString &title, const QString &directory)
{
    Request request;
    request.kind = Kind::Folder;
    request.title = title;
    request.directory = directory;
    return run(request);
}

} // namespace filedialog
