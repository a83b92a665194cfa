// The tool palette model: validation, groups and their shown members, the
// selection and the return to the translate arrow.
#include "core/interaction/palette.h"

#include <gtest/gtest.h>

#include <vector>

#include "core/base/memory.h"
#include "core/interaction/current_tool.h"
#include "exec_fixture.h"

namespace {

// Fixture for the palette tests. The layout is global state that outlives a test, so each test
// installs its own and TearDown takes it out again.
class Palette : public ExecTest {
protected:
    void TearDown() override
    {
        // Installing a null layout detaches the current one. PaletteSetLayout hands the replaced
        // block back through its last argument, and freeing that block is left to the caller.
        PaletteItem* old = nullptr;
        PaletteSetLayout(nullptr, 0, &old);
        MemFree(old);
        ExecTest::TearDown();
    }

    // Installs a hand-written layout. The palette keeps the block it accepts, so the items are
    // copied into a heap block of their own instead of passing the vector's storage.
    static StatusCode Install(std::vector<PaletteItem> items)
    {
        auto* copy = static_cast<PaletteItem*>(MemAlloc(items.size() * sizeof(PaletteItem), 0));
        std::copy(items.begin(), items.end(), copy);
        PaletteItem* old = nullptr;
        const StatusCode status = PaletteSetLayout(copy, static_cast<uint16_t>(items.size()), &old);
        MemFree(old);
        // These two statuses mean the layout was refused and the block is still ours. With
        // kPaletteSomeUnavailable the layout is in use, so freeing it here would leave the palette
        // reading freed memory.
        if (status == kStatusMalformed || status == kPaletteNothingAvailable)
            MemFree(copy);
        return status;
    }

    static StatusCode InstallDefault()
    {
        PaletteItem* old = nullptr;
        const StatusCode status = PaletteSetLayout(PaletteCopyDefaultLayout(), kPaletteDefaultItems, &old);
        MemFree(old);
        return status;
    }

    static std::pair<int32_t, int32_t> Selection()
    {
        int32_t g = 0, m = 0;
        PaletteGetSelection(&g, &m);
        return {g, m};
    }

    // Gives -1 when the query finds nothing at that address, so a test can check that a position
    // is absent by comparing with -1.
    static int32_t KindAt(int32_t g, int32_t m)
    {
        int32_t kind = -1, slot = 0;
        bool current = false, isGroup = false;
        return PaletteQueryItem(g, m, &kind, &current, &isGroup, &slot) ? kind : -1;
    }
};

// The default item is an index into the flat array with the header as item 0. In {Header(2),
// Group(2), Tool(1), Tool(5)} it names Tool(1).
constexpr PaletteItem Header(uint16_t defaultItem)
{
    return {kPaletteHeader, defaultItem, kPaletteNone, kPaletteNone};
}
// The count covers direct members only. A nested group counts as one, whatever it holds, and its
// own members follow it in the array.
constexpr PaletteItem Group(uint16_t members)
{
    return {kPaletteGroup, members, 0, 1};
}
constexpr PaletteItem Tool(uint16_t kind)
{
    return {kPaletteTool, kind, 0, 0};
}

TEST_F(Palette, TheDefaultLayoutValidatesAndSelectsTheTranslateArrow)
{
    EXPECT_EQ(PaletteLayoutSize(), 112);
    // Starting from another tool shows that installing the layout is what switches to the
    // translate arrow.
    ToolSetKind(kToolCompass);
    ASSERT_EQ(InstallDefault(), kStatusOk);
    // The arrow sits inside the first group, so the selection is member 1 of group 1, not the
    // top-level position (0, 1) that shows it.
    EXPECT_EQ(Selection(), std::make_pair(1, 1));
    EXPECT_EQ(gToolKind, kToolTranslate);
    // Group 0 is the top level, and any other group number is a top-level position. Position 2
    // holds a plain tool, so its group size is 0.
    EXPECT_EQ(PaletteGroupSize(0), 6);
    EXPECT_EQ(PaletteGroupSize(1), 3);
    EXPECT_EQ(PaletteGroupSize(2), 0);
    EXPECT_EQ(PaletteGroupSize(4), 3);
    const int32_t topKinds[] = {kToolTranslate, kToolPoint, kToolCompass, kToolSegment, kToolText, kToolCustomButton};
    for (int32_t m = 1; m <= 6; ++m)
        EXPECT_EQ(KindAt(0, m), topKinds[m - 1]) << m;
    EXPECT_EQ(KindAt(0, 7), -1);
    EXPECT_EQ(KindAt(4, 3), kToolLine);
}

TEST_F(Palette, ValidationStatuses)
{
    // Tool(9) counts as unavailable: two of them leave nothing to install, while one beside
    // Tool(1) still gives a usable layout.
    struct Case {
        const char* name;
        std::vector<PaletteItem> items;
        StatusCode status;
    } cases[] = {
        {"only the Properties pointer", {Header(2), Group(2), Tool(9), Tool(9)}, kPaletteNothingAvailable},
        {"a group of one", {Header(2), Group(1), Tool(1)}, kStatusMalformed},
        {"a group of 101", {Header(2), Group(101), Tool(1)}, kStatusMalformed},
        {"members past the end", {Header(2), Group(3), Tool(1), Tool(4)}, kStatusMalformed},
        {"a nested group past the end", {Header(2), Group(2), Tool(1), Group(2), Tool(4)}, kStatusMalformed},
        {"an unknown item", {Header(2), Group(2), Tool(1), {7, 0, 0, 0}}, kStatusMalformed},
        {"no header", {Group(2), Group(2), Tool(1), Tool(4)}, kStatusMalformed},
        {"too short", {Header(2)}, kStatusMalformed},
        {"a custom-tool slot", {Header(2), Group(2), Tool(1), {kPaletteCustomSlot, 1, 0, 0}}, kPaletteSomeUnavailable},
        {"some unavailable", {Header(2), Group(2), Tool(1), Tool(9)}, kPaletteSomeUnavailable},
        {"all there", {Header(2), Group(2), Tool(1), Tool(5)}, kStatusOk},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(InstallDefault(), kStatusOk);
        // The compass at (0, 3) differs from both the default selection (1, 1) and the (0, 1) of
        // the new layouts, so a refused layout that disturbed anything would show.
        PaletteSelect(0, 3);
        EXPECT_EQ(Install(c.items), c.status);
        const bool installed = c.status == kStatusOk || c.status == kPaletteSomeUnavailable;
        // A refused layout leaves the old one and its selection in place.
        EXPECT_EQ(Selection(), installed ? std::make_pair(0, 1) : std::make_pair(0, 3));
        EXPECT_EQ(gToolKind, installed ? kToolTranslate : kToolCompass);
    }
}

TEST_F(Palette, AGroupSelectsTheMemberItShowsAndShowsTheLastChosen)
{
    ASSERT_EQ(InstallDefault(), kStatusOk);
    PaletteSelect(0, 4);
    // Choosing a group at the top level lands on the member it shows, so (0, 4) becomes (4, 1).
    EXPECT_EQ(Selection(), std::make_pair(4, 1));
    EXPECT_EQ(gToolKind, kToolSegment);
    PaletteSelect(4, 2);
    EXPECT_EQ(gToolKind, kToolRay);
    EXPECT_EQ(KindAt(0, 4), kToolRay);
    // Moving to another tool first makes the next choice of the group a real one, which must come
    // back to the ray and not to the first member.
    PaletteSelect(0, 2);
    EXPECT_EQ(gToolKind, kToolPoint);
    PaletteSelect(0, 4);
    EXPECT_EQ(Selection(), std::make_pair(4, 2));
    EXPECT_EQ(gToolKind, kToolRay);

    int32_t kind = 0, slot = 0;
    bool current = false, isGroup = false;
    ASSERT_TRUE(PaletteQueryItem(0, 4, &kind, &current, &isGroup, &slot));
    EXPECT_TRUE(current);  // the group holds the selection
    EXPECT_TRUE(isGroup);
    ASSERT_TRUE(PaletteQueryItem(0, 2, &kind, &current, &isGroup, &slot));
    EXPECT_FALSE(current);
    EXPECT_FALSE(isGroup);
    ASSERT_TRUE(PaletteQueryItem(4, 1, &kind, &current, &isGroup, &slot));
    EXPECT_TRUE(isGroup);  // a member inside a group opens the chooser
}

TEST_F(Palette, SyncAndTheCustomButtonReturnToTheTranslateArrow)
{
    ASSERT_EQ(InstallDefault(), kStatusOk);
    PaletteSelect(1, 3);
    EXPECT_EQ(gToolKind, kToolDilate);
    // Syncing gives up the dilate arrow for the first arrow of the same group.
    PaletteSyncSelection();
    EXPECT_EQ(Selection(), std::make_pair(1, 1));
    EXPECT_EQ(gToolKind, kToolTranslate);

    PaletteSelect(0, 3);
    // The refresh leaves other tools alone. It falls back to the translate arrow when the custom
    // button is the current tool, as checked below.
    PaletteRefreshCustomButton();
    EXPECT_EQ(gToolKind, kToolCompass);
    PaletteSelect(0, 6);
    EXPECT_EQ(gToolKind, kToolCustomButton);
    PaletteRefreshCustomButton();
    EXPECT_EQ(gToolKind, kToolTranslate);

    PaletteSelectItem(kPaletteNone, kPaletteNone, false);
    EXPECT_EQ(Selection(), std::make_pair(int32_t{kPaletteNone}, int32_t{kPaletteNone}));
}

TEST_F(Palette, FindToolLooksOneLevelDown)
{
    ASSERT_EQ(InstallDefault(), kStatusOk);
    // The group and member are compared only when the tool is found. The zeros in the other rows
    // are fillers.
    struct Case {
        int32_t kind;
        bool found;
        int32_t group;
        int32_t member;
    } cases[] = {
        {kToolRotate, true, 1, 2}, {kToolPoint, true, 0, 2}, {kToolLine, true, 4, 3},
        {kToolText, true, 0, 5},   {kToolProperties, false, 0, 0}, {kToolCustom, false, 0, 0},
    };
    for (const Case& c : cases) {
        int32_t g = 0, m = 0;
        EXPECT_EQ(PaletteFindTool(c.kind, &g, &m), c.found) << c.kind;
        if (c.found) {
            EXPECT_EQ(g, c.group) << c.kind;
            EXPECT_EQ(m, c.member) << c.kind;
        }
    }
}

TEST_F(Palette, UnavailableItemsAreSkippedInAddressing)
{
    // Addresses count available items only, so Tool(5) is member 1 and Tool(8) member 2. The
    // header's 4 still counts the raw array, which makes Tool(8) the default at (0, 2).
    ASSERT_EQ(Install({Header(4), Group(3), Tool(9), Tool(5), Tool(8)}), kPaletteSomeUnavailable);
    EXPECT_EQ(PaletteGroupSize(0), 2);
    EXPECT_EQ(KindAt(0, 1), kToolCompass);
    EXPECT_EQ(KindAt(0, 2), kToolLine);
    EXPECT_EQ(Selection(), std::make_pair(0, 2));
    EXPECT_EQ(gToolKind, kToolLine);
}

}  // namespace

namespace {

// A top-level group whose shown member is itself a group: choosing it selects
// nothing instead of going round for ever.
TEST_F(Palette, AGroupShowingAGroupIsNotFollowedFurther)
{
    // Items 3 to 5 are the inner group with its two tools, and item 6, Tool(5), is the second
    // member of the group at item 2. Item 7, the default, is therefore the second top-level
    // member.
    ASSERT_EQ(Install({Header(7), Group(2), Group(2), Group(2), Tool(1), Tool(4), Tool(5), Tool(8)}), kStatusOk);
    EXPECT_EQ(Selection(), std::make_pair(0, 2));
    EXPECT_EQ(gToolKind, kToolLine);
    EXPECT_EQ(PaletteSelect(0, 1), 0);
    EXPECT_EQ(Selection(), std::make_pair(0, 2));
    // This also returns 0 although the tool changes, so the result does not tell whether something
    // was selected. The selection and the tool have to be checked.
    EXPECT_EQ(PaletteSelect(1, 2), 0);
    EXPECT_EQ(gToolKind, kToolCompass);
}

TEST_F(Palette, EachNewSelectionIsShownInTheToolbox)
{
    ASSERT_EQ(InstallDefault(), kStatusOk);
    // The rows run in order on one palette, each starting from the selection the row before it
    // left.
    const struct {
        int32_t group;
        int32_t member;
        int32_t syncs;  // the toolbox is asked to show it
    } cases[] = {
        {0, 2, 1},
        {0, 2, 0},  // already shown
        {4, 2, 1},
        {0, 4, 0},  // the group's shown member, already selected
        {1, 3, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.group << "," << c.member);
        // The host's counter keeps running, and only the difference across one call counts.
        const int32_t before = gFakeCommandHost.toolboxSyncs;
        PaletteSelect(c.group, c.member);
        EXPECT_EQ(gFakeCommandHost.toolboxSyncs - before, c.syncs);
    }
}

}  // namespace
