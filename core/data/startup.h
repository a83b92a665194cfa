// Core start-up and shut-down, and the quit request the shell polls.
//
// CoreStartup is the one place where the core is brought up and where every
// module registers what it needs (undo item types, string globals); a module
// that tests or the program need must be installed here. Start-up runs once
// before the platform layer starts; on any failure it undoes what it did, so
// that a failed start leaves nothing allocated.
#pragma once

#include <cstdint>

#include "core/files/preferences.h"

// The Quit command's request: the flag, value A (save the preferences file at
// shut-down) and value B (handed back to the shell).
struct QuitRequest {
    int32_t pending;
    int32_t saveOnExit;
    int32_t value;
};

extern QuitRequest gQuitRequest;

// prefOption is the "pref" command-line option (or null), configFolder the
// user's configuration folder (or null): they choose the preferences file.
// False, with everything undone, when a step fails.
bool CoreStartup(const char* prefOption, const char* configFolder);
// Saves the preferences when the quit request asked for it, then frees what
// start-up took.
void CoreShutdown();

int32_t CoreRequestQuit(int32_t saveOnExit, int32_t value);
// Nonzero while a quit is pending, filling both values; otherwise 0 and the
// outputs are left alone.
int32_t CoreQuitRequested(int32_t* saveOnExit, int32_t* value);
// Clears the flag; the values stay for CoreShutdown.
void CoreClearQuitRequest();

// The memory manager's last resort, reached only through MemCheckLow, never
// from an allocation that can fail with status 100 instead. It takes the
// reserves back when it can; only when they are spent and cannot be retaken,
// after alert 100 has been shown, does it end the process with exit code 1.
void OutOfMemoryExit();

// ---- Platform services (the platform layer defines them) ----

// Registers the tool-folder scan as an idle task of priority 2.
void ScheduleToolFolderScan();
