// Previous-generation documents. Stands in for their reader: no such document
// is recognised yet.
#pragma once

#include "core/base/status.h"
#include "core/base/stream.h"

struct Sketch;
struct LongOperation;

inline constexpr StatusCode kStatusNotADocument = 33;

// Reads a previous-generation document into the sketch; 33 until the reader exists.
StatusCode OldDocRead(StreamHandle stream, Sketch* sketch, LongOperation* progress);
