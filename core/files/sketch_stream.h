// Sketch and tool record streams: one page or custom tool as a header record,
// sketch-level records (name, label counters, build stamp, resolution, font
// and style tables, document options), the objects, the records that refer
// back to objects (selection, page id, coordinate-system mark; a tool's givens
// and comment) and an end record. The same stream serves documents, the
// clipboard and tool copies.
//
// One stream is written or read at a time: the read table and the options are
// single globals. A write or read started while another runs (an idle task
// during a long operation) fails with kStatusStreamBusy and touches nothing.
#pragma once

#include <cstdint>

#include "core/base/status.h"
#include "core/base/stream.h"
#include "core/files/object_records.h"

struct Sketch;
struct LongOperation;

inline constexpr StatusCode kStatusStreamBusy = kStatusInternal;

inline constexpr uint32_t kRecordPageHeader = 1000;
inline constexpr uint32_t kRecordPageEnd = 1001;
inline constexpr uint32_t kRecordToolHeader = 1002;
inline constexpr uint32_t kRecordToolEnd = 1003;
inline constexpr uint32_t kSketchHeaderSize = 36;

// Sketch activity while it is read or written.
enum : int32_t {
    kActivityPage = 1,
    kActivityTool = 2,
};

// The page at level 4, or 1 when handheld. Marks the page saved on success
// when asked; a document save marks its pages only once the file is in place.
StatusCode SkFileWriteSketch(StreamHandle stream, Sketch* page, bool handheld, bool markSaved,
                             LongOperation* progress);
// A tool, always at level 4 and never marked saved.
StatusCode SkFileWriteTool(StreamHandle stream, Sketch* tool, LongOperation* progress);
StatusCode SkFileWriteStream(StreamHandle stream, Sketch* sketch, bool isPage, bool handheld, bool markSaved,
                             LongOperation* progress);

// Reads a page (foreign, or a section of type 1) or a tool into a new sketch
// whose parent is given; *sketch is null on failure. A foreign stream is a
// previous-generation document.
StatusCode SkFileRead(StreamHandle stream, Sketch** sketch, void* parent, void* ownerView, bool foreign,
                      const SaveOptions& values, LongOperation* progress);
