// Pasting stored fragments: a clipboard block holding a custom-tool record
// stream is read back as a tool and replayed into the current sketch, moved so
// that repeated pastes do not land on one another.
//
// The block is outside input: it goes through the document reader's checks,
// and a fragment that fails to read or to replay pastes nothing, leaving the
// sketch as it was.
#pragma once

#include <cstdint>

#include "core/base/rect.h"
#include "core/base/status.h"

struct Sketch;

inline constexpr int32_t kPasteStep = 20;
inline constexpr int32_t kUndoVerbPaste = 26;

// Takes ownership of the MemAlloc block; source is the copied selection's bounds.
StatusCode PasteFragment(uint8_t* block, uint32_t length, const IntRect& source);
// Replays the fragment tool into the current sketch as one undo step.
StatusCode PasteReplay(Sketch* fragment, const IntRect& source);
