// Object records of the sketch and tool record streams. Every object is a run
// of records that starts with the header 2000 and, above level 1, ends with
// 2007: parents (2002, file numbers), parameter block (2003), class extension
// (2300 + class), label (2005), text style (2006 or 2008), class data of free
// objects (2200 + class), optional records from 8000 up.
//
// File numbers: the writer numbers the written objects 1, 2, 3 ... in list
// order in each object's stamp; an object that cannot be stored keeps 0, and so
// does every object that names it as a parent. The reader enters each object
// it makes in gReadObjectTable under its number; skipped objects stay null, so
// their children are skipped in turn.
// The readers and writers are in object_stream.cpp.
#pragma once

#include <cstdint>
#include <cstring>

#include "core/base/memory.h"
#include "core/base/status.h"
#include "core/base/stream.h"

struct SketchObject;
struct TransferContext;

inline constexpr StatusCode kStatusClampedOnSave = 5;

inline constexpr uint32_t kRecordObjectHeader = 2000;
inline constexpr uint32_t kRecordObjectEnd = 2007;
inline constexpr uint32_t kRecordFirstOptional = 8000;
inline constexpr uint32_t kRecordNotSelectable = 9006;

enum : int32_t {
    kContextPage = 1,
    kContextTool = 2,
};

// What every record writer and reader is handed: the record context (page or
// tool), the section level and the document's format level (1 handheld, 4).
struct SaveOptions {
    int32_t context;
    int32_t sectionLevel;
    int32_t formatLevel;
};

// The objects of the stream being read, by file number; entry 0 stays null.
extern SketchObject** gReadObjectTable;
extern uint32_t gReadObjectTableSize;
// The values of the stream being read.
extern SaveOptions gReadOptions;

// 100 when the table cannot be made; count is checked by the caller.
StatusCode ObjReadTableCreate(uint32_t count);
void ObjReadTableFree();

// A zeroed record body: on the stack up to 1024 bytes, else its own block, so
// that writing a sketch allocates only for large records. Data() is null when
// that block cannot be had.
class RecordBuffer {
public:
    explicit RecordBuffer(size_t size)
        : heap(size > sizeof local ? static_cast<uint8_t*>(MemAlloc(size, kMemZero)) : nullptr),
          bytes(size > sizeof local ? heap : local)
    {
        if (bytes == local)
            std::memset(local, 0, size);
    }
    ~RecordBuffer() { MemFree(heap); }
    RecordBuffer(const RecordBuffer&) = delete;
    RecordBuffer& operator=(const RecordBuffer&) = delete;
    uint8_t* Data() const { return bytes; }

private:
    uint8_t local[1024];
    uint8_t* heap;
    uint8_t* bytes;
};

// Whether the stream has nothing left to read.
bool ObjStreamAtEnd(StreamHandle stream);

// Whether the object can be stored in the format: 0, or 10 with nothing written.
StatusCode ObjFileCanStore(const SketchObject* object, const SaveOptions& options);
// Writes the object's records; 10 when it cannot be stored in this format (the
// stream is then set back to where the object began).
StatusCode SkFileWriteObject(StreamHandle stream, SketchObject* object, bool isPage, const SaveOptions& options,
                             uint16_t styleIndex);
// Reads one object into the current sketch and enters it in the read table;
// 9 when it was not recognised and skipped, 35 when its records are damaged.
StatusCode SkFileReadObject(StreamHandle stream, uint32_t fileNumber, const SaveOptions& options);
// Reads the rest of an object that cannot be made.
StatusCode SkFileSkipObject(StreamHandle stream, const SaveOptions& options);

// 101 while the document code is missing.
StatusCode ObjFileTransferParams(TransferContext* context, int32_t transformation);
