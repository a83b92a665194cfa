// Reads fuzzed bytes as a document file, in normal and tools-only mode, and
// writes what was read back out again, as opening and saving a damaged file
// would. A document that reads must write into one that reads back equal:
// the same pages and tools, and in each the same objects with their kinds,
// parents, parameters, labels and the styles the file keeps. Anything else is
// a fault, as is a crash, a sanitizer report or a leak.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "core/base/memory.h"
#include "core/data/startup.h"
#include "core/text/font_records.h"
#include "core/model/kinds.h"
#include "core/model/tool_list.h"
#include "core/text/labels.h"
#include "doc_builder.h"
#include "fake_platform.h"

namespace {

int32_t Position(const Sketch* sketch, const SketchObject* object)
{
    int32_t n = 0;
    for (const SketchObject* o = sketch->firstObject; o && o != object; o = o->next)
        ++n;
    return n;
}

void AddWords(std::vector<int32_t>* facts, const void* data, size_t bytes)
{
    const auto* at = static_cast<const uint8_t*>(data);
    facts->insert(facts->end(), at, at + bytes);
}

// What a saved and reopened sketch must keep, object by object.
std::vector<int32_t> SketchFacts(Sketch* sketch)
{
    SketchScope scope(sketch);
    std::vector<int32_t> facts;
    for (SketchObject* o = sketch->firstObject; o; o = o->next) {
        // Numbered and derived names are not stored: reading makes them again.
        const bool stored = LabelGetState(o) > kLabelDerived;
        facts.insert(facts.end(), {-1, o->row, o->objClass, o->kind, o->color, o->visibility, o->traced,
                                   stored ? LabelGetState(o) : 0});
        int32_t length = 0;
        const char* label = stored ? GetObjectLabel(o, 0, &length) : "";
        facts.insert(facts.end(), label, label + length);
        uint16_t count = 0;
        const uint32_t* parents = ListEntriesAndCount(o->parents, &count);
        facts.push_back(count);
        for (uint16_t i = 0; i < count; ++i)
            facts.push_back(Position(sketch, ObjFromHandle(parents[i])));
        const uint32_t* params = ListEntriesAndCount(o->params, &count);
        facts.push_back(count);
        facts.insert(facts.end(), params, params + count);
        // A geometric object's style is its label's, stored only with the label.
        const int32_t category = ClassRow(o->objClass).textCategory;
        if ((category >= 1 && category <= 4) || (category == 0 && LabelGetState(o) >= kLabelRequested)) {
            const TextStyle style = ObjGetTextStyle(o);
            AddWords(&facts, &style, sizeof style);
        }
    }
    return facts;
}

std::vector<std::vector<int32_t>> DocumentFacts(Document* document)
{
    std::vector<std::vector<int32_t>> facts;
    for (int32_t i = 0; i < DocPageCount(document); ++i)
        facts.push_back(SketchFacts(GetPage(document, i)));
    const auto* tools = static_cast<const ToolList*>(document->slots[kDocSlotTools].items);
    for (int32_t i = 0; i < ToolListCount(tools); ++i) {
        Sketch* tool = tools->entries[i].tool;
        facts.push_back(tool ? SketchFacts(tool) : std::vector<int32_t>{});
    }
    return facts;
}

Document* Read(const std::vector<uint8_t>& bytes, bool toolsOnly)
{
    Document* document = nullptr;
    char* text = nullptr;
    BuilderRead(bytes, &document, toolsOnly, nullptr, &text);
    MemFree(text);
    return document;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool ready = CoreStartup(nullptr, nullptr);
    if (!ready)
        return 0;
    FakePlatformReset();
    const std::vector<uint8_t> bytes(data, data + size);
    for (bool toolsOnly : {false, true}) {
        Document* document = Read(bytes, toolsOnly);
        if (!document)
            continue;
        StatusCode status = kStatusOk;
        const std::vector<uint8_t> written = BuilderWrite(document, false, &status);
        const bool saved = !StatusIsFailure(status);
        std::vector<std::vector<int32_t>> before;
        if (saved)
            before = DocumentFacts(document);
        FreeDocument(document);
        // Memory may run out; any other failure to save what was read is a fault.
        if (!saved && status != kStatusNoMemory)
            std::abort();
        if (!saved)
            continue;
        Document* again = Read(written, toolsOnly);
        if (!again || DocumentFacts(again) != before)
            std::abort();
        FreeDocument(again);
    }
    return 0;
}
