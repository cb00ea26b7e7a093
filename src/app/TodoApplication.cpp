#include "TodoApplication.h"

#include "QuiloraVersion.h"
#include "WindowAccessibility.h"
#include "platform/DesktopEntryId.h"
#include "platform/QtTranslations.h"

TodoApplication::TodoApplication(int &argc, char **argv)
    : QApplication(argc, argv)
{
    setApplicationName(QStringLiteral("Quilora"));
    setApplicationVersion(quiloraVersion());
    // Ties the windows to the installed .desktop file (taskbar icon, launcher badge).
    setDesktopFileName(DesktopEntryId::id());
    setQuitOnLastWindowClosed(false);
    WindowAccessibility::install();
    // Qt's dialogs speak the desktop's language.
    QtTranslations::install(QLocale(), this);
}

TodoApplication::~TodoApplication() = default;
