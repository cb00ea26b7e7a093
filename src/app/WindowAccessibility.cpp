#include "WindowAccessibility.h"

#include <QAccessibleWidget>
#include <QWidget>

namespace WindowAccessibility {

namespace {

// Whether the widget's nearest class of Qt's own is QWidget itself: a class built on QDialog or
// QMainWindow has a fitting interface already.
bool isPlainWidget(const QObject *object)
{
    for (const QMetaObject *meta = object->metaObject(); meta; meta = meta->superClass()) {
        const char *name = meta->className();
        if (name[0] == 'Q' && name[1] >= 'A' && name[1] <= 'Z')
            return qstrcmp(name, "QWidget") == 0;
    }
    return false;
}

QAccessibleInterface *factory(const QString &className, QObject *object)
{
    // Asked once per class up the hierarchy: answered for the object's own class only.
    if (!object || !object->isWidgetType() || className != QLatin1String(object->metaObject()->className()))
        return nullptr;
    auto *widget = static_cast<QWidget *>(object);
    if (!widget->isWindow() || !isPlainWidget(object))
        return nullptr;
    return new QAccessibleWidget(widget, QAccessible::Window);
}

} // namespace

void install()
{
    static const bool installed = [] {
        QAccessible::installFactory(factory);
        return true;
    }();
    Q_UNUSED(installed)
}

} // namespace WindowAccessibility
