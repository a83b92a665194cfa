// The text editor on a caption of n characters in styled pieces: typing one
// character in the middle (locate, insert, normalize, lay out) and styling a
// range. Each keystroke should stay linear in the tree's size.
#include <benchmark/benchmark.h>

#include <string>

#include "core/text/layout_edit.h"
#include "core/text/layout_editor.h"
#include "core/text/markup.h"

// Pieces of ten characters, every other one bold.
static std::string Pieces(int64_t characters)
{
    std::string markup = "<H";
    for (int64_t i = 0; i < characters / 10; ++i)
        markup += i % 2 ? "<SW2<TAxbold piece>>" : "<TAxplain text>";
    return markup + ">";
}

static LayDrawContext BenchContext()
{
    LayDrawContext ctx{.port = nullptr, .style = {}, .x = 0, .y = 20};
    ctx.style.size = 12;
    return ctx;
}

static void BM_TypeInTheMiddle(benchmark::State& state)
{
    const std::string markup = Pieces(state.range(0));
    LayoutNode* root = nullptr;
    LayParseTemplateN(&root, markup.data(), markup.size(), nullptr);
    LayDrawContext ctx = BenchContext();
    LayoutEditor* editor = LayEditNew(root, &ctx, IntRect{0, 0, 1000, 40}, 0, {});
    int32_t middle = static_cast<int32_t>(state.range(0) / 2) + 3;
    for (auto _ : state) {
        LayEditSetSelection(editor, middle, middle);
        LayEditInsertText(editor, "x", 1);
        LayEditCommand(editor, kLayEditDeleteBackward, 0);
    }
    root = editor->root;
    LayEditFree(editor, 0);
    LayNodeFree(root);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_TypeInTheMiddle)->Arg(100)->Arg(1000)->Arg(10000);

static void BM_StyleARange(benchmark::State& state)
{
    const std::string markup = Pieces(state.range(0));
    LayDrawContext ctx = BenchContext();
    TextStyle italic{};
    italic.slant = 2;
    for (auto _ : state) {
        LayoutNode* root = nullptr;
        LayParseTemplateN(&root, markup.data(), markup.size(), nullptr);
        int32_t count = static_cast<int32_t>(state.range(0));
        LayApplyStyleRange(&root, &ctx, count / 4, count - count / 4, italic);
        benchmark::DoNotOptimize(root->width);
        LayNodeFree(root);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_StyleARange)->Arg(100)->Arg(1000)->Arg(10000);
