#include "TodoWindowController.h"

#include <QApplication>

namespace {
TodoWindowController *s_installed = nullptr;
} // namespace

void TodoWindowController::playDenyingSound()
{
    QApplication::beep();
}

TodoWindowController &TodoWindowController::current()
{
    static TodoWindowController fallback;
    return s_installed ? *s_installed : fallback;
}

void TodoWindowController::setCurrent(TodoWindowController *controller)
{
    s_installed = controller;
}
