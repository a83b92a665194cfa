// The desktop's handler for addresses and paths, and where the help folder is
// looked for.
#pragma once

#include <QStringList>

// The folders the help folder is looked for in, in order; an empty list goes
// back to the program's folder, the install's data folder beside it and the
// user's data folder.
void HelpFolderSetSearchRoots(const QStringList& roots);
