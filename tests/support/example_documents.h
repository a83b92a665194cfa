// The documents of examples/: each built through the core's construction rows
// and commands' steps on a page of a new document, and written with the
// document writer. The example generator and its test share them.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "core/base/status.h"

struct Document;

struct ExampleDocument {
    const char* fileName;
    // Fills a new document; false when a construction fails.
    bool (*build)(Document* document);
};

std::span<const ExampleDocument> ExampleDocuments();

// The bytes of the example as the document writer gives them; status receives
// the first failure (kStatusNoMemory when a construction fails). Needs a
// started core.
std::vector<uint8_t> ExampleDocumentBytes(const ExampleDocument& example, StatusCode* status);
