#pragma once

#include <QApplication>

// The application object. Quitting is always explicit (menu, signal, session end), never the
// side effect of the last list window closing.
class TodoApplication : public QApplication
{
    Q_OBJECT
public:
    TodoApplication(int &argc, char **argv);
    ~TodoApplication() override;
};
