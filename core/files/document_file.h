// The document file container: the magic "VRK4", the header record 900, one
// section per page, custom tool and menu stream (each a version record 902,
// the section's records and an end record 903), and the end record 901.
// Reading builds a new Document and either returns it or frees it; nothing of
// a failed read survives.
//
// Saving never marks anything saved by itself: DocCommitSave does that once
// the whole file is written and in place (DocFileSave), so a failed save
// leaves the document modified.
#pragma once

#include <cstdint>

#include "core/base/status.h"
#include "core/base/stream.h"

struct Document;
struct Sketch;

inline constexpr uint32_t kDocHeaderSize = 28;

enum : StatusCode {
    kStatusForeignDocument = 1,
    kStatusForeignTools = 2,
    kStatusOlderFormat = 7,
    kStatusHandheldSave = 8,
    kStatusVersion12 = 37,
    kStatusNoSketches = 40,
};

// *document is null on failure. *openedAsCopy is set when the document must
// open as a copy. *noticeText, when not null, is a newer writer's text for
// the returned notice, which the caller frees with MemFree. toolsOnly reads
// only the custom tools (the tool-folder scan).
StatusCode DocFileRead(StreamHandle stream, Document** document, int32_t* openedAsCopy, void* owner,
                       char** noticeText, bool toolsOnly);
// Writes the whole document, or the reduced level-1 handheld form (pages only,
// notice 8). Marks nothing saved.
StatusCode DocFileWrite(StreamHandle stream, Document* document, bool handheld);
// Writes a temporary file beside the target, replaces the target with it and
// commits the save when the write ended with 0; the target is untouched on failure.
StatusCode DocFileSave(const char* path, Document* document, bool handheld);

// Link buttons of the page: page ids to page indexes (toFile) or back.
void DocMapLinkButtonPages(Document* document, Sketch* page, bool toFile);
