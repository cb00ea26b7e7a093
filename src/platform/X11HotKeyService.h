#pragma once

#include "HotKeyService.h"
#include "ShortcutKeys.h"
#include "X11KeyGrab.h"

#include <QAbstractNativeEventFilter>
#include <QHash>
#include <map>
#include <vector>

struct xcb_connection_t;
typedef struct _XCBKeySymbols xcb_key_symbols_t;

// Global shortcuts through passive key grabs on the root windows of the application's X
// connection, one grab per lock-key combination. Key events arrive through Qt's native event
// filter; an auto-repeated press does not run the action again.
class X11HotKeyService final : public HotKeyService, public QAbstractNativeEventFilter
{
    Q_OBJECT
public:
    // No service when the application does not run on X11.
    static std::unique_ptr<X11HotKeyService> create(QObject *parent = nullptr);

    X11HotKeyService(xcb_connection_t *connection, QObject *parent = nullptr);
    ~X11HotKeyService() override;

    bool registerHotKey(const QString &id, const Shortcut &shortcut,
                        std::function<void()> action) override;
    void unregisterHotKey(const QString &id) override;
    void unregisterAll() override;
    bool isAvailable() const override { return true; }

    bool nativeEventFilter(const QByteArray &eventType, void *message, qintptr *result) override;

private:
    struct Binding {
        Shortcut shortcut;
        std::vector<uint8_t> keycodes;
        uint16_t modifiers = 0;
        std::vector<std::unique_ptr<X11KeyGrab>> grabs;
        std::function<void()> action;
    };

    void readModifierMap();
    std::vector<uint8_t> keycodesFor(quint32 keysym) const;
    void run(const QString &id);

    xcb_connection_t *m_connection;
    xcb_key_symbols_t *m_symbols = nullptr;
    std::vector<uint32_t> m_roots;
    ShortcutKeys::X11ModifierMap m_modifierMap;
    std::map<QString, Binding> m_bindings;
    QHash<uint8_t, uint32_t> m_lastRelease; // keycode -> time of its last release
};
