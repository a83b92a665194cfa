// Long-operation feedback: nothing for the first 500 ms, then the wait cursor
// and the operation's caption in the status line, and from 1000 ms on a
// progress window with a bar and, where the operation allows it, Cancel.
// Operations do not nest: one continue flag, one busy flag.
//
// The progress window is the host's (ProgressOpenWindow); without one the
// operation goes on with the wait cursor alone.
#pragma once

#include <cstdint>

struct LongOperation;

// What the polls answer: 1 until the progress window's Cancel clears it; set
// again by every BeginLongOperation.
extern int32_t gLongOpContinue;
// The progress window's Cancel.
void LongOpCancel();
// Set while the wait cursor is shown for an operation; the view shows the
// wait cursor too while it is.
bool LongOpBusy();
