// Status tips. The status line shows the tip of one provider that the core
// keeps installed: the selection summary while an arrow is the tool, a prompt
// while a tool runs, a hint while the pointer rests somewhere. The tip's text
// is cached here and recomputed only when it has been marked invalid: a new
// provider, or the same callback under another key.
#pragma once

#include <cstdint>

#include "core/model/status_hints.h"

// No provider, text invalid (core start-up).
void TipInit();
// Nothing when the same callback with the same key is installed; otherwise
// installs a copy and marks the text invalid.
void TipSetProvider(const StatusTipProvider* provider, bool refreshNow);
// When a provider is installed, removes it and marks the text invalid.
void TipClearProvider(int32_t flag);
// The cached text (null for none), recomputed first when invalid; *text is
// owned here. Answers whether it was recomputed.
bool TipGetText(const char** text);
// Frees the cached text (core shut-down).
void TipFree();
