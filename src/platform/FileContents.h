#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

// The whole content of a file, or nothing (with the reason) when it cannot be opened or read.
// A large file is read into memory the system is asked to back with large pages, which makes
// reading a database of tens of megabytes several times faster where faulting in memory a page
// at a time is slow.
std::optional<QByteArray> readFileContents(const QString &path, QString *error);
