// The tool-folder scan: a low-priority idle task that walks the tool folder one
// directory entry per pass and hands every document in it (".vrk" in any
// letter case; symbolic links to documents as their targets) to the custom-tool
// menu. Shortcuts here are symbolic links; a ".lnk" name means nothing special.
//
// The folder is looked for beside the program, then in the user's data folder
// (an absolute folder name is taken as it is); a missing folder ends the scan
// without a word. Subfolders are not entered.
#pragma once

#include <string>

// The folder's name: "Tool Folder" unless the command line named another.
extern std::string gToolFolderPath;

// Where the documents found go: the document's path and its display name
// (the file name, or the link's own name for a link). Null drops them; the
// custom-tool menu's reader (ToolFolderHandToToolMenu) takes them until set.
using ToolFolderConsumer = void (*)(const char* path, const char* displayName);
void ToolFolderSetConsumer(ToolFolderConsumer consumer);
void ToolFolderHandToToolMenu(const char* path, const char* displayName);
// The folders searched in turn; empty ones are skipped. Set by start-up and
// tests; the default is the program's folder, then the user's data folder.
void ToolFolderSetSearchRoots(std::string programFolder, std::string dataFolder);
// True while the scan task is registered.
bool ToolFolderScanPending();
