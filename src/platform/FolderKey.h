#pragma once

#include <QString>

// A short name for a folder that stays the same however the folder is reached (through a symbolic
// link, with "..", with a trailing slash): 12 hexadecimal digits of its canonical path's SHA-1.
// Things of a data folder that live elsewhere (its instance socket, its recovery file) carry it.
QString folderKey(const QString &folder);
