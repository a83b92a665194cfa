// Starts Planimond: planimond [options] [file.vrk ...]
// A second start hands its files to the running copy and ends.
#include <QApplication>
#include <QTextStream>

#include <cstdio>

#include "shell/app.h"
#include "shell/single_instance.h"

int main(int argc, char* argv[])
{
    QApplication qt(argc, argv);
    QCoreApplication::setOrganizationName("Brennowick");
    QCoreApplication::setApplicationName("Planimond");
    QCoreApplication::setApplicationVersion("4.0");
    const CAppCommandLineInfo info = ParseCommandLine(QCoreApplication::arguments());
    if (info.help || info.version) {
        QTextStream(stdout) << (info.help ? CommandLineUsage() : VersionText());
        return 0;
    }
    CVellumoxApp& app = TheApp();
    CSingleInstance instance([&app](const QStringList& paths) { app.OpenRequestedFiles(paths); });
    if (instance.ForwardToRunningCopy(AbsoluteFiles(info)))
        return 0;
    instance.Listen();
    if (!app.InitInstance(QCoreApplication::arguments())) {
        app.ExitInstance();
        return 1;
    }
    const int result = QApplication::exec();
    app.ExitInstance();
    return result;
}
