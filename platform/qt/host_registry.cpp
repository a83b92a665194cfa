/*
 * Storage for the slot table and the menu flag.
 */
#include "platform/qt/host_registry.h"

// Empty braces null every slot until the shell registers.
HostShellServices gHostShell{};
bool gHostMenusReady = false;
