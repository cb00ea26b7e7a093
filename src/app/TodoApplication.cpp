#include "TodoApplication.h"

TodoApplication::TodoApplication(int &argc, char **argv)
    : QApplication(argc, argv)
{
    setApplicationName(QStringLiteral("Quilora"));
    setQuitOnLastWindowClosed(false);
}

TodoApplication::~TodoApplication() = default;
