#pragma once

#include <QString>

// The program's version, set once in the top-level CMakeLists.txt.
inline QString quiloraVersion()
{
    return QStringLiteral(QUILORA_VERSION);
}
