// Pictures stored in documents: the bitmap form of a picture as record 8002 of
// a sketch's record stream, and the conversion of platform bitmaps into packed
// DIBs. The record body is big-endian, written and read through the typed
// writer and reader with swapping:
//
//   offset 0  u32 marker 0x20444942 (the bytes " DIB")
//          4  u32 version (2)
//          8  u32 size s of the packed DIB
//         12  s bytes: the packed DIB as held in memory (little-endian inside)
//
// This is where the data-sink family's exceptions stop: every entry point
// here that returns a status catches them.
#pragma once

#include <cstdint>
#include <span>

#include "core/base/status.h"
#include "core/base/stream.h"
#include "core/geometry/data_sink.h"
#include "core/geometry/dib.h"

inline constexpr uint32_t kRecordPictureDib = 8002;
inline constexpr uint32_t kPictureDibMarker = 0x20444942;
inline constexpr uint32_t kPictureDibVersion = 2;
inline constexpr uint32_t kPictureDibBodyHeader = 12;

// Writes dib (empty for none: the record then stores size 0) as one record.
// 0; the stream's own status when its position cannot be had or the record
// header cannot be written; otherwise, on any failure, the stream is put back
// where it was and the result is 100 when memory ran out, else 101 (also for a
// block that is not a well-formed DIB).
StatusCode DibWritePicture(StreamHandle stream, std::span<const uint8_t> dib);
// Reads a record body of `length` bytes, after the caller has read the record
// header; the stream then stands after the body. 0 with the new DIB in *dib
// (owned by the caller), or 0 with *dib empty when the body has another
// marker, a newer version or size 0 (it is skipped); 35 when the body is
// short, the size runs past the record or the DIB is not well formed, 100 when
// memory runs out (*dib empty in both cases).
StatusCode DibReadPicture(StreamHandle stream, uint32_t length, OwnedBlock* dib);

// A new packed DIB of the bitmap at its own bits per pixel, and the offset of
// its bits (40 plus the colour table). Throws on failure.
OwnedBlock DibFromBitmap(const PlatBitmap* bitmap, const PlatPalette* palette, uint32_t* bitsOffset);
// A new packed DIB of the bitmap at bpp bits per pixel, with an info header of
// 40 bytes, a full colour table for 8 bits or fewer (from the palette, or the
// default one when palette is null) and the bits. Throws on failure.
OwnedBlock DibFromBitmapWithPalette(const PlatBitmap* bitmap, int32_t bpp, const PlatPalette* palette);

// Called in a catch block: the status of the exception being handled, 100 when
// memory ran out (in the heap or in a stream), else failure.
StatusCode PictureExceptionStatus(StatusCode failure);
