/*
 * Corrects what assistive technology is told about shortcut recorders and page-switching tool
 * bars. A factory registered with Qt is asked for an interface by class name and object; it
 * answers for the recorder, for a marked tool bar and for that bar's buttons, and leaves the rest
 * to Qt. The mark is a dynamic property set by presentAsTabs, which also makes sure that the
 * factory is installed.
 */
#include "PanelAccessibility.h"

#include "ShortcutRecorder.h"

#include <QAccessibleWidget>
#include <QCoreApplication>
#include <QRegularExpression>
#include <QToolBar>
#include <QToolButton>

namespace PanelAccessibility {

namespace {

const char *const TabsProperty = "quiloraPageTabs";

// Drops each ampersand not followed by another: "&General" becomes "General", and "A && B" loses
// its second one to give "A & B".
QString withoutMnemonic(QString text)
{
    return text.remove(QRegularExpression(QStringLiteral("&(?!&)"))).replace(QStringLiteral("&&"), QStringLiteral("&"));
}

class ShortcutRecorderAccessible final : public QAccessibleWidget
{
public:
    explicit ShortcutRecorderAccessible(ShortcutRecorder *recorder)
        : QAccessibleWidget(recorder, QAccessible::PushButton)
    {
    }

    // Named by its form's label (Qt's default); the shortcut it holds is its description.
    QString text(QAccessible::Text t) const override
    {
        auto *recorder = static_cast<ShortcutRecorder *>(widget());
        switch (t) {
        case QAccessible::Description:
            return recorder->text();
        default:
            return QAccessibleWidget::text(t);
        }
    }
    // The press action is put in front of the base class's actions; doAction() must handle it, as
    // the base class is not asked about it.
    QStringList actionNames() const override { return QStringList{pressAction()} + QAccessibleWidget::actionNames(); }
    void doAction(const QString &action) override
    {
        if (action == pressAction())
            static_cast<ShortcutRecorder *>(widget())->startRecording();
        else
            QAccessibleWidget::doAction(action);
    }
};

class PageTabAccessible final : public QAccessibleWidget
{
public:
    explicit PageTabAccessible(QToolButton *button) : QAccessibleWidget(button, QAccessible::PageTab) {}

    QString text(QAccessible::Text t) const override
    {
        if (t == QAccessible::Name)
            return withoutMnemonic(button()->text());
        return QAccessibleWidget::text(t);
    }
    QAccessible::State state() const override
    {
        QAccessible::State s = QAccessibleWidget::state();
        s.selectable = true;
        // The checked button is the current page, so selection is read from it each time instead
        // of being stored.
        s.selected = button()->isChecked();
        return s;
    }
    QStringList actionNames() const override { return QStringList{pressAction()} + QAccessibleWidget::actionNames(); }
    void doAction(const QString &action) override
    {
        // A click, not setChecked(), so that the button's clicked signal and action run as with
        // the mouse.
        if (action == pressAction())
            button()->click();
        else
            QAccessibleWidget::doAction(action);
    }

private:
    QToolButton *button() const { return static_cast<QToolButton *>(widget()); }
};

// Accepts null because a button may have no parent; an object without the property reads as false.
bool isTabBar(const QObject *object)
{
    return object && object->property(TabsProperty).toBool();
}

// Qt tries the object's own class name, then those of its base classes, so a subclass can arrive
// here under its parent's name. Null passes the request on.
QAccessibleInterface *factory(const QString &className, QObject *object)
{
    if (!object || !object->isWidgetType())
        return nullptr;
    if (className == QLatin1String("ShortcutRecorder"))
        return new ShortcutRecorderAccessible(static_cast<ShortcutRecorder *>(object));
    if (className == QLatin1String("QToolBar") && isTabBar(object))
        return new QAccessibleWidget(static_cast<QWidget *>(object), QAccessible::PageTabList);
    // The bar's own buttons only, not its extension button (a class of its own).
    if (className == QLatin1String("QToolButton") && isTabBar(object->parent())
        && className == QLatin1String(object->metaObject()->className()))
        return new PageTabAccessible(static_cast<QToolButton *>(object));
    return nullptr;
}

} // namespace

void install()
{
    // The static's initialiser runs once, which keeps the factory from being registered again by
    // each recorder or bar.
    static const bool installed = [] {
        QAccessible::installFactory(factory);
        return true;
    }();
    Q_UNUSED(installed)
}

void presentAsTabs(QToolBar *bar)
{
    install();
    // Qt keeps an interface once it is made, so mark the bar before its accessibility is first
    // queried.
    bar->setProperty(TabsProperty, true);
    // The button that shows the tabs a narrow bar has no room for.
    if (auto *more = bar->findChild<QToolButton *>(QStringLiteral("qt_toolbar_ext_button")))
        more->setAccessibleName(QCoreApplication::translate("PanelAccessibility", "More tabs"));
}

} // namespace PanelAccessibility
