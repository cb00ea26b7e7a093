#pragma once

#include <QtGlobal>

// A global keyboard shortcut in its stored form: the other platform's virtual key code and
// modifier mask, kept as they are in records so files move between machines unchanged.
struct Shortcut {
    qint64 keyCode = 0;
    qint64 modifierFlags = 0;
    bool operator==(const Shortcut &other) const = default;
};
