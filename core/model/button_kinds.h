// The kinds of action buttons, as a button's record stores them; the files
// read them below the buttons' own module.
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
