// Pasting stored fragments: a clipboard block holding a custom-tool record
// stream is read back as a tool and replayed into the current sketch.
//
// Stands in for the fragment reader: with no tool reader yet nothing can be
// replayed, so a paste takes the block and pastes nothing.
#pragma once

#include <cstdint>

#include "core/base/rect.h"
#include "core/base/status.h"

// Takes ownership of the MemAlloc block; source is the copied selection's bounds.
StatusCode PasteFragment(uint8_t* block, uint32_t length, const IntRect& source);
