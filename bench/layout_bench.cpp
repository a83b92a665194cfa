#include <benchmark/benchmark.h>

#include <string>

#include "core/text/layout.h"
#include "core/text/layout_text.h"
#include "core/text/markup.h"

// Six nodes per group: a styled run, a run and a stack of two lines.
static std::string GroupsTemplate(int64_t groups)
{
    std::string markup = "<H";
    for (int64_t i = 0; i < groups; ++i)
        markup += "<SW2<T5xvalue>><T3x + ><VL<T1xa><T2xbc>>";
    return markup + ">";
}

static LayDrawContext BenchContext()
{
    LayDrawContext ctx{.port = nullptr, .style = {}, .x = 0, .y = 0};
    ctx.style.size = 12;
    return ctx;
}

// Parses a template of about n nodes and lays it out; the nodes per second
// show whether both grow linearly.
static void BM_ParseAndLayOut(benchmark::State& state)
{
    const std::string markup = GroupsTemplate(state.range(0) / 6);
    LayDrawContext ctx = BenchContext();
    for (auto _ : state) {
        LayoutNode* root = nullptr;
        LayParseTemplateN(&root, markup.data(), markup.size(), nullptr);
        LayNodeLayout(root, &ctx);
        benchmark::DoNotOptimize(root->width);
        LayNodeFree(root);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_ParseAndLayOut)->Arg(200)->Arg(2000)->Arg(20000);

// Layout alone of a freshly parsed tree, to separate it from parsing.
static void BM_LayOutOnly(benchmark::State& state)
{
    const std::string markup = GroupsTemplate(state.range(0) / 6);
    LayDrawContext ctx = BenchContext();
    LayoutNode* root = nullptr;
    LayParseTemplateN(&root, markup.data(), markup.size(), nullptr);
    for (auto _ : state) {
        LayMarkSubtreeDirty(root);
        LayNodeLayout(root, &ctx);
        benchmark::DoNotOptimize(root->width);
    }
    LayNodeFree(root);
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_LayOutOnly)->Arg(200)->Arg(2000)->Arg(20000);

// A measurement caption on a drag frame: the value's run is rewritten and the
// tree laid out again.
static void BM_RelayOutCaptionValue(benchmark::State& state)
{
    const char* markup = "<H<T9xDistance ><T1xA><T4x to ><T1xB><T3x = ><SW2<T4x3.14>><T3x cm>>";
    LayoutNode* root = nullptr;
    LayParseTemplate(&root, markup, nullptr);
    LayDrawContext ctx = BenchContext();
    LayNodeLayout(root, &ctx);
    LayoutNode* value = root->firstChild;
    for (int i = 0; i < 5; ++i)
        value = value->nextSibling;
    value = value->firstChild;
    const char* values[] = {"3.14", "3.15", "12.71", "3.2"};
    size_t frame = 0;
    for (auto _ : state) {
        LayTextSetString(value, values[frame++ % 4]);
        LayNodeLayout(root, &ctx);
        benchmark::DoNotOptimize(root->width);
    }
    LayNodeFree(root);
}
BENCHMARK(BM_RelayOutCaptionValue);

// About 1 MB of markup: a stack of lines, each a row of runs and styles.
static std::string MegabyteTemplate()
{
    std::string line = "<H<T'Distance '><SW2#E<T4x3.14>><T3x cm><?1<T2xab><T1xc>><!70>>";
    std::string markup = "<VL";
    while (markup.size() < (1u << 20))
        markup += line;
    return markup + ">";
}

static void BM_ParseAndWriteMegabyte(benchmark::State& state)
{
    const std::string markup = MegabyteTemplate();
    std::string out;
    for (auto _ : state) {
        LayoutNode* root = nullptr;
        LayParseTemplateN(&root, markup.data(), markup.size(), nullptr);
        out.resize(LayNodeToTemplate(root, nullptr, nullptr));
        LayNodeToTemplate(root, out.data(), nullptr);
        benchmark::DoNotOptimize(out.data());
        LayNodeFree(root);
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(markup.size()));
}
BENCHMARK(BM_ParseAndWriteMegabyte)->Unit(benchmark::kMillisecond);
