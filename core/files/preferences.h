// The preferences file (the record itself: core/model/preferences.h). The
// record is filled with defaults and then read from the preferences file at
// start-up, and written back at shut-down.
//
// The file is a stream of tagged records that starts with an empty 20001: the
// document options in the 10000 range, the application options in the 20000
// range. It is outside input: every record is applied only when its length is
// the one its field needs, and values that would break later arithmetic (a
// resolution of 0) are refused, keeping what the field held. The file never
// produces an alert: a missing or foreign file leaves the defaults, a damaged
// one the records read before the damage.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "core/base/colors.h"
#include "core/base/status.h"
#include "core/base/stream.h"
#include "core/model/preferences.h"
#include "core/text/font_lookup.h"

inline constexpr size_t kPrefPathCapacity = 1024;

// The file the core reads and writes; an empty path means none, and then
// loading and saving do nothing. A path longer than the buffer is refused.
void PrefSetPath(const char* path);
// The "pref" option when given, else "Planimond Preferences.dat" in the
// user's configuration folder; none when neither is known.
void PrefChoosePath(const char* prefOption, const char* configFolder);
// Copies the path (cut to the buffer); returns 1.
int32_t GetPreferencesPath(std::span<char> buffer);

// Counted colour lists, the colour menu's custom colours: {count, colours}.
// Null for null or when memory runs out.
CustomColorTable* CountedArrayDup(const CustomColorTable* table);
// Reads a stored colour list {u32 count, count x (red, green, blue, pad)}: a
// count above 16 is cut to 16, a count of 0 gives no list (null). 35 when the
// bytes are fewer than the colours kept need, 100 without memory; *table is
// null on failure.
StatusCode CountedArrayRead(std::span<const uint8_t> stored, CustomColorTable** table);
// The stored size, 4 x count + 4 (4 for no list); the list is written into out
// when out is large enough.
uint32_t CountedArrayWrite(const CustomColorTable* table, std::span<uint8_t> out);

// Reads the file over gPreferences; derives when a record was read.
void PrefLoad();
// Writes gPreferences through a temporary file that then replaces the file;
// false on failure, the previous file untouched. A configuration folder that
// does not exist yet is made first.
bool PrefSave();
// The records after the leading 20001 of an open stream, until a record of
// another range or a read failure; returns how many were read.
int32_t PrefReadStream(StreamHandle stream, Preferences* record);

// Records 10002..10042 of a per-document block.
StatusCode PrefWriteDocOptions(StreamHandle stream, const SketchDefaults* block);
// Reads one record; an unknown id or a bad length reads it and changes nothing.
StatusCode PrefReadDocOption(StreamHandle stream, SketchDefaults* block);
// Records 20002..20019.
StatusCode PrefWriteAppOptions(StreamHandle stream, const Preferences* record);
// Reads one record; 27 without reading for an id outside 20000..20999.
StatusCode PrefReadAppOption(StreamHandle stream, Preferences* record);
