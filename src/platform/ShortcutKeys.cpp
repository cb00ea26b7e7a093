/*
 * Translates stored shortcuts into Qt, X11 and portal forms, and Qt key combinations back, from
 * the one keys table. Functions that start from a key code find their row through keyForCode() and
 * map the modifier bits separately; fromQt() searches the same rows by Qt key and keypad flag. A
 * key without a row gives an empty result: no value, an empty text, false or keysym 0.
 * keysymName() has a list of its own that has to keep up with the table. The X11 mask functions
 * work only from their arguments, and nothing here keeps changing state, so calls need no order.
 */
#include "ShortcutKeys.h"

#include <QKeySequence>
#include <QStringList>
#include <utility>

namespace ShortcutKeys {
namespace {

// The Qt key alone does not pick a row: Key_7 stands at 0x1A in the main block and at 0x59 on the
// keypad. The key code is unique, and so is the pair of qtKey and keypad, which is why both
// searches may stop at the first match. A new row has to keep it so.
struct Key {
    qint64 keyCode; // the other platform's virtual key code
    Qt::Key qtKey;
    quint32 keysym;
    bool keypad = false;
};

// Letters use the lower-case keysym, which every layout puts on the key's first level.
constexpr Key keys[] = {
    {0x00, Qt::Key_A, 'a'}, {0x0B, Qt::Key_B, 'b'}, {0x08, Qt::Key_C, 'c'}, {0x02, Qt::Key_D, 'd'},
    {0x0E, Qt::Key_E, 'e'}, {0x03, Qt::Key_F, 'f'}, {0x05, Qt::Key_G, 'g'}, {0x04, Qt::Key_H, 'h'},
    {0x22, Qt::Key_I, 'i'}, {0x26, Qt::Key_J, 'j'}, {0x28, Qt::Key_K, 'k'}, {0x25, Qt::Key_L, 'l'},
    {0x2E, Qt::Key_M, 'm'}, {0x2D, Qt::Key_N, 'n'}, {0x1F, Qt::Key_O, 'o'}, {0x23, Qt::Key_P, 'p'},
    {0x0C, Qt::Key_Q, 'q'}, {0x0F, Qt::Key_R, 'r'}, {0x01, Qt::Key_S, 's'}, {0x11, Qt::Key_T, 't'},
    {0x20, Qt::Key_U, 'u'}, {0x09, Qt::Key_V, 'v'}, {0x0D, Qt::Key_W, 'w'}, {0x07, Qt::Key_X, 'x'},
    {0x10, Qt::Key_Y, 'y'}, {0x06, Qt::Key_Z, 'z'},

    {0x1D, Qt::Key_0, '0'}, {0x12, Qt::Key_1, '1'}, {0x13, Qt::Key_2, '2'}, {0x14, Qt::Key_3, '3'},
    {0x15, Qt::Key_4, '4'}, {0x17, Qt::Key_5, '5'}, {0x16, Qt::Key_6, '6'}, {0x1A, Qt::Key_7, '7'},
    {0x1C, Qt::Key_8, '8'}, {0x19, Qt::Key_9, '9'},

    {0x18, Qt::Key_Equal, '='}, {0x1B, Qt::Key_Minus, '-'}, {0x21, Qt::Key_BracketLeft, '['},
    {0x1E, Qt::Key_BracketRight, ']'}, {0x27, Qt::Key_Apostrophe, '\''},
    {0x29, Qt::Key_Semicolon, ';'}, {0x2A, Qt::Key_Backslash, '\\'}, {0x2B, Qt::Key_Comma, ','},
    {0x2C, Qt::Key_Slash, '/'}, {0x2F, Qt::Key_Period, '.'}, {0x32, Qt::Key_QuoteLeft, '`'},

    {0x24, Qt::Key_Return, 0xff0d}, {0x30, Qt::Key_Tab, 0xff09}, {0x31, Qt::Key_Space, 0x20},
    {0x33, Qt::Key_Backspace, 0xff08}, {0x35, Qt::Key_Escape, 0xff1b},
    {0x75, Qt::Key_Delete, 0xffff}, {0x72, Qt::Key_Insert, 0xff63}, // the key in the Help position
    {0x73, Qt::Key_Home, 0xff50}, {0x77, Qt::Key_End, 0xff57}, {0x74, Qt::Key_PageUp, 0xff55},
    {0x79, Qt::Key_PageDown, 0xff56},
    {0x7B, Qt::Key_Left, 0xff51}, {0x7C, Qt::Key_Right, 0xff53}, {0x7D, Qt::Key_Down, 0xff54},
    {0x7E, Qt::Key_Up, 0xff52},

    {0x7A, Qt::Key_F1, 0xffbe}, {0x78, Qt::Key_F2, 0xffbf}, {0x63, Qt::Key_F3, 0xffc0},
    {0x76, Qt::Key_F4, 0xffc1}, {0x60, Qt::Key_F5, 0xffc2}, {0x61, Qt::Key_F6, 0xffc3},
    {0x62, Qt::Key_F7, 0xffc4}, {0x64, Qt::Key_F8, 0xffc5}, {0x65, Qt::Key_F9, 0xffc6},
    {0x6D, Qt::Key_F10, 0xffc7}, {0x67, Qt::Key_F11, 0xffc8}, {0x6F, Qt::Key_F12, 0xffc9},
    {0x69, Qt::Key_F13, 0xffca}, {0x6B, Qt::Key_F14, 0xffcb}, {0x71, Qt::Key_F15, 0xffcc},
    {0x6A, Qt::Key_F16, 0xffcd}, {0x40, Qt::Key_F17, 0xffce}, {0x4F, Qt::Key_F18, 0xffcf},
    {0x50, Qt::Key_F19, 0xffd0}, {0x5A, Qt::Key_F20, 0xffd1},

    {0x52, Qt::Key_0, 0xffb0, true}, {0x53, Qt::Key_1, 0xffb1, true},
    {0x54, Qt::Key_2, 0xffb2, true}, {0x55, Qt::Key_3, 0xffb3, true},
    {0x56, Qt::Key_4, 0xffb4, true}, {0x57, Qt::Key_5, 0xffb5, true},
    {0x58, Qt::Key_6, 0xffb6, true}, {0x59, Qt::Key_7, 0xffb7, true},
    {0x5B, Qt::Key_8, 0xffb8, true}, {0x5C, Qt::Key_9, 0xffb9, true},
    {0x41, Qt::Key_Period, 0xffae, true}, {0x43, Qt::Key_Asterisk, 0xffaa, true},
    {0x45, Qt::Key_Plus, 0xffab, true}, {0x4B, Qt::Key_Slash, 0xffaf, true},
    {0x4E, Qt::Key_Minus, 0xffad, true}, {0x51, Qt::Key_Equal, 0xffbd, true},
    {0x4C, Qt::Key_Enter, 0xff8d, true},
};

// With Shift held Qt reports the shifted symbol; these are the US layout's, whose key positions
// the stored key codes name.
constexpr std::pair<Qt::Key, Qt::Key> shiftedKeys[] = {
    {Qt::Key_Exclam, Qt::Key_1}, {Qt::Key_At, Qt::Key_2}, {Qt::Key_NumberSign, Qt::Key_3},
    {Qt::Key_Dollar, Qt::Key_4}, {Qt::Key_Percent, Qt::Key_5}, {Qt::Key_AsciiCircum, Qt::Key_6},
    {Qt::Key_Ampersand, Qt::Key_7}, {Qt::Key_Asterisk, Qt::Key_8}, {Qt::Key_ParenLeft, Qt::Key_9},
    {Qt::Key_ParenRight, Qt::Key_0}, {Qt::Key_Underscore, Qt::Key_Minus},
    {Qt::Key_Plus, Qt::Key_Equal}, {Qt::Key_BraceLeft, Qt::Key_BracketLeft},
    {Qt::Key_BraceRight, Qt::Key_BracketRight}, {Qt::Key_QuoteDbl, Qt::Key_Apostrophe},
    {Qt::Key_Colon, Qt::Key_Semicolon}, {Qt::Key_Bar, Qt::Key_Backslash},
    {Qt::Key_Less, Qt::Key_Comma}, {Qt::Key_Greater, Qt::Key_Period},
    {Qt::Key_Question, Qt::Key_Slash}, {Qt::Key_AsciiTilde, Qt::Key_QuoteLeft},
    {Qt::Key_Backtab, Qt::Key_Tab},
};

// The pointer leads into the constant table, so it stays valid and nobody frees it. Code 0x00 is a
// real key (A), so an unknown code is told by the null pointer and not by a zero.
const Key *keyForCode(qint64 keyCode)
{
    for (const Key &key : keys) {
        if (key.keyCode == keyCode)
            return &key;
    }
    return nullptr;
}

bool isFunctionKey(qint64 keyCode)
{
    const Key *key = keyForCode(keyCode);
    // Relies on Qt numbering F1 to F20 without gaps.
    return key && key->qtKey >= Qt::Key_F1 && key->qtKey <= Qt::Key_F20;
}

// The keysym names of the keys in the table (as the X and xkb libraries spell them).
QString keysymName(quint32 keysym)
{
    // For letters and digits the keysym equals the character code, and the name is the character
    // itself: 'a' gives "a".
    if ((keysym >= 'a' && keysym <= 'z') || (keysym >= '0' && keysym <= '9'))
        return QString(QChar(char16_t(keysym)));
    // F1 to F20 have consecutive keysyms, so the number is counted from F1: 0xffc2 - 0xffbe + 1 =
    // 5 gives "F5".
    if (keysym >= 0xffbe && keysym <= 0xffd1)
        return QStringLiteral("F%1").arg(keysym - 0xffbe + 1);
    // The same for the keypad digits, counted from zero: 0xffb7 - 0xffb0 = 7 gives "KP_7".
    if (keysym >= 0xffb0 && keysym <= 0xffb9)
        return QStringLiteral("KP_%1").arg(keysym - 0xffb0);
    static const std::pair<quint32, const char *> names[] = {
        {'=', "equal"}, {'-', "minus"}, {'[', "bracketleft"}, {']', "bracketright"},
        {'\'', "apostrophe"}, {';', "semicolon"}, {'\\', "backslash"}, {',', "comma"},
        {'/', "slash"}, {'.', "period"}, {'`', "grave"}, {0x20, "space"},
        {0xff0d, "Return"}, {0xff09, "Tab"}, {0xff08, "BackSpace"}, {0xff1b, "Escape"},
        {0xffff, "Delete"}, {0xff63, "Insert"}, {0xff50, "Home"}, {0xff57, "End"},
        {0xff55, "Page_Up"}, {0xff56, "Page_Down"}, {0xff51, "Left"}, {0xff53, "Right"},
        {0xff54, "Down"}, {0xff52, "Up"}, {0xffae, "KP_Decimal"}, {0xffaa, "KP_Multiply"},
        {0xffab, "KP_Add"}, {0xffaf, "KP_Divide"}, {0xffad, "KP_Subtract"}, {0xffbd, "KP_Equal"},
        {0xff8d, "KP_Enter"},
    };
    for (const auto &[sym, name] : names) {
        if (sym == keysym)
            return QString::fromLatin1(name);
    }
    // A keysym added to the keys table but not covered here ends up empty, and toPortalTrigger()
    // then reports the key as unknown although toQt() and toKeysym() still know it.
    return {};
}

} // namespace

// Modifiers are added in a fixed order with the key name last, whatever the order of the bits. Key
// code 0x11 with CommandFlag and OptionFlag gives "CTRL+ALT+t".
std::optional<QString> toPortalTrigger(const Shortcut &shortcut)
{
    const Key *key = keyForCode(shortcut.keyCode);
    const QString name = key ? keysymName(key->keysym) : QString();
    if (name.isEmpty())
        return std::nullopt;
    QStringList parts;
    if (shortcut.modifierFlags & CommandFlag)
        parts << QStringLiteral("CTRL");
    if (shortcut.modifierFlags & OptionFlag)
        parts << QStringLiteral("ALT");
    if (shortcut.modifierFlags & ShiftFlag)
        parts << QStringLiteral("SHIFT");
    if (shortcut.modifierFlags & ControlFlag)
        parts << QStringLiteral("LOGO");
    parts << name;
    return parts.join(u'+');
}

std::optional<QKeyCombination> toQt(const Shortcut &shortcut)
{
    const Key *key = keyForCode(shortcut.keyCode);
    if (!key)
        return std::nullopt;
    Qt::KeyboardModifiers modifiers;
    if (shortcut.modifierFlags & ShiftFlag)
        modifiers |= Qt::ShiftModifier;
    if (shortcut.modifierFlags & CommandFlag)
        modifiers |= Qt::ControlModifier;
    if (shortcut.modifierFlags & ControlFlag)
        modifiers |= Qt::MetaModifier;
    if (shortcut.modifierFlags & OptionFlag)
        modifiers |= Qt::AltModifier;
    // Keeps a keypad key apart from its twin in the main block. fromQt() needs this bit to find
    // the way back to the same key code: Key_7 with it is 0x59, without it 0x1A.
    if (key->keypad)
        modifiers |= Qt::KeypadModifier;
    return QKeyCombination(modifiers, key->qtKey);
}

// The reverse of toQt(). A shifted symbol is first brought back to the key it sits on, then the
// row is looked up: Shift with Key_Exclam becomes Key_1, which gives key code 0x12 with ShiftFlag.
std::optional<Shortcut> fromQt(QKeyCombination combination)
{
    const Qt::KeyboardModifiers modifiers = combination.keyboardModifiers();
    // Keys that the keypad shares with the main block (Enter aside) differ by the keypad modifier.
    const bool keypad = modifiers.testFlag(Qt::KeypadModifier) || combination.key() == Qt::Key_Enter;
    Qt::Key qtKey = combination.key();
    // Keypad keys are left alone because Key_Asterisk and Key_Plus have rows of their own there;
    // translated to 8 and Equal they would name other keys. Without Shift a symbol such as
    // Key_Exclam is not translated either and finds no row.
    if (!keypad && modifiers.testFlag(Qt::ShiftModifier)) {
        // The loop may run on after a match, since no key on the right of a pair also stands on
        // the left of one.
        for (const auto &[shifted, unshifted] : shiftedKeys) {
            if (shifted == qtKey)
                qtKey = unshifted;
        }
    }
    for (const Key &key : keys) {
        // Both must match: Key_Home with the keypad modifier finds nothing, as Home is listed only
        // outside the keypad.
        if (key.qtKey != qtKey || key.keypad != keypad)
            continue;
        qint64 flags = 0;
        if (modifiers & Qt::ShiftModifier)
            flags |= ShiftFlag;
        if (modifiers & Qt::ControlModifier)
            flags |= CommandFlag;
        if (modifiers & Qt::MetaModifier)
            flags |= ControlFlag;
        if (modifiers & Qt::AltModifier)
            flags |= OptionFlag;
        return Shortcut{key.keyCode, flags};
    }
    return std::nullopt;
}

// An unknown key gives an empty text. Keypad 7 and main-block 7 read the same here, though they
// are different shortcuts.
QString displayText(const Shortcut &shortcut)
{
    const std::optional<QKeyCombination> combination = toQt(shortcut);
    if (!combination)
        return {};
    // The keypad modifier has no text of its own.
    const QKeyCombination shown(combination->keyboardModifiers() & ~Qt::KeypadModifier,
                                combination->key());
    return QKeySequence(shown).toString(QKeySequence::NativeText);
}

// Shift does not count as a modifier here: Shift+A is turned down, F5 alone passes. An unknown key
// is turned down whatever its modifiers, since there is no keysym to grab.
bool isSafeForGlobalGrab(const Shortcut &shortcut)
{
    if (!keyForCode(shortcut.keyCode))
        return false;
    return (shortcut.modifierFlags & (CommandFlag | ControlFlag | OptionFlag))
        || isFunctionKey(shortcut.keyCode);
}

quint32 toKeysym(qint64 keyCode)
{
    const Key *key = keyForCode(keyCode);
    return key ? key->keysym : 0;
}

// Shift and Control have fixed bits in X; Alt and Super come from the map. With the default map,
// CommandFlag and OptionFlag give 0x04 | 0x08 = 0x0C.
std::optional<quint16> toX11Modifiers(qint64 modifierFlags, const X11ModifierMap &map)
{
    quint16 mask = 0;
    if (modifierFlags & ShiftFlag)
        mask |= X11Shift;
    if (modifierFlags & CommandFlag)
        mask |= X11Control;
    if (modifierFlags & OptionFlag) {
        // Leaving the missing modifier out would grab the key with fewer modifiers than the user
        // chose, so there is no mask at all.
        if (!map.alt)
            return std::nullopt;
        mask |= map.alt;
    }
    if (modifierFlags & ControlFlag) {
        if (!map.super)
            return std::nullopt;
        mask |= map.super;
    }
    return mask;
}

// Counts through all subsets of the lock bits, the empty one included. The default map has Caps
// Lock 0x02 and Num Lock 0x10, which gives 0, 0x02, 0x10 and 0x12; with a separate Scroll Lock bit
// there are eight.
QList<quint16> lockCombinations(const X11ModifierMap &map)
{
    QList<quint16> locks{X11CapsLock};
    for (quint16 lock : {map.numLock, map.scrollLock}) {
        // A zero means the lock has no modifier. Such a bit, or one already listed, would only
        // produce the same masks twice.
        if (lock && !locks.contains(lock))
            locks.append(lock);
    }
    QList<quint16> combinations;
    for (int subset = 0; subset < (1 << locks.size()); ++subset) {
        quint16 mask = 0;
        for (int i = 0; i < locks.size(); ++i) {
            // Bit i of the counter decides whether lock i is in the mask.
            if (subset & (1 << i))
                mask |= locks.at(i);
        }
        combinations.append(mask);
    }
    return combinations;
}

// The result can be compared with a mask from toX11Modifiers(). State 0x116 (button 1, Num Lock,
// Control, Caps Lock) becomes 0x16 without the button and 0x04 without the locks, the mask of
// CommandFlag alone.
quint16 significantModifiers(quint16 state, const X11ModifierMap &map)
{
    constexpr quint16 keyboardModifiers = 0xff; // Shift, Lock, Control, Mod1 ... Mod5
    return state & keyboardModifiers & ~(X11CapsLock | map.numLock | map.scrollLock);
}

} // namespace ShortcutKeys
