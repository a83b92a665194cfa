// Status tips: the provider whose text the status line shows.
//
// Placeholder: TipSetProvider installs nothing until the status tips are built;
// with no status line there is nothing to show.
#pragma once

#include <cstdint>

#include "core/model/status_hints.h"

void TipSetProvider(const StatusTipProvider* provider, bool refreshNow);
// Drops the installed provider (flag 0 also queues the status line's refresh);
// with none installed, as here, nothing happens.
void TipClearProvider(int32_t flag);
// Start-up (no provider, no text) and shut-down (frees the cached text); with
// no status line there is nothing to set up or free.
void TipInit();
void TipFree();
