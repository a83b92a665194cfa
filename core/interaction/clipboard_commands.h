// The clipboard commands (Cut, Copy, Paste, Clear), the colour chooser command,
// the clipboard formats that can be pasted, and the counted colour lists that
// documents store.
//
// With an in-place text editor open in the front sketch the clipboard commands
// and the colour chooser act on the edited text instead of the selection.
#pragma once

#include <cstdint>
#include <span>

#include "core/base/status.h"

// What the clipboard holds, as the shell last reported it.
enum : int32_t {
    kPasteFragment = 0,  // a construction fragment Paste replays into the sketch
    kPasteText = 1,      // plain text, for the text editor
    kPasteEditor = 2,    // the text editor's own format
    kPastePicture = 3,
    kPasteFormatCount = 4,
};

extern int32_t gPasteFormats[kPasteFormatCount];

// Stores the flags; marks command bucket 5 dirty when any of them changed.
void CoreSetPasteFormats(int32_t fragment, int32_t text, int32_t editorFormat, int32_t picture);

// Command state of Paste: the menu text (a string list 1 entry), its state, the
// execute handler and argument; true when enabled.
bool PasteUpdate(const void* record, int32_t parameter, int32_t* text, int32_t* state, int32_t* execute,
                 int32_t* argument);

void CopyCommand();   // execute 53
void CutCommand();    // execute 52
void PasteCommand();  // execute 54
void ClearCommand();  // execute 55
// Execute 47: the colour chooser on the edited text's colour, else on the
// newest selected object's; a confirmed colour is applied (TextEditSetColor).
void ColorOtherCommand(int32_t flag);
