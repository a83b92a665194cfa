/*
 * Serves font lookups from a small table that tests can replace, with font numbers counted from 1.
 * Reset restores that table and also the window and custom colours, which live outside the fake's
 * record.
 */
#include "fake_prefs_platform.h"

#include <cstring>
#include <strings.h>

#include "core/base/memory.h"
#include "core/files/preferences.h"
#include "platform/colors.h"

static FakePrefsPlatform FakeDefaults()
{
    return {.screenResolution = 96, .fonts = {{0x22, "Arial"}, {0x12, "Times New Roman"}, {0x02, "Symbol"}}};
}

FakePrefsPlatform gFakePrefsPlatform = FakeDefaults();

void FakePrefsPlatformReset()
{
    gFakePrefsPlatform = FakeDefaults();
    gSystemWindowColor = kColorWhite;
    SetCustomColors(nullptr);
}

TextStyle DefaultTextStyle(int32_t category)
{
    TextStyle style{};
    style.font = 1;
    style.size = category == 4 ? 10 : 12;
    return style;
}

int32_t GetFontEntry(uint8_t* out, int32_t number)
{
    // Zero and negative numbers mean font 1; numbers past the table answer 0 and leave the buffer
    // untouched.
    if (number <= 0)
        number = 1;
    if (number > static_cast<int32_t>(gFakePrefsPlatform.fonts.size()))
        return 0;
    const FakeFont& font = gFakePrefsPlatform.fonts[number - 1];
    if (out) {
        out[0] = static_cast<uint8_t>(font.flags);
        // Flags go out low byte first, then the face with its terminating zero, so the buffer
        // needs the face length plus 3 bytes.
        out[1] = static_cast<uint8_t>(font.flags >> 8);
        std::memcpy(out + 2, font.face.c_str(), font.face.size() + 1);
    }
    // "Arial" answers 10, although 8 bytes are written.
    return static_cast<int32_t>(font.face.size()) + 5;
}

void FindFontByNameOrFlags(int16_t* number, const uint8_t* wanted)
{
    *number = 1;
    if (!wanted)
        return;
    const uint16_t flags = static_cast<uint16_t>(wanted[0] | wanted[1] << 8);
    const char* face = reinterpret_cast<const char*>(wanted + 2);
    const auto& fonts = gFakePrefsPlatform.fonts;
    // A face match, ignoring case, wins over flags anywhere in the table; flags are tried only
    // after all names fail. With neither, the number stays 1.
    for (size_t i = 0; i < fonts.size(); ++i)
        if (strcasecmp(fonts[i].face.c_str(), face) == 0) {
            *number = static_cast<int16_t>(i + 1);
            return;
        }
    for (size_t i = 0; i < fonts.size(); ++i)
        if (fonts[i].flags == flags) {
            *number = static_cast<int16_t>(i + 1);
            return;
        }
}

int32_t FindFontByName(const char* name)
{
    const auto& fonts = gFakePrefsPlatform.fonts;
    // The search skips font 1, so with the default table "Arial" answers 0 and "Symbol" 3.
    for (size_t i = 1; i < fonts.size(); ++i)
        if (strcasecmp(fonts[i].face.c_str(), name) == 0)
            return static_cast<int32_t>(i + 1);
    return 0;
}
