#include "fake_feedback.h"

#include "core/geometry/marks.h"

std::vector<FeedbackCall> gFeedbackCalls;

void FeedbackAnimateMark(std::span<SketchObject* const> objects, int32_t slot)
{
    gFeedbackCalls.push_back({slot, std::vector<SketchObject*>(objects.begin(), objects.end())});
}
