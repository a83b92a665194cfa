// The toolbox's picture follows the palette's selection.
#include <gtest/gtest.h>

#include "core/base/memory.h"
#include "core/interaction/palette.h"
#include "platform/qt/window_services.h"
#include "shell_fixture.h"

namespace {

// Installs a fresh copy of the default palette, selects a run of group and member pairs, and
// checks that the toolbox variant reported for each is the one in the table.
TEST_F(ShellTest, TheToolboxShowsThePalettesSelection)
{
    PaletteItem* old = nullptr;
    ASSERT_EQ(PaletteSetLayout(PaletteCopyDefaultLayout(), kPaletteDefaultItems, &old), kStatusOk);
    const struct {
        int32_t group;
        int32_t member;
        int32_t variant;
    } cases[] = {
        {4, 2, 6}, {0, 2, 3}, {1, 3, 2}, {0, 3, 4}, {4, 3, 7}, {0, 5, 9}, {1, 1, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.group << "," << c.member);
        PaletteSelect(c.group, c.member);
        EXPECT_EQ(HostToolboxVariant(), c.variant);
    }
    // The frame's own layout goes back.
    PaletteItem* mine = nullptr;
    // Setting a layout hands back the one it replaces, so the test's copy comes out here and is
    // freed.
    PaletteSetLayout(old, kPaletteDefaultItems, &mine);
    MemFree(mine);
}

}  // namespace
