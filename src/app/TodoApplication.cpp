#include "TodoApplication.h"

#include "QuiloraVersion.h"

TodoApplication::TodoApplication(int &argc, char **argv)
    : QApplication(argc, argv)
{
    setApplicationName(QStringLiteral("Quilora"));
    setApplicationVersion(quiloraVersion());
    // Ties the windows to the installed quilora.desktop (taskbar icon, launcher badge).
    setDesktopFileName(QStringLiteral("quilora"));
    setQuitOnLastWindowClosed(false);
}

TodoApplication::~TodoApplication() = default;
