/*
 * Gives the default deny sound, the system beep through QApplication.
 */
#include "TodoWindowController.h"

#include <QApplication>

void TodoWindowController::playDenyingSound()
{
    QApplication::beep();
}
