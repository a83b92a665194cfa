// A recording fake of the shell services links use: OpenWithShell logs each
// address and answers what the test set; GetHelpFolder hands out a copy of the
// folder the test set (none by default).
#pragma once

#include <string>
#include <vector>

struct FakeShell {
    bool openAnswer = true;
    bool hasHelpFolder = false;
    std::string helpFolder;
    std::vector<std::string> opened;
};

extern FakeShell gFakeShell;

void FakeShellReset();
