// The record by which a module hands the status line its tip text, and the
// pointer hints: tips read from a string list. The status line itself is
// reached through kCoreHooks.
#pragma once

#include <cstdint>

struct StatusTipProvider;

// Hands the caller a 256-byte MemAlloc block with the tip text (null without memory).
using StatusTipTextCallback = void (*)(char** text, const StatusTipProvider* provider);

struct StatusTipProvider {
    StatusTipTextCallback callback;
    uint32_t key;
};

// The provider of pointer hints: its key is the list in the high 16 bits and
// the entry in the low 16 bits.
extern StatusTipProvider gHintTip;

// Shows a hint (string list 16 for every caller) in the status line.
void TipShowHint(uint16_t list, uint16_t entry);

// The hint provider's text callback.
void TipLoadHintText(char** text, const StatusTipProvider* provider);
