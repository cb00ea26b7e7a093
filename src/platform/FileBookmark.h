#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

// Bookmarks through which the program finds a chosen file again after a restart. Linux needs no
// access grant, so a bookmark is a small record of the file's absolute path (a property list);
// resolving it checks that the file still exists. Starting and stopping access are nothing here.
namespace filebookmark {

// The bookmark of an existing file; none for a relative path or a missing file.
std::optional<QByteArray> create(const QString &path);
// The absolute path the bookmark records, when that file exists; none for damaged data.
std::optional<QString> resolve(const QByteArray &bookmark);

} // namespace filebookmark
