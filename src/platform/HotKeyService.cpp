#include "HotKeyService.h"

#include "X11HotKeyService.h"

#include <QGuiApplication>

namespace {

class NullHotKeyService final : public HotKeyService
{
public:
    using HotKeyService::HotKeyService;
    bool registerHotKey(const QString &, const Shortcut &, std::function<void()>) override
    {
        return false;
    }
    void unregisterHotKey(const QString &) override {}
    void unregisterAll() override {}
    bool isAvailable() const override { return false; }
};

} // namespace

std::unique_ptr<HotKeyService> HotKeyService::create(QObject *parent)
{
    if (QGuiApplication::platformName() == u"xcb") {
        if (auto service = X11HotKeyService::create(parent))
            return service;
    }
    qInfo("global shortcuts unavailable on the \"%s\" platform",
          qPrintable(QGuiApplication::platformName()));
    return std::make_unique<NullHotKeyService>(parent);
}
