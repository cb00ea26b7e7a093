/*
 * Grabs key combinations on the X root windows and runs an action when one is pressed. Registering
 * translates a shortcut to keycodes and modifier bits, using the modifier map read from the server
 * at construction, and keeps the resulting grabs in a binding under its id. The native event
 * filter compares incoming key events with those bindings and queues a match; the action is looked
 * up by id again when the queued call runs. Dropping a binding gives up its grabs.
 */
#include "X11HotKeyService.h"

#include <QGuiApplication>
#include <algorithm>
#include <cstdlib>
#include <xcb/xcb.h>
#include <xcb/xcb_keysyms.h>

namespace {

constexpr quint32 NumLockKeysym = 0xff7f;
constexpr quint32 ScrollLockKeysym = 0xff14;
constexpr quint32 AltKeysyms[] = {0xffe9, 0xffea};   // Alt_L, Alt_R
constexpr quint32 SuperKeysyms[] = {0xffeb, 0xffec}; // Super_L, Super_R

} // namespace

std::unique_ptr<X11HotKeyService> X11HotKeyService::create(QObject *parent)
{
    // The interface is null when Qt runs on another platform, such as Wayland.
    auto *x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    if (!x11 || !x11->connection())
        return nullptr;
    return std::make_unique<X11HotKeyService>(x11->connection(), parent);
}

// The connection is borrowed from the caller and never closed here, while the symbol table is
// owned and freed in the destructor. The symbols must exist before the modifier map is read, as
// that looks up keysyms in them.
X11HotKeyService::X11HotKeyService(xcb_connection_t *connection, QObject *parent)
    : HotKeyService(parent)
    , m_connection(connection)
    , m_symbols(xcb_key_symbols_alloc(connection))
{
    for (xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(connection)); it.rem;
         xcb_screen_next(&it))
        m_roots.push_back(it.data->root);
    readModifierMap();
    QCoreApplication::instance()->installNativeEventFilter(this);
}

X11HotKeyService::~X11HotKeyService()
{
    if (auto *app = QCoreApplication::instance())
        app->removeNativeEventFilter(this);
    m_bindings.clear(); // releases the grabs while the symbols are still there
    xcb_key_symbols_free(m_symbols);
}

void X11HotKeyService::readModifierMap()
{
    xcb_get_modifier_mapping_reply_t *reply =
        xcb_get_modifier_mapping_reply(m_connection, xcb_get_modifier_mapping(m_connection), nullptr);
    if (!reply)
        return;
    // One flat array, eight rows of perModifier keycodes: with 4 per row, Mod4 (row 6) starts at
    // index 24 and has bit 64. Unused slots hold 0.
    const xcb_keycode_t *keycodes = xcb_get_modifier_mapping_keycodes(reply);
    const int perModifier = reply->keycodes_per_modifier;
    ShortcutKeys::X11ModifierMap found{0, 0, 0, 0};
    // Modifiers 0-2 are Shift, Lock and Control; Mod1 ... Mod5 are assigned by the server.
    for (int modifier = 3; modifier < 8; ++modifier) {
        const quint16 bit = quint16(1 << modifier);
        for (int k = 0; k < perModifier; ++k) {
            const xcb_keycode_t keycode = keycodes[modifier * perModifier + k];
            if (keycode == 0)
                continue;
            for (int column = 0; column < 4; ++column) {
                const quint32 keysym = xcb_key_symbols_get_keysym(m_symbols, keycode, column);
                // The first modifier found to carry a key wins; later ones do not replace it.
                if (keysym == NumLockKeysym && !found.numLock)
                    found.numLock = bit;
                else if (keysym == ScrollLockKeysym && !found.scrollLock)
                    found.scrollLock = bit;
                else if (std::find(std::begin(AltKeysyms), std::end(AltKeysyms), keysym)
                             != std::end(AltKeysyms) && !found.alt)
                    found.alt = bit;
                else if (std::find(std::begin(SuperKeysyms), std::end(SuperKeysyms), keysym)
                             != std::end(SuperKeysyms) && !found.super)
                    found.super = bit;
            }
        }
    }
    free(reply);
    const ShortcutKeys::X11ModifierMap defaults;
    m_modifierMap.alt = found.alt ? found.alt : defaults.alt;
    m_modifierMap.super = found.super ? found.super : defaults.super;
    m_modifierMap.numLock = found.numLock ? found.numLock : defaults.numLock;
    // Scroll Lock gets no default: zero stays when no modifier carries it.
    m_modifierMap.scrollLock = found.scrollLock;
}

std::vector<uint8_t> X11HotKeyService::keycodesFor(quint32 keysym) const
{
    std::vector<uint8_t> result;
    // The library allocates this list, ends it with XCB_NO_SYMBOL and may return null; freeing it
    // is left to us.
    xcb_keycode_t *keycodes = xcb_key_symbols_get_keycode(m_symbols, keysym);
    for (xcb_keycode_t *k = keycodes; k && *k != XCB_NO_SYMBOL; ++k)
        result.push_back(*k);
    free(keycodes);
    return result;
}

bool X11HotKeyService::registerHotKey(const QString &id, const Shortcut &shortcut,
                                      std::function<void()> action)
{
    // Done first, so that a shortcut registered again does not clash with its own old binding;
    // when a check below refuses the new one, the id is left with none.
    unregisterHotKey(id);
    const QString text = ShortcutKeys::displayText(shortcut);
    if (!ShortcutKeys::isSafeForGlobalGrab(shortcut)) {
        qWarning("Warning! Global shortcut %s (key code %lld, modifiers 0x%llx) refused: unknown "
                 "key or no modifier",
                 qPrintable(id), shortcut.keyCode, shortcut.modifierFlags);
        return false;
    }
    const std::optional<quint16> modifiers =
        ShortcutKeys::toX11Modifiers(shortcut.modifierFlags, m_modifierMap);
    const std::vector<uint8_t> keycodes = keycodesFor(ShortcutKeys::toKeysym(shortcut.keyCode));
    if (!modifiers || keycodes.empty()) {
        qWarning("Warning! Global shortcut %s cannot be typed on this keyboard", qPrintable(text));
        return false;
    }
    // The X server refuses a combination only when another client holds it, so a clash between two
    // of our own ids has to be found here.
    for (const auto &[otherId, other] : m_bindings) {
        if (other.keycodes == keycodes && other.modifiers == *modifiers) {
            qWarning("Warning! Global shortcut %s is already used by %s", qPrintable(text),
                     qPrintable(otherId));
            return false;
        }
    }

    Binding binding{shortcut, keycodes, *modifiers, {}, std::move(action)};
    for (uint32_t root : m_roots) {
        for (uint8_t keycode : keycodes) {
            // A passive grab matches the modifier state exactly, so with Num Lock on the plain
            // combination would not fire. Each keycode is therefore grabbed once per lock
            // combination: 2 keycodes and 4 combinations make 8 grabs on one root.
            for (quint16 locks : ShortcutKeys::lockCombinations(m_modifierMap)) {
                auto grab = std::make_unique<X11KeyGrab>(m_connection, root, keycode,
                                                         quint16(*modifiers | locks));
                if (!grab->isGrabbed()) {
                    qWarning("Warning! Global shortcut %s is taken by another program",
                             qPrintable(text));
                    return false; // the grabs made so far are released with the binding
                }
                binding.grabs.push_back(std::move(grab));
            }
        }
    }
    xcb_flush(m_connection);
    m_bindings.emplace(id, std::move(binding));
    return true;
}

void X11HotKeyService::unregisterHotKey(const QString &id)
{
    m_bindings.erase(id);
}

void X11HotKeyService::unregisterAll()
{
    m_bindings.clear();
}

bool X11HotKeyService::nativeEventFilter(const QByteArray &eventType, void *message, qintptr *)
{
    if (eventType != "xcb_generic_event_t" || m_bindings.empty())
        return false;
    const auto *event = static_cast<const xcb_generic_event_t *>(message);
    // The top bit marks an event made with SendEvent and is not part of the type.
    const uint8_t type = event->response_type & ~0x80;
    if (type != XCB_KEY_PRESS && type != XCB_KEY_RELEASE)
        return false;
    const auto *key = reinterpret_cast<const xcb_key_press_event_t *>(event);
    // Grabbed keys are reported relative to the root window; keys typed into our own windows are
    // left to Qt.
    if (std::find(m_roots.begin(), m_roots.end(), key->event) == m_roots.end())
        return false;
    const quint16 state = ShortcutKeys::significantModifiers(key->state, m_modifierMap);
    for (const auto &[id, binding] : m_bindings) {
        if (binding.modifiers != state
            || std::find(binding.keycodes.begin(), binding.keycodes.end(), key->detail)
                   == binding.keycodes.end())
            continue;
        // A matching release is kept from Qt too, but only noted: after a release at time 5000, a
        // press at 5000 is a repeat and one at 5200 runs the action.
        if (type == XCB_KEY_RELEASE) {
            m_lastRelease.insert(key->detail, key->time);
        } else if (m_lastRelease.value(key->detail, 0) != key->time) {
            // An auto-repeated press comes with the same time as the release before it.
            QMetaObject::invokeMethod(this, [this, id = id] { run(id); }, Qt::QueuedConnection);
        }
        return true;
    }
    return false;
}

void X11HotKeyService::run(const QString &id)
{
    const auto it = m_bindings.find(id);
    // Not found when the shortcut was unregistered between the key press and this queued call.
    if (it == m_bindings.end() || !it->second.action)
        return;
    // A copy: the action may unregister its own shortcut.
    const std::function<void()> action = it->second.action;
    action();
}
