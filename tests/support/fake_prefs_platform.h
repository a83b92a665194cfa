// Fakes of the platform services the preferences module calls: a 96 dpi screen,
// a small installed-font table; the real colour services serve the rest.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct FakeFont {
    uint16_t flags;
    std::string face;
};

struct FakePrefsPlatform {
    int32_t screenResolution = 96;
    std::vector<FakeFont> fonts;  // font number n is entry n - 1
};

extern FakePrefsPlatform gFakePrefsPlatform;

// Back to the defaults above (fonts "Arial", "Times New Roman", "Symbol"), with
// no custom colour table installed.
void FakePrefsPlatformReset();
