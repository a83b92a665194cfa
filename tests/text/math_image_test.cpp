// A formula drawn on an offscreen image: the fake's recorded drawing calls
// (filled rectangles, strokes, glyph and text boxes) are painted into a
// bitmap, checked at known pixels and written as a PNG into the build folder.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "text_fixture.h"

namespace {

struct Image {
    int32_t width, height;
    std::vector<uint8_t> pixels;  // 0 ink, 255 paper

    Image(int32_t w, int32_t h) : width(w), height(h), pixels(static_cast<size_t>(w * h), 255) {}
    bool Inked(int32_t x, int32_t y) const { return pixels[static_cast<size_t>(y * width + x)] == 0; }
    void Set(int32_t x, int32_t y)
    {
        if (x >= 0 && y >= 0 && x < width && y < height)
            pixels[static_cast<size_t>(y * width + x)] = 0;
    }
    // Right and bottom edges left out, as the platform fills.
    void Fill(int32_t l, int32_t t, int32_t r, int32_t b)
    {
        for (int32_t y = t; y < b; ++y)
            for (int32_t x = l; x < r; ++x)
                Set(x, y);
    }
    void Frame(int32_t l, int32_t t, int32_t r, int32_t b)
    {
        for (int32_t x = l; x < r; ++x) {
            Set(x, t);
            Set(x, b - 1);
        }
        for (int32_t y = t; y < b; ++y) {
            Set(l, y);
            Set(r - 1, y);
        }
    }
    // The end pixel is left out.
    void Line(int32_t x0, int32_t y0, int32_t x1, int32_t y1)
    {
        int32_t steps = std::max(std::abs(x1 - x0), std::abs(y1 - y0));
        for (int32_t i = 0; i < steps; ++i)
            Set(x0 + (x1 - x0) * i / steps, y0 + (y1 - y0) * i / steps);
    }
};

void Paint(Image* image)
{
    IntPoint pen{};
    for (const FakeTextCall& call : gFakeText.calls) {
        if (call.entry == "GdiFillStyleRect")
            image->Fill(call.rect.left, call.rect.top, call.rect.right, call.rect.bottom);
        else if (call.entry == "GdiMoveTo")
            pen = {static_cast<int16_t>(call.x), static_cast<int16_t>(call.y)};
        else if (call.entry == "GdiLineTo") {
            image->Line(pen.x, pen.y, call.x, call.y);
            pen = {static_cast<int16_t>(call.x), static_cast<int16_t>(call.y)};
        } else if (call.entry == "GdiDrawTextAt") {
            // One box per character, from the top a above the baseline.
            for (size_t i = 0; i < call.text.size(); ++i) {
                int32_t left = call.x + static_cast<int32_t>(i) * gFakeText.advance;
                image->Frame(left + 1, call.y - call.a, left + gFakeText.advance - 1, call.y + gFakeText.descent);
            }
        } else if (call.entry == "GdiDrawSymbol") {
            image->Frame(call.x + 1, call.y - call.b, call.x + gFakeText.symbolAdvance - 1, call.y + 3);
        }
    }
}

uint32_t Crc(const std::vector<uint8_t>& bytes, size_t from)
{
    uint32_t crc = 0xFFFFFFFFu;
    for (size_t i = from; i < bytes.size(); ++i) {
        crc ^= bytes[i];
        for (int k = 0; k < 8; ++k)
            crc = crc & 1 ? 0xEDB88320u ^ (crc >> 1) : crc >> 1;
    }
    return ~crc;
}

void Put32(std::vector<uint8_t>* out, uint32_t v)
{
    for (int shift = 24; shift >= 0; shift -= 8)
        out->push_back(static_cast<uint8_t>(v >> shift));
}

void Chunk(std::vector<uint8_t>* png, const char* type, const std::vector<uint8_t>& data)
{
    Put32(png, static_cast<uint32_t>(data.size()));
    size_t start = png->size();
    png->insert(png->end(), type, type + 4);
    png->insert(png->end(), data.begin(), data.end());
    Put32(png, Crc(*png, start));
}

// A grey-scale PNG with the image data in stored (uncompressed) deflate blocks.
void WritePng(const Image& image, const std::string& name)
{
    std::vector<uint8_t> raw;
    for (int32_t y = 0; y < image.height; ++y) {
        raw.push_back(0);
        auto row = image.pixels.begin() + y * image.width;
        raw.insert(raw.end(), row, row + image.width);
    }
    std::vector<uint8_t> z = {0x78, 0x01};
    for (size_t at = 0; at < raw.size();) {
        size_t n = std::min<size_t>(raw.size() - at, 65535);
        z.push_back(at + n == raw.size() ? 1 : 0);
        z.push_back(static_cast<uint8_t>(n));
        z.push_back(static_cast<uint8_t>(n >> 8));
        z.push_back(static_cast<uint8_t>(~n));
        z.push_back(static_cast<uint8_t>(~n >> 8));
        z.insert(z.end(), raw.begin() + static_cast<std::ptrdiff_t>(at), raw.begin() + static_cast<std::ptrdiff_t>(at + n));
        at += n;
    }
    uint32_t a = 1, b = 0;
    for (uint8_t byte : raw) {
        a = (a + byte) % 65521;
        b = (b + a) % 65521;
    }
    Put32(&z, b << 16 | a);
    std::vector<uint8_t> png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    std::vector<uint8_t> header;
    Put32(&header, static_cast<uint32_t>(image.width));
    Put32(&header, static_cast<uint32_t>(image.height));
    header.insert(header.end(), {8, 0, 0, 0, 0});
    Chunk(&png, "IHDR", header);
    Chunk(&png, "IDAT", z);
    Chunk(&png, "IEND", {});
    std::ofstream(name, std::ios::binary).write(reinterpret_cast<const char*>(png.data()),
                                                static_cast<std::streamsize>(png.size()));
}

using MathImage = TextTest;

TEST_F(MathImage, FormulaPixels)
{
    // sqrt((1 + a) / 2) next to |b|.
    Tree tree = ParseTree("<H<R</<T3x1+a><T1x2>>><|<T1xb>>>");
    ASSERT_NE(tree, nullptr);
    LayDrawContext ctx = Context(4, 0);
    ctx.style.size = 12;
    LayNodeLayout(tree.get(), &ctx);
    ctx.y = static_cast<int16_t>(tree->ascent + 4);
    gFakeText.calls.clear();
    LayNodeDraw(tree.get(), &ctx);
    Image image(tree->width + 8, tree->ascent + tree->descent + 8);
    Paint(&image);
    WritePng(image, "math_formula.png");

    LayoutNode* root = tree->firstChild;
    LayoutNode* frac = root->firstChild;
    int32_t fx = ctx.x + root->x + frac->x, fy = ctx.y + root->y + frac->y;
    // The fraction bar: one pixel on the baseline, inset by 2 on both sides.
    EXPECT_TRUE(image.Inked(fx + 2, fy));
    EXPECT_TRUE(image.Inked(fx + frac->width - 3, fy));
    EXPECT_FALSE(image.Inked(fx + 1, fy));
    EXPECT_FALSE(image.Inked(fx + frac->width / 2, fy + 1));
    // The radical's top rule runs from the sign to t before the right edge.
    const int32_t top = ctx.y + root->y - root->ascent + 1;
    EXPECT_TRUE(image.Inked(ctx.x + root->x + root->width - 3, top));
    EXPECT_FALSE(image.Inked(ctx.x + root->x + root->width - 1, top));
    // The bars: 2t in from the node's edges, over the content's height and t beyond.
    LayoutNode* bars = root->nextSibling;
    int32_t bx = ctx.x + bars->x, by = ctx.y + bars->y;
    EXPECT_TRUE(image.Inked(bx + 2, by));
    EXPECT_TRUE(image.Inked(bx + bars->width - 3, by));
    EXPECT_FALSE(image.Inked(bx + 1, by));
    EXPECT_TRUE(image.Inked(bx + 2, by - 11));
    EXPECT_FALSE(image.Inked(bx + 2, by - 13));
}

}  // namespace
