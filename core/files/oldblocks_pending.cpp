// Stand-ins for the previous-generation reader's side until it is built.
#include <algorithm>

#include "core/files/old_document.h"
#include "core/files/old_document_read.h"
#include "core/model/handles.h"

// Reads the numbers, maps them through the object table and applies the
// order rule.
StatusCode OldDocReadParents(OldDocReader* reader, uint16_t count, int32_t order, bool rewind, ListHandle* parents)
{
    *parents = 0;
    // The position is kept so that a rewind can return to the first parent number.
    int64_t start = 0;
    StatusCode status = StreamTell(reader->stream, &start);
    ListHandle list = 0;
    for (uint16_t i = 0; !status && i < count; ++i) {
        uint8_t word[2];
        status = StreamRead(reader->stream, word, 2);
        if (status)
            status = status == kStatusEndOfData ? kStatusMalformed : status;
        else if (reader->macForm)
            std::swap(word[0], word[1]);
        const uint16_t number = StreamGetU16(word);
        // 0xFFFF is an entry without a parent: it is passed over, so the list can end up shorter
        // than count.
        if (status || number == 0xFFFF)
            continue;
        // Numbers start at 1 and may only name objects already read, so a parent must come before
        // its children.
        if (number == 0 || number > reader->objectsRead || number >= reader->objects.size())
            status = kStatusMalformed;
        else if (!reader->objects[number])
            status = kStatusNotRecognised;
        else if (!ListAppend(&list, reader->objects[number]->handle))
            status = kStatusNoMemory;
    }
    uint16_t n = 0;
    uint32_t* entries = ListEntriesAndCount(list, &n);
    // Rule 1 swaps the order, so parents read as 3, 7 are returned as 7, 3.
    if (!status && entries && order == 1)
        std::reverse(entries, entries + n);
    if (!status && rewind)
        status = StreamSeek(reader->stream, start, 0);
    // A failure frees the partial list, and *parents stays 0.
    if (status) {
        ListFree(&list);
        return status;
    }
    *parents = list;
    return kStatusOk;
}

// Index 28 gives white; every other index, even one out of range, gives 0.
uint32_t OldDocPaletteColor(int32_t index)
{
    return index == 28 ? 0x00FFFFFF : 0;
}
