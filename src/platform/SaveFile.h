#pragma once

#include <QString>
#include <optional>

class QSaveFile;

namespace savefile {

// Replaces the target with what was written to the QSaveFile. What is still buffered is written
// and checked first: a write that fails there (a full disk) fails the whole save, where commit()
// alone would put a short or empty file in the target's place and report success. False, with
// the reason, when the target was not replaced (it is then untouched).
bool commit(QSaveFile &file, QString *error = nullptr);

// The file a save of `path` in the program's own folders replaces. A symbolic link there is the
// user's and is followed to the regular file it leads to (a link to nothing, to the file it
// names), which is then replaced beside itself so that the link stays a link. Nothing, with the
// reason, when the path or the end of its links is a folder, a device or a pipe, or the links go
// round: such a thing is never written over.
std::optional<QString> targetOf(const QString &path, QString *error = nullptr);

// For a folder other users can write to: true when nothing is at the path or it is a regular file
// of this user's, not a link, and so may be replaced by a rename. False, with the reason, for a
// link (whoever made it), a file of another user's (when others can write in its folder) or
// anything else, which is left alone.
bool mayReplaceShared(const QString &path, QString *error = nullptr);

} // namespace savefile
