#pragma once

#include <QDateTime>
#include <QString>

// A file the program cannot read is never written over: it is kept aside under a name of its own
// beside it, "<name>.unreadable-<yyyyMMdd-HHmmss>[-n].<extension>", for the user to repair or
// open.
namespace keptaside {

// The first such name that is free now, for a file kept aside at the time.
QString pathFor(const QString &path, const QDateTime &when);
// Renames the file to `aside` (never over an existing file). False, with the reason, when it
// cannot; true when there is nothing left at the path to keep.
bool move(const QString &path, const QString &aside, QString *error);
// Copies the regular file's bytes to `aside` (a new private file, never over an existing one),
// for a file whose name must stay where it is. False, with the reason, when it cannot.
bool copy(const QString &path, const QString &aside, QString *error);

} // namespace keptaside
