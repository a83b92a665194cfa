// The listener stack: oldest first, other sketches skipped, removal anywhere,
// also from inside a callback.
#include <gtest/gtest.h>

#include <vector>

#include "core/model/sketch_listeners.h"
#include "core/model/sketch.h"
#include "sketch_fixture.h"

namespace {

std::vector<int> gCalls;

// The listener's data must point to an int that outlives the registration; the ids gathered in
// gCalls then show who was called and in what order.
void Record(SkListener* listener, const IntRect&, GraphicsPort*)
{
    gCalls.push_back(*static_cast<int*>(listener->data));
}

// Records first and unlinks afterwards, while SkNotifyListeners is still walking the stack, so the
// walk cannot rely on the called node still being linked when the callback returns.
void RemoveItself(SkListener* listener, const IntRect& rect, GraphicsPort* port)
{
    Record(listener, rect, port);
    SkListenerRemove(listener);
}

class ListenerTest : public SketchFixture {
public:
    void SetUp() override
    {
        SketchFixture::SetUp();
        gCalls.clear();
    }
};

TEST_F(ListenerTest, CallsOldestFirstAndSkipsOtherSketches)
{
    int ids[] = {1, 2, 3, 4};
    Sketch other{};
    SkListener nodes[4];
    SkListenerAdd(&nodes[0], Record, nullptr, &ids[0]);
    SkListenerAdd(&nodes[1], Record, sketch, &ids[1]);
    SkListenerAdd(&nodes[2], Record, &other, &ids[2]);
    EXPECT_EQ(SkListenerAdd(&nodes[3], Record, nullptr, &ids[3]), &nodes[3]);
    // The result counts nodes on the stack, not callbacks run: 4 here, though the node of the
    // other sketch is skipped and three ids are recorded.
    EXPECT_EQ(SkNotifyListeners({0, 0, 10, 10}, nullptr), 4);
    EXPECT_EQ(gCalls, (std::vector<int>{1, 2, 4}));

    gCalls.clear();
    EXPECT_EQ(SkListenerRemove(&nodes[1]), &nodes[0]);  // from the middle
    EXPECT_EQ(SkNotifyListeners({0, 0, 10, 10}, nullptr), 3);
    EXPECT_EQ(gCalls, (std::vector<int>{1, 4}));
    // The nodes are locals, so they must leave the stack before the test returns, or it would keep
    // pointers into a dead frame.
    for (SkListener* node : {&nodes[3], &nodes[2], &nodes[0]})
        SkListenerRemove(node);
    EXPECT_EQ(SkNotifyListeners({0, 0, 10, 10}, nullptr), 0);
}

TEST_F(ListenerTest, CallbackMayRemoveItself)
{
    int ids[] = {1, 2, 3};
    SkListener nodes[3];
    SkListenerAdd(&nodes[0], RemoveItself, nullptr, &ids[0]);
    SkListenerAdd(&nodes[1], Record, nullptr, &ids[1]);
    SkListenerAdd(&nodes[2], Record, nullptr, &ids[2]);
    EXPECT_EQ(SkNotifyListeners({0, 0, 10, 10}, nullptr), 3);
    EXPECT_EQ(gCalls, (std::vector<int>{1, 2, 3}));  // the others still called once each
    gCalls.clear();
    EXPECT_EQ(SkNotifyListeners({0, 0, 10, 10}, nullptr), 2);
    EXPECT_EQ(gCalls, (std::vector<int>{2, 3}));
    SkListenerRemove(&nodes[2]);
    SkListenerRemove(&nodes[1]);
}

}  // namespace
