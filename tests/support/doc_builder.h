// Documents of free points, midpoint chains and tools for the document-file
// tests, fuzz seeds and benchmarks, and the memory-stream round trip they share.
#pragma once

#include <cstdint>
#include <vector>

#include "core/base/memory.h"
#include "core/base/stream.h"
#include "core/model/constructions.h"
#include "core/files/document_file.h"
#include "core/files/sketch_stream.h"
#include "core/geometry/point.h"
#include "core/model/tool_list.h"
#include "core/model/document.h"
#include "core/model/object.h"
#include "core/model/sketch.h"
#include "core/model/walk.h"

inline constexpr int32_t kBuilderRowMidpoint = 1;
inline constexpr int32_t kBuilderRowSegment = 2;

inline SketchObject* BuilderMake(int32_t row, std::vector<SketchObject*> parents)
{
    ListHandle list = 0;
    for (SketchObject* p : parents)
        ListAppend(&list, p->handle);
    const Construction& c = kConstructionTable[row];
    CreationRecord record{.row = row, .traced = 0, .visibility = 0, .objClass = c.resultClass,
                          .lineStyle = 0, .kind = c.resultKind, .color = 0x00336699};
    uint16_t status = 0;
    SketchObject* o = CreateObjectFromRecord(record, nullptr, list, 0, nullptr, true, false, &status, false);
    if (o)
        RecomputeObject(o, nullptr, true);
    return o;
}

inline SketchObject* BuilderPoint(double x, double y)
{
    SketchObject* p = BuilderMake(0, {});
    if (p)
        PointSetPosition(p, x, y, 1, nullptr, false);
    return p;
}

// count free points on the current sketch.
inline void BuilderPoints(int32_t count)
{
    for (int32_t i = 0; i < count; ++i)
        BuilderPoint(10 + i % 500, 20 + i / 500 * 0.5);
}

// A chain: two points, then each midpoint of the segment from the first point
// to the last midpoint, count midpoints in all.
inline void BuilderMidpointChain(int32_t count)
{
    SketchObject* a = BuilderPoint(0, 0);
    SketchObject* b = BuilderPoint(1000, 400);
    for (int32_t i = 0; i < count && a && b; ++i) {
        SketchObject* s = BuilderMake(kBuilderRowSegment, {a, b});
        b = s ? BuilderMake(kBuilderRowMidpoint, {s}) : nullptr;
    }
}

// A tool of free points that are all its givens.
inline Sketch* BuilderTool(int32_t points, const char* name)
{
    Sketch* tool = SkCreate(0, nullptr);
    if (!tool)
        return nullptr;
    SketchScope scope(tool);
    SkSetName(tool, name);
    tool->givens = static_cast<ToolGiven*>(MemAlloc(sizeof(ToolGiven) * static_cast<size_t>(points), kMemZero));
    for (int32_t i = 0; i < points; ++i) {
        SketchObject* p = BuilderPoint(5 * i, 7 * i);
        tool->givens[tool->givenCount++] = {.object = p, .kind = p->kind};
    }
    BuilderMake(kBuilderRowSegment, {tool->givens[0].object, tool->givens[points - 1].object});
    return tool;
}

// A page of the document filled by fill on it.
template <typename Fill>
inline Sketch* BuilderPage(Document* document, Fill fill)
{
    Sketch* page = nullptr;
    if (AddDocumentItem(document, &page, kDocSlotPages, nullptr) != kStatusOk)
        return nullptr;
    SketchScope scope(page);
    fill(page);
    return page;
}

inline bool BuilderAddTool(Document* document, Sketch* tool)
{
    ToolEntry entry{.tool = tool, .tag = 0, .useCount = 0, .flags = 0};
    return DocAttachItem(document, &entry, kDocSlotTools, nullptr) == kStatusOk;
}

// The bytes write puts into a memory stream; status receives its result.
template <typename Write>
inline std::vector<uint8_t> BuilderWriteBytes(StatusCode* status, Write write)
{
    StreamHandle stream = 0;
    *status = StreamOpenMemoryWrite(0, &stream);
    if (*status != kStatusOk)
        return {};
    *status = write(stream);
    StreamClose(stream, nullptr);
    size_t length = 0;
    uint8_t* block = StreamDetachBuffer(stream, &length);
    std::vector<uint8_t> bytes(block, block + length);
    MemFree(block);
    if (!block)
        StreamFreeMemory(stream);
    return bytes;
}

// The bytes DocFileWrite gives; status receives its result.
inline std::vector<uint8_t> BuilderWrite(Document* document, bool handheld, StatusCode* status)
{
    return BuilderWriteBytes(status, [&](StreamHandle stream) { return DocFileWrite(stream, document, handheld); });
}

// The bytes SkFileWriteStream gives for the sketch; status receives its result.
inline std::vector<uint8_t> BuilderWriteSketch(Sketch* sketch, bool isPage, bool handheld, StatusCode* status)
{
    return BuilderWriteBytes(status, [&](StreamHandle stream) {
        return SkFileWriteStream(stream, sketch, isPage, handheld, false, nullptr);
    });
}

// Reads bytes as a document file; *document is null on failure.
inline StatusCode BuilderRead(const std::vector<uint8_t>& bytes, Document** document, bool toolsOnly = false,
                              int32_t* copy = nullptr, char** text = nullptr)
{
    StreamHandle stream = 0;
    *document = nullptr;
    StatusCode status = StreamOpenMemoryCopy(bytes.data(), bytes.size(), &stream);
    if (status != kStatusOk)
        return status;
    int32_t asCopy = 0;
    status = DocFileRead(stream, document, copy ? copy : &asCopy, nullptr, text, toolsOnly);
    StreamFreeMemory(stream);
    return status;
}
