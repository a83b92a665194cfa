// Starts Planimond: planimond [options] [file.vrk ...]
// A second start hands its files to the running copy and ends.
#include <QApplication>
#include <QTextStream>

#include <cstdio>

#include "core/base/version.h"
#include "shell/app.h"
#include "shell/single_instance.h"

// The arguments as Qt would list them, read before there is an application.
static QStringList ArgumentsOf(int argc, char* argv[])
{
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments.append(QString::fromLocal8Bit(argv[i]));
    return arguments;
}

int main(int argc, char* argv[])
{
    // The usage and the version need no display, so they come before Qt's
    // windowing starts (which ends the program where there is none).
    if (const CAppCommandLineInfo early = ParseCommandLine(ArgumentsOf(argc, argv)); early.help || early.version) {
        QTextStream(stdout) << (early.help ? CommandLineUsage() : VersionText());
        return 0;
    }
    QApplication qt(argc, argv);
    QCoreApplication::setOrganizationName("Brennowick");
    QCoreApplication::setApplicationName("Planimond");
    QCoreApplication::setApplicationVersion(kProgramVersion);
    const CAppCommandLineInfo info = ParseCommandLine(QCoreApplication::arguments());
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
