// Long-operation feedback the platform layer provides: a wait cursor after
// 500 ms, a progress window with Cancel after 1000 ms. The core polls it while
// it works and abandons the work when the user asked to stop.
#pragma once

#include <cstdint>

struct LongOperation;

// Starts the feedback with entry caption of string list 19 as its caption;
// null when it cannot be shown (the work then runs without feedback).
LongOperation* BeginLongOperation(uint16_t caption, int32_t progress, int32_t progressLimit);

// One feedback step; false when the user asked to stop. A null record never stops.
bool PollLongOperation(bool flag, LongOperation* operation);

// Ends the feedback and frees the record; null is allowed.
void EndLongOperation(LongOperation* operation);
