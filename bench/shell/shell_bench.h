// The program as the shell benchmarks start it: one QApplication for the
// process on the offscreen platform, message boxes answered No, and the
// preferences in a temporary folder.
#pragma once

#include <QApplication>
#include <QTemporaryDir>

#include "shell/app.h"

// Kept to the end of the process: the program's static Qt objects (fonts,
// pixmaps) go at exit and need it still there.
inline QApplication& BenchQt()
{
    static int argc = 1;
    static char name[] = "planimond_shell_bench";
    static char* argv[] = {name, nullptr};
    static QApplication* app = new QApplication(argc, argv);
    return *app;
}

inline const QTemporaryDir& BenchFolder()
{
    static const QTemporaryDir folder;
    return folder;
}

inline bool BenchStart()
{
    BenchQt();
    TheApp().SetMessageBoxHook([](const ShellMessage&) { return QMessageBox::No; });
    return TheApp().InitInstance({"planimond", "-pref", BenchFolder().filePath("prefs.dat")});
}
