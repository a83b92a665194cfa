// File services of the platform layer: the C-library calls behind file streams
// with their error mapping, the temporary file and replacement of a safe save,
// and the packed forms of reals and strings in stored records. Defined in
// platform/file_util.cpp; the core calls them as plain functions.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <span>

#include "core/base/status.h"

// Each clears errno first and maps a failure through StreamMapErrno; the opens
// and the removal report an invalid argument as 29 rather than 27.
std::FILE* StreamStdioOpenWrite(const char* path, StatusCode* status);
std::FILE* StreamStdioOpenRead(const char* path, StatusCode* status);
StatusCode StreamStdioRemove(const char* path);
StatusCode StreamStdioClose(std::FILE* file);
// A short write fails.
StatusCode StreamStdioWrite(std::FILE* file, const void* data, size_t n);
// A short read at the end of the file is 22.
StatusCode StreamStdioRead(std::FILE* file, void* buffer, size_t n);
// mode 0 from the start, 1 from the current position, 2 from the end.
StatusCode StreamStdioSeek(std::FILE* file, int64_t offset, int mode);
StatusCode StreamStdioTell(std::FILE* file, int64_t* position);
// The file's length; the position is left where it was.
StatusCode StreamStdioSize(std::FILE* file, int64_t* size);
StatusCode StreamMapErrno(int error);
// The system's error number behind the last failure of the calls here (0 when
// none failed since FileClearLastError), so that a message can give the reason.
int FileLastError();
void FileClearLastError();

// Creates and opens for writing a new hidden file named after the target
// (".Name.vrk.XXXXXX") in the target's folder (for a symbolic link, the folder
// of the file it names); its path goes to outPath and the open file to
// *outFile, which the caller writes through and never reopens by name. 19 when
// the target exists but may not be written, the folder is write-protected or
// no name can be made (*outFile null, nothing left behind).
StatusCode MakeTempFileName(const char* targetPath, std::span<char> outPath, std::FILE** outFile);
// Puts a closed temporary file in place of the target in one rename, after its
// bytes are on the disk; through a symbolic link the file it names is replaced
// and the link stays. The temporary file takes the target's mode bits, or the
// default mode for a new file when there is no target. Then the temporary
// files that earlier saves of the target left when they never finished are
// removed, and the folder is synced. 19 on failure, the target untouched (the
// caller removes the temporary file).
StatusCode ReplaceFileKeepingAttributes(const char* targetPath, const char* tempPath);

// n 8-byte reals between object memory and a stored record (little-endian IEEE
// doubles); neither side needs to be aligned. Both return 8n.
size_t PutReals(void* destination, const void* source, size_t n);
size_t GetReals(void* destination, const void* source, size_t n);
// Writes a u16 length, the characters and a NUL (nothing with a null
// destination); length 0 takes the C string's length. Returns the size rounded
// up to even; the pad byte itself is not written.
size_t PutPString(uint8_t* destination, const char* text, uint16_t length);
// Reads a string written by PutPString into the destination (when it is not
// empty), cut to its capacity and always terminated; the copy stops at the NUL.
// Returns the stored length + 1, or 0 when the source is shorter than its length
// says.
size_t GetPString(std::span<char> destination, std::span<const uint8_t> source);
// Signalling or quiet NaN.
bool PlatIsNaN(const double* value);
