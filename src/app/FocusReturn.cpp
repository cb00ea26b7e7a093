#include "FocusReturn.h"

#include "listwindow/TodoWindow.h"

#include <QApplication>
#include <QTimer>
#include <QWindow>

FocusReturn::FocusReturn()
    : m_window(QApplication::activeWindow())
{
}

FocusReturn::~FocusReturn()
{
    // After the command that asked has acted on the answer (it may delete the note).
    QTimer::singleShot(0, qApp, [window = m_window] {
        if (QWidget *target = windowToActivate(window)) {
            target->raise();
            target->activateWindow();
        }
    });
}

QWidget *FocusReturn::windowToActivate(QWidget *remembered)
{
    // Another dialog opened meanwhile keeps the keys, as does a shown window that has them.
    if (QApplication::activeModalWidget())
        return nullptr;
    if (const QWindow *focused = QGuiApplication::focusWindow(); focused && focused->isVisible())
        return nullptr;
    if (remembered && remembered->isVisible())
        return remembered;
    for (QWidget *widget : QApplication::topLevelWidgets())
        if (qobject_cast<TodoWindow *>(widget) && widget->isVisible())
            return widget;
    return nullptr;
}
