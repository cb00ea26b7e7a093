#pragma once

#include <QByteArray>
#include <QString>
#include <functional>
#include <optional>

// The largest file readFileContents() reads unless told otherwise: far beyond any real database
// (50,000 todos take some 30 MB), small enough that a mistaken pick cannot exhaust memory.
constexpr qint64 kFileContentsLimit = qint64(256) << 20;

// The whole content of a file, or nothing (with the reason) when it cannot be opened or read,
// is not a regular file (a device or FIFO would never end, or block before giving a byte) or is
// larger than the limit. Files in Qt's resources (":/...") are read too.
// A large file is read into memory the system is asked to back with large pages, which makes
// reading a database of tens of megabytes several times faster where faulting in memory a page
// at a time is slow.
std::optional<QByteArray> readFileContents(const QString &path, QString *error,
                                           qint64 limit = kFileContentsLimit);

// Starts reading the file at `path` on a thread of its own, for the start, which needs the file
// only after other work: the next readFileContents() of the same path with the same limit waits
// for it and takes what it read, provided the file is still the one it read (the same file, size
// and times); otherwise, and when it failed, that call reads the file itself. One read ahead at a
// time: another replaces it. `whenRead` is given the bytes read, on the reading thread, before
// they are handed on (to begin the work that waits for them).
void readFileContentsAhead(const QString &path, qint64 limit = kFileContentsLimit,
                           std::function<void(const QByteArray &)> whenRead = {});
// Lets go of what was read ahead and not taken.
void dropFileContentsReadAhead();
