// Entries of the platform layer and the shell that the model calls. The
// platform layer defines them; core tests link a recording fake.
#pragma once

#include <cstdint>

struct Sketch;

// Stores the active view's visible area as the sketch's window; false without a view.
bool HostRefreshViewRect(Sketch* sketch);
int32_t StartViewIdleTimer();
void EraseDocumentTraces(void* viewOwner);

// Kinds of user interruption PollUserCancel looks for.
enum : int32_t {
    kCancelKeyPress = 1,
    kCancelClick = 2,
    kCancelEscape = 4,
};

// Looks for and swallows a user interruption of the kinds asked, without waiting.
bool PollUserCancel(int32_t flags);
