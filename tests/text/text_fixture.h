// Shared helpers of the text tests: trees freed at the end of a scope, markup
// written into strings, and a drawing context with the fake's fixed metrics
// (advance 7, ascent 10, descent 3).
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "core/text/layout.h"
#include "core/text/layout_text.h"
#include "core/text/markup.h"
#include "fake_text.h"

// Frees the whole tree from its root, also when a test leaves early at a failed ASSERT.
struct TreeFree {
    void operator()(LayoutNode* node) const { LayNodeFree(node); }
};
using Tree = std::unique_ptr<LayoutNode, TreeFree>;

// The returned Tree owns whatever root the parser left, so a parse that gives no root yields an
// empty Tree. The status is handed out only if asked for.
inline Tree ParseTree(const std::string& markup, int32_t* status = nullptr, LayoutContext* context = nullptr)
{
    LayoutNode* root = nullptr;
    int32_t result = LayParseTemplateN(&root, markup.data(), markup.size(), context);
    if (status)
        *status = result;
    return Tree(root);
}

// Calls the writer twice: without a buffer it only returns the length, then it fills a string of
// that size. Both passes must agree on the length.
inline std::string Write(const LayoutNode* node, const LayWriteOptions* options = nullptr)
{
    std::string out(LayNodeToTemplate(node, nullptr, options), '\0');
    size_t written = LayNodeToTemplate(node, out.data(), options);
    EXPECT_EQ(written, out.size());
    return out;
}

inline std::string Plain(const LayoutNode* node)
{
    LayWriteOptions options{.fontMap = nullptr, .nodeWriter = nullptr, .flags = kLayWritePlain};
    return Write(node, &options);
}

// Copies by the stored length, not up to a zero byte; a node without text gives an empty string.
inline std::string Text(const LayoutNode* node)
{
    int32_t length = 0;
    const char* text = LayTextGet(node, &length);
    return text ? std::string(text, static_cast<size_t>(length)) : std::string();
}

inline LayDrawContext Context(int16_t x = 0, int16_t y = 0)
{
    return {.port = nullptr, .style = {}, .x = x, .y = y};
}

class TextTest : public ::testing::Test {
protected:
    void SetUp() override { FakeTextReset(); }
};
