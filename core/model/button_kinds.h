// The kinds of action buttons and the options of presentations, as a
// button's record stores them; the files read them below the buttons' own module.
#pragma once

#include <cstdint>

enum ButtonKind : uint32_t {
    kButtonHide = 0,
    kButtonShow = 1,
    kButtonAnimate = 2,
    kButtonMove = 3,
    kButtonScroll = 4,
    kButtonLinkPage = 5,
    kButtonLinkUrl = 6,
    kButtonPresent = 7,
    kButtonKindCount = 8,
};

// Options of presentations; bits 4..5 the stop rule of a simultaneous one.
enum : uint16_t {
    kPresentSequential = 1,
    kPresentDeselect = 2,
    kPresentStopMotions = 4,
    kPresentEraseTraces = 8,
    kPresentRuleShift = 4,
    kPresentRuleMask = 0x30,
};
