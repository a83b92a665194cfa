// Helpers of the tests that draw on Qt images: a white image to draw on, the
// box of the ink (every pixel that is not white, or of the marked colours) in
// part of one, and the first pixel where two drawings differ.
#pragma once

#include <QImage>

#include <algorithm>
#include <cstdint>
#include <string>

#include "platform/qt/qt_dc.h"

struct Ink {
    int32_t left = 1 << 30, top = 1 << 30, right = -1, bottom = -1;  // right and bottom outside
    bool Empty() const { return right < 0; }
};

// The box of the pixels of part of the image whose colour is marked.
template <typename Marked>
inline Ink InkWhere(const Dc* dc, int32_t left, int32_t top, int32_t right, int32_t bottom, Marked marked)
{
    Ink ink;
    for (int32_t y = top; y < bottom; ++y) {
        for (int32_t x = left; x < right; ++x) {
            if (!marked(QtDcPixel(dc, x, y)))
                continue;
            ink.left = std::min(ink.left, x);
            ink.top = std::min(ink.top, y);
            ink.right = std::max(ink.right, x + 1);
            ink.bottom = std::max(ink.bottom, y + 1);
        }
    }
    return ink;
}

inline Ink InkIn(const Dc* dc, int32_t left, int32_t top, int32_t right, int32_t bottom)
{
    return InkWhere(dc, left, top, right, bottom, [](ColorRef c) { return c != kColorWhite; });
}

// Null when the image cannot be made.
inline Dc* WhiteImage(int32_t width, int32_t height)
{
    Dc* dc = QtDcCreate(width, height);
    if (dc)
        DcFillRect(dc, {0, 0, width, height}, DcSolidBrush(kColorWhite));
    return dc;
}

// The first pixel where the two drawings differ, or "" when none does.
inline std::string FirstDifference(const QImage& a, const QImage& b)
{
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x) {
            if (a.pixel(x, y) != b.pixel(x, y))
                return std::to_string(x) + "," + std::to_string(y);
        }
    }
    return "";
}
