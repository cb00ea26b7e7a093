#pragma once

#include <QString>
#include <QStringList>
#include <optional>

// The sounds a user can pick by name: the program's own alarm sounds (":/sounds/*.wav") and the
// files of the freedesktop sound theme in the XDG data folders. A name is a file name without
// its extension; the program's own sounds win over the theme's of the same name.
namespace SystemSounds {

// The sound played for a name that names no sound here (a name stored by another computer).
QString fallbackSoundName();

// The name of the sound a stored sound preference plays here: a name of no sound here (the
// other platform's default "Submarine", a name stored by another computer) plays the fallback;
// the user's own choice of a sound that exists here, or of a file, is kept as it is.
QString playedName(const QString &value);

// The folders searched for the theme's sounds, most important first.
QStringList themeFolders();

// Every name, each once, sorted by plain string comparison.
QStringList names();

// The file that plays the name; none for a name of no sound here.
std::optional<QString> fileForName(const QString &name);

// Whether a stored sound preference is a name (no path, no extension) rather than a file path.
bool isSoundName(const QString &value);

} // namespace SystemSounds
