#include "fake_feedback.h"

#include "core/geometry/marks.h"
#include "core/model/draw.h"

std::vector<FeedbackCall> gFeedbackCalls;

void FeedbackAnimateMark(std::span<SketchObject* const> objects, int32_t slot)
{
    gFeedbackCalls.push_back({slot, std::vector<SketchObject*>(objects.begin(), objects.end())});
}

// The marquee is drawn only on screen; core tests check the selection it makes.
void FeedbackMarquee(const IntRect&, const IntRect&, GraphicsPort*) {}
int32_t FeedbackAlwaysTrue()
{
    return 1;
}
