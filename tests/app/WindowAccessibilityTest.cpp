/*
 * Asks Qt for the accessible interface of several widgets and checks that, once
 * WindowAccessibility is installed, top-level plain widgets report the window role with their
 * title as name, while a child widget and a dialog keep their own roles.
 */
#include "app/WindowAccessibility.h"

#include <QAccessible>
#include <QDialog>
#include <QWidget>
#include <gtest/gtest.h>

namespace {

// Q_OBJECT gives the subclass a class name of its own in the meta-object.
class PlainWindow : public QWidget
{
    Q_OBJECT
};

class OwnDialog : public QDialog
{
    Q_OBJECT
};

TEST(WindowAccessibilityTest, PlainWidgetWindowsAreWindowsAndTheRestKeepTheirRoles)
{
    // Installed before the first interface is queried, so that it can take part in all the lookups
    // below.
    WindowAccessibility::install();
    PlainWindow window;
    window.setWindowTitle(QStringLiteral("Groceries"));
    auto *child = new QWidget(&window);
    OwnDialog dialog;
    QWidget bare;
    bare.setWindowTitle(QStringLiteral("Bare"));

    const struct {
        const char *name;
        QObject *object;
        QAccessible::Role role;
        const char *accessibleName;
    } cases[] = {
        {"SubclassedWindow", &window, QAccessible::Window, "Groceries"},
        {"PlainQWidgetWindow", &bare, QAccessible::Window, "Bare"},
        {"ChildWidget", child, QAccessible::Client, nullptr},
        {"DialogSubclass", &dialog, QAccessible::Dialog, nullptr},
    };
    for (const auto &c : cases) {
        QAccessibleInterface *face = QAccessible::queryAccessibleInterface(c.object);
        ASSERT_TRUE(face) << c.name;
        EXPECT_EQ(face->role(), c.role) << c.name;
        if (c.accessibleName) {
            EXPECT_EQ(face->text(QAccessible::Name), QString::fromLatin1(c.accessibleName)) << c.name;
        }
    }
}

} // namespace

#include "WindowAccessibilityTest.moc"
