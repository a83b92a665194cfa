// The document file container. Stands in for the file module: only the
// modified flag of a document is kept so far.
#pragma once

#include <cstdint>

struct Document;

// Stores the flag; for the front document also marks command bucket 4 dirty.
// Nothing for a null document.
void SetDocumentModified(Document* document, int32_t flag);
