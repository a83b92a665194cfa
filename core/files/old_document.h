// Previous-generation documents: one sketch in fixed-size binary records, in
// the PC form (magic "VRKk", little-endian) or the Mac form (big-endian, no
// magic, its own record layouts). They are only read, and always open as a copy.
// The byte-order conversion of their records is in core/base/byte_runs.h.
#pragma once

#include <cstdint>
#include <span>

#include "core/base/byte_runs.h"
#include "core/base/status.h"
#include "core/base/stream.h"

struct Document;
struct Sketch;
struct LongOperation;

inline constexpr StatusCode kStatusNotADocument = 33;

// Reads the document from the start of the stream into the page, which must
// be the current sketch; the document, when given, takes the stored window
// size. 9 when an object was not recognised: the objects before it are kept.
StatusCode OldDocRead(StreamHandle stream, Sketch* page, Document* document, LongOperation* progress);

