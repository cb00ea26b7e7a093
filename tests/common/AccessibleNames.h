#pragma once

#include <QAccessible>
#include <QStringList>

// The controls of a window that a screen reader could not name: every control a person works
// (buttons, boxes, fields, sliders, tabs) with no name, and every combo box with no label (on
// Linux Qt names a combo box by its value and gives its label by a relation), each as
// "role (object name, class)".
inline QStringList unnamedControls(QAccessibleInterface *root)
{
    static const QList<QAccessible::Role> controls = {
        QAccessible::PushButton, QAccessible::CheckBox,  QAccessible::RadioButton, QAccessible::ButtonMenu,
        QAccessible::ButtonDropDown, QAccessible::EditableText, QAccessible::Slider, QAccessible::SpinBox,
        QAccessible::PageTab, QAccessible::ComboBox,   QAccessible::Dial,        QAccessible::ListItem,
        QAccessible::TreeItem, QAccessible::Link,      QAccessible::ScrollBar,   QAccessible::HotkeyField,
    };
    QStringList found;
    if (!root)
        return found;
    const QAccessible::Role role = root->role();
    // Hidden controls count too: another tab's, or one shown only in some states. A scroll bar
    // belongs to the view it scrolls, which is named.
    if (controls.contains(role) && role != QAccessible::ScrollBar) {
        bool named = !root->text(QAccessible::Name).trimmed().isEmpty();
        if (role == QAccessible::ComboBox)
            named = !root->relations(QAccessible::Label).isEmpty();
        if (!named) {
            QObject *object = root->object();
            found << QStringLiteral("%1 (%2, %3)")
                         .arg(int(role))
                         .arg(object ? object->objectName() : QString(),
                              object ? QString::fromLatin1(object->metaObject()->className()) : QString());
        }
    }
    // The popup list of a combo box is named by its items.
    if (role == QAccessible::ComboBox)
        return found;
    for (int i = 0; i < root->childCount(); ++i)
        found << unnamedControls(root->child(i));
    return found;
}
