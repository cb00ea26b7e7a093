#pragma once

#include "Shortcut.h"

#include <QKeyCombination>
#include <QList>
#include <QString>
#include <optional>

// The one table between the stored shortcut form (the other platform's virtual key codes and
// modifier mask) and what this platform speaks: Qt keys for the recorder, X11 keysyms and modifier
// masks for the key grabs. Command maps to Ctrl, Control to Meta (Super), Option to Alt.
namespace ShortcutKeys {

// Modifier bits of the stored form.
constexpr qint64 ShiftFlag = qint64(1) << 17;
constexpr qint64 ControlFlag = qint64(1) << 18;
constexpr qint64 OptionFlag = qint64(1) << 19;
constexpr qint64 CommandFlag = qint64(1) << 20;
constexpr qint64 ModifierFlags = ShiftFlag | ControlFlag | OptionFlag | CommandFlag;

// No value for a key code the table does not know. Bits outside the four modifiers are ignored.
std::optional<QKeyCombination> toQt(const Shortcut &shortcut);
// No value for keys without a stored code (a modifier alone, keys of other layouts).
std::optional<Shortcut> fromQt(QKeyCombination combination);
// What the recorder shows, in the desktop's notation ("Ctrl+Shift+T").
QString displayText(const Shortcut &shortcut);

// A system-wide grab of a key without Command, Control or Option would take that key away from
// every other program (plain letters, Return...); only function keys may go without.
bool isSafeForGlobalGrab(const Shortcut &shortcut);

// The trigger the desktop portal's global shortcuts take as preferred ("CTRL+SHIFT+t": the
// modifiers CTRL, ALT, SHIFT, LOGO and the key's keysym name); no value for an unknown key.
std::optional<QString> toPortalTrigger(const Shortcut &shortcut);

// The X11 keysym of a key code; 0 when unknown.
quint32 toKeysym(qint64 keyCode);

// Which X modifier bits (Mod1 8 ... Mod5 128) the server gave Alt, Super, Num Lock and Scroll Lock.
struct X11ModifierMap {
    quint16 alt = 0x08;        // Mod1
    quint16 super = 0x40;      // Mod4
    quint16 numLock = 0x10;    // Mod2
    quint16 scrollLock = 0;    // usually not a modifier at all
};
constexpr quint16 X11Shift = 0x01;
constexpr quint16 X11CapsLock = 0x02;
constexpr quint16 X11Control = 0x04;

// The X modifier mask of the stored modifiers; no value when one of them has no X modifier.
std::optional<quint16> toX11Modifiers(qint64 modifierFlags, const X11ModifierMap &map);
// Every combination of the lock modifiers (Caps Lock, Num Lock, Scroll Lock): a grab is made once
// for each, so that a lit lock key does not break the shortcut.
QList<quint16> lockCombinations(const X11ModifierMap &map);
// The bits of an event's state that take part in matching (the lock bits and pointer buttons left out).
quint16 significantModifiers(quint16 state, const X11ModifierMap &map);

} // namespace ShortcutKeys
