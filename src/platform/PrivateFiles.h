#pragma once

#include <QFileDevice>
#include <QString>

// The program's files hold the user's todos: its folders are reachable by the user alone (0700)
// and every file it writes is readable by the user alone (0600), whatever the umask says.
namespace privatefiles {

inline constexpr QFileDevice::Permissions FileMode = QFileDevice::ReadOwner | QFileDevice::WriteOwner;

// Makes the folder (and missing parents) and takes group and other access away from it; a folder
// reached through a symbolic link is the user's choice and is followed. False, with the reason,
// when it cannot be made or is not a folder.
bool makeFolder(const QString &path, QString *error = nullptr);

// The same for a folder in a place other users can write to (/tmp) or could have prepared: it must
// be a real folder (not a link) that belongs to this user. False, with the reason (naming the
// other owner), otherwise.
bool makeOwnFolder(const QString &path, QString *error = nullptr);

// Takes group and other access away from an existing file or folder; nothing when it is missing.
void tighten(const QString &path);
// The same for the folder and every file directly in it.
void tightenFolderAndFiles(const QString &folder);

// A file just opened for writing (a QSaveFile's new content, say) made 0600 before a byte of it
// is written. False, with the file's error, when the mode cannot be set.
bool restrict(QFileDevice &file);

} // namespace privatefiles
