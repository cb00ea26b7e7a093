#pragma once

#include <QString>

class QSaveFile;

namespace savefile {

// Replaces the target with what was written to the QSaveFile. What is still buffered is written
// and checked first: a write that fails there (a full disk) fails the whole save, where commit()
// alone would put a short or empty file in the target's place and report success. False, with
// the reason, when the target was not replaced (it is then untouched).
bool commit(QSaveFile &file, QString *error = nullptr);

} // namespace savefile
