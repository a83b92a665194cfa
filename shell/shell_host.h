// What the shell registers for the platform's host services: its main
// window, status line, documents and views (the bars and dialogs come as
// they are built).
#pragma once

// Fills gHostShell; after the main frame exists.
void ShellRegisterHostServices();
