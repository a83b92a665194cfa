// Starts Planimond: planimond [options] [file.vrk ...]
#include <QApplication>

#include "shell/app.h"

int main(int argc, char* argv[])
{
    QApplication qt(argc, argv);
    QCoreApplication::setOrganizationName("Brennowick");
    QCoreApplication::setApplicationName("Planimond");
    CVellumoxApp& app = TheApp();
    if (!app.InitInstance(QCoreApplication::arguments())) {
        app.ExitInstance();
        return 1;
    }
    const int result = QApplication::exec();
    app.ExitInstance();
    return result;
}
