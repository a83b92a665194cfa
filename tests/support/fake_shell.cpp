/*
 * Logs what links open and supplies the help folder a test sets.
 */
#include "fake_shell.h"

#include <cstring>

#include "core/base/memory.h"
#include "core/files/links.h"

FakeShell gFakeShell;

void FakeShellReset()
{
    gFakeShell = {};
}

bool OpenWithShell(const char* pathOrAddress)
{
    gFakeShell.opened.emplace_back(pathOrAddress);
    return gFakeShell.openAnswer;
}

char* GetHelpFolder()
{
    if (!gFakeShell.hasHelpFolder)
        return nullptr;
    const size_t n = gFakeShell.helpFolder.size();
    // Each call allocates a new block, with one byte for the terminating zero. A failed allocation
    // answers null, just as having no folder does.
    char* copy = static_cast<char*>(MemAlloc(n + 1, 0));
    if (copy)
        std::memcpy(copy, gFakeShell.helpFolder.c_str(), n + 1);
    return copy;
}
