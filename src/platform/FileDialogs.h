#pragma once

#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

// Open and save dialogs behind a seam, like alerts: the application installs a presenter that
// shows the desktop's file dialog, tests install a responder that answers at once.
namespace filedialog {

enum class Kind { Open, Save, Folder };

struct Request {
    Kind kind = Kind::Open;
    QString title;                 // empty = the dialog's own title
    QStringList allowedTypes;      // file extensions without the dot, e.g. "qdb", "rtf"
    bool allowsOtherTypes = true;  // any other file may be chosen as well
    QString proposedName;          // save: the file name offered
    QString directory;             // empty = startingFolder(); the presenter sees the folder resolved
};

// The chosen file's (or folder's) absolute path; nothing when the dialog was cancelled.
using Presenter = std::function<std::optional<QString>(const Request &)>;

// Without a presenter the request is logged and answered as cancelled. The presenter sees the
// folder to open in; a chosen file's folder is remembered for the next dialog.
std::optional<QString> run(const Request &request);

// The folder a dialog opens in: the one asked for, else the folder of the last file (or the last
// folder) chosen in a dialog of this run, else the home folder; never the process's working folder.
QString startingFolder(const QString &requested = {});
// Remembers where a dialog's choice lies: a chosen file's folder, or a chosen folder itself.
void rememberChoice(const QString &path, bool isFolder = false);
// For a dialog the caller shows itself: shows it at the starting folder and remembers its choice
// (a file's folder, or the folder when isFolder). The chosen path, empty when cancelled.
QString chooseFrom(const std::function<QString(const QString &startingFolder)> &show, bool isFolder = false);
// A new presenter starts without a remembered folder.
void setPresenter(Presenter presenter);

std::optional<QString> openFile(const QStringList &allowedTypes);
std::optional<QString> saveFile(const QStringList &allowedTypes, const QString &proposedName);
// An existing folder; `directory` empty opens where the other dialogs would.
std::optional<QString> chooseFolder(const QString &title, const QString &directory = {});

} // namespace filedialog
