// Long-operation feedback: nothing for the first 500 ms, then the wait cursor
// and the operation's caption in the status line, and from 1000 ms on a
// progress window with a bar and, where the operation allows it, Cancel.
// Operations do not nest: one continue flag, one busy flag.
//
// The progress window is the shell's: it registers its methods at start-up,
// and without them the operation goes on with the wait cursor alone.
#pragma once

#include <cstdint>

struct LongOperation;

// The shell's progress window. open answers null when no window could be made.
struct ProgressWindowMethods {
    void* (*open)(const char* caption, int32_t range, bool cancellable);
    // Moves the bar and lets pending events run (Cancel among them).
    void (*step)(void* window, int32_t position);
    void (*close)(void* window);
};

// Null leaves the operations without a window.
void LongOpSetProgressWindow(const ProgressWindowMethods* methods);

// What the polls answer: 1 until the progress window's Cancel clears it; set
// again by every BeginLongOperation.
extern int32_t gLongOpContinue;
// The progress window's Cancel.
void LongOpCancel();
// Set while the wait cursor is shown for an operation; the view shows the
// wait cursor too while it is.
bool LongOpBusy();
