// Stand-ins for entries of modules not built yet. Each is replaced when its
// module lands.
#pragma once

// Installs the undo items of stand-ins after core start-up; none are left.
void ShellInstallPendingItems();
