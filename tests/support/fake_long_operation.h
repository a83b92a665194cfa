// Long-operation feedback for core tests: counts polls and answers "stop" from
// a chosen poll on.
#pragma once

#include <cstdint>

#include "core/base/long_operation.h"

struct FakeLongOperationState {
    int32_t begun = 0;
    int32_t ended = 0;
    int64_t polls = 0;
    int64_t stopAtPoll = -1;  // -1 never
    void (*onPoll)() = nullptr;  // runs inside every poll, as an idle task would
};

extern FakeLongOperationState gFakeLongOperation;
