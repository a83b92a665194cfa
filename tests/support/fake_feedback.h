// A recording fake of the platform's mark feedback: every FeedbackAnimateMark
// call is logged with its slot and objects.
#pragma once

#include <cstdint>
#include <vector>

struct SketchObject;

struct FeedbackCall {
    int32_t slot;
    std::vector<SketchObject*> objects;
};

extern std::vector<FeedbackCall> gFeedbackCalls;
