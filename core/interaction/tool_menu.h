// The custom-tool menu: the fixed tool commands and every custom tool that can
// be used, of the front document, the other open documents and the documents
// of the tool folder, built through the platform's menu entry. Items are
// owner-drawn: the menu record maps each item id back to its tool and gives
// its text. The same builder makes the copy-from menu of Document Options.
//
// The tool-folder documents are held here: each one's tool list, taken over
// from the document read at start-up, under its name.
#pragma once

#include <cstdint>

#include "core/base/status.h"

struct ToolList;

enum : int32_t {
    kToolMenuToolbox = 0,
    kToolMenuCopyFrom = 1,
};

// The fixed commands, as an entry's index while its list is null.
enum : int32_t {
    kToolMenuCreate = 0,
    kToolMenuOptions = 1,
    kToolMenuScriptView = 2,
};

inline constexpr int32_t kToolMenuFirstId = 1;
inline constexpr int32_t kFolderNameMax = 35;
inline constexpr int32_t kToolMenuNameMax = 80;

struct ToolMenuEntry {
    int32_t id;
    ToolList* list;  // null for a fixed command, a header or a separator
    int32_t index;   // the tool's entry, or the command
    int16_t text;    // string list 3 entry of a fixed item or header; -1 a tool; -2 a separator
    bool enabled;
    bool checked;
};

struct ToolMenu {
    int32_t mode;
    ToolMenuEntry* entries;
    int32_t count;
    int32_t capacity;
};

// Whether the front document (unless ignored), another open document or a
// tool-folder document has a tool.
bool ToolMenuHasTools(bool ignoreFront);
// Appends the items to the menu; false (the table freed) when memory runs out.
bool ToolMenuBuild(void* menu, ToolMenu* record, void* frontDocument);
// The chosen item; true when it was one of the record's.
bool ToolMenuPick(int32_t id, ToolMenu* record, bool shift);
// The text of an item into the buffer; false for an unknown id.
bool ToolMenuItemText(const ToolMenu* record, int32_t id, char* buffer, int32_t size);
const ToolMenuEntry* ToolMenuFind(const ToolMenu* record, int32_t id);
void ToolMenuFree(ToolMenu* record);

// Reads one tool-folder document and keeps its tools under the name (cut to 35
// characters). A document that cannot be read, has no tools, or is asked for
// while another read runs is skipped with the reader's status.
StatusCode ToolMenuLoadFolderDoc(const char* path, const char* name);
int32_t ToolMenuFolderCount();
ToolList* ToolMenuFolderList(int32_t i, const char** name);
// Frees the tool-folder lists (core shut-down).
void ToolMenuFreeFolderDocs();
