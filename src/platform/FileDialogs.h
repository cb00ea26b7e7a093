#pragma once

#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

// Open and save dialogs behind a seam, like alerts: the application installs a presenter that
// shows the desktop's file dialog, tests install a responder that answers at once.
namespace filedialog {

enum class Kind { Open, Save };

struct Request {
    Kind kind = Kind::Open;
    QString title;                 // empty = the dialog's own title
    QStringList allowedTypes;      // file extensions without the dot, e.g. "qdb", "rtf"
    bool allowsOtherTypes = true;  // any other file may be chosen as well
    QString proposedName;          // save: the file name offered
    QString directory;             // empty = the user's documents folder
};

// The chosen file's absolute path; nothing when the dialog was cancelled.
using Presenter = std::function<std::optional<QString>(const Request &)>;

// Without a presenter the request is logged and answered as cancelled.
std::optional<QString> run(const Request &request);
void setPresenter(Presenter presenter);

std::optional<QString> openFile(const QStringList &allowedTypes);
std::optional<QString> saveFile(const QStringList &allowedTypes, const QString &proposedName);

} // namespace filedialog
