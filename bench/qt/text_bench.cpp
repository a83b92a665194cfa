// Text through the Qt fonts: building the installed-font table, looking a
// document's font record up, measuring labels, and laying out and drawing 1000
// formatted values into a 1920x1080 image, as a view redraws a sketch full of
// measurements.
#include <benchmark/benchmark.h>

#include <QGuiApplication>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/text/font_lookup.h"
#include "core/text/layout.h"
#include "core/text/markup.h"
#include "platform/qt/font_table.h"
#include "platform/qt/graphics_port.h"
#include "platform/qt/qt_dc.h"
#include "platform/qt/text_draw.h"

namespace {

// Fonts need a GUI application; one serves every benchmark of the program.
void EnsureApplication()
{
    // QGuiApplication takes argc by reference and keeps using argv, so all three stay static to
    // outlive this call.
    static int argc = 1;
    static char name[] = "planimond_qt_bench";
    static char* argv[] = {name, nullptr};
    // The initializer runs once. An application that already exists is left in place, since Qt
    // allows one per process, and a new one is never deleted.
    static QGuiApplication* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance())
                                      ? nullptr
                                      : new QGuiApplication(argc, argv);
    (void)app;
    // A table that already has entries is kept, so later benchmarks don't pay for building it
    // again.
    if (gFontTable.empty())
        BuildFontTable();
}

// Lets unique_ptr release a whole layout tree through LayNodeFree, also when a benchmark returns
// early.
struct TreeFree {
    void operator()(LayoutNode* node) const { LayNodeFree(node); }
};

// EnsureApplication has already filled an empty table before the loop, so the timed passes are
// rebuilds.
void BM_BuildFontTable(benchmark::State& state)
{
    EnsureApplication();
    for (auto _ : state) {
        benchmark::DoNotOptimize(BuildFontTable());
    }
    state.counters["fonts"] = static_cast<double>(gFontTable.size());
}
BENCHMARK(BM_BuildFontTable)->Unit(benchmark::kMillisecond);

void BM_FindFontRecord(benchmark::State& state)
{
    EnsureApplication();
    // Two leading bytes, then the name "Times New" closed by a zero.
    const uint8_t wanted[] = {0x01, 0x00, 'T', 'i', 'm', 'e', 's', ' ', 'N', 'e', 'w', 0};
    for (auto _ : state) {
        int16_t number = 0;
        FindFontByNameOrFlags(&number, wanted);
        benchmark::DoNotOptimize(number);
    }
}
BENCHMARK(BM_FindFontRecord);

// The font is looked up by name on each call, so a caller inside a timed loop measures that lookup
// too.
LayDrawContext ContextOn(GraphicsPort* port, int16_t x, int16_t y)
{
    LayDrawContext ctx{.port = port, .style = {}, .x = x, .y = y};
    ctx.style.font = static_cast<int16_t>(FindFontByName("Liberation Sans"));
    ctx.style.size = 12;
    return ctx;
}

void BM_MeasureLabels(benchmark::State& state)
{
    EnsureApplication();
    // Measuring runs without a port. The font is begun and selected once outside the loop, leaving
    // only GdiTextWidth timed, and GdiEndContextFont closes what was begun.
    LayDrawContext ctx = ContextOn(nullptr, 0, 0);
    GdiBeginContextFont(&ctx);
    GdiSelectStyle(&ctx);
    const std::string label = "Distance AB = 12.35 cm";
    for (auto _ : state) {
        int32_t width = 0;
        GdiTextWidth(&ctx, label.data(), static_cast<int32_t>(label.size()), &width);
        benchmark::DoNotOptimize(width);
    }
    GdiEndContextFont(&ctx);
}
BENCHMARK(BM_MeasureLabels);

void BM_LayoutAndDrawValues(benchmark::State& state)
{
    EnsureApplication();
    constexpr int32_t kValues = 1000;
    std::vector<std::unique_ptr<LayoutNode, TreeFree>> trees;
    for (int32_t i = 0; i < kValues; ++i) {
        LayoutNode* root = nullptr;
        // A result of 0 or 1 is accepted. The \xB2 escape ends at the > after it; a hex digit
        // there would be read as part of the escape.
        if (LayParseTemplate(&root, "<H<T2xm\xB2><SW2<T3x = >><SS2<T8x12.35 cm>>>", nullptr) > 1) {
            state.SkipWithError("markup");
            return;
        }
        trees.emplace_back(root);
    }
    Dc* dc = QtDcCreate(1920, 1080);
    GraphicsPort port{};
    port.dc = dc;
    for (auto _ : state) {
        for (int32_t i = 0; i < kValues; ++i) {
            // Ten columns 180 apart and a hundred rows 10 apart. The last value, i = 999, lands at
            // x = 20 + 9 * 180 = 1640 and y = 20 + 99 * 10 = 1010, inside the image.
            const LayDrawContext ctx = ContextOn(&port, static_cast<int16_t>(20 + (i % 10) * 180),
                                                 static_cast<int16_t>(20 + (i / 10) * 10));
            // The trees are reused between passes, so each is marked dirty first to keep layout in
            // the measured work.
            LayMarkDirty(trees[static_cast<size_t>(i)].get());
            LayNodeDraw(trees[static_cast<size_t>(i)].get(), &ctx);
        }
    }
    // Counts single values, so the reported rate is per value and not per pass of 1000.
    state.SetItemsProcessed(state.iterations() * kValues);
    trees.clear();
    QtDcFree(dc);
}
BENCHMARK(BM_LayoutAndDrawValues)->Unit(benchmark::kMillisecond);

}  // namespace
