// Start-up and shut-down of the platform layer, the two interface fonts (and
// their temporary replacement for printing and export), the drawing metrics'
// screen values and rescale, the preferences path.
//
// Start-up order: the font table, the core (which calls SetupUIMetrics and
// StoreScreenResolution), PlatformInit, then the start-up fonts.
#pragma once

#include <cstdint>
#include <span>

#include "platform/dc.h"

struct Preferences;

// Queries the user's number format and sets gDecimalSeparator from it; the
// process keeps the C locale, so what is stored never depends on the user's.
// Creates the menu lists; false when that failed.
bool PlatformInit();
void PlatformTerm();

// The separator a formatted 1.2 shows: its second character when it starts with
// '1', else '.'.
char DecimalSeparatorOf(const char* formatted);

// Horizontal dots per inch of the screen: 96 until PlatformInit reads the screen.
int32_t PlatformScreenDpi();
void PlatformSetScreenDpi(int32_t dpi);

// The two interface fonts for a resolution: the first of height -(10 * dpi / 96),
// the second dpi / -12; weight 400, variable pitch, Swiss family, no face name.
DcFont UiFontFor(int32_t which, int32_t dpi);
// The interface font in use (0 or 1).
const DcFont& UiFont(int32_t which);
// Saves the two fonts and makes ones for dpi; RestoreFonts puts the saved ones
// back. One level: a second UseTemporaryFonts before RestoreFonts fails.
bool UseTemporaryFonts(int32_t dpi);
void RestoreFonts();
// Deletes the interface fonts; the next use makes them again and measures anew.
void UiFontsFree();

// Measures a single line of text in a font (height and width in pixels); false
// when there is no font system to ask.
bool PlatformMeasureText(const DcFont& font, const char* text, int32_t* width, int32_t* height);

void StoreScreenResolution(Preferences* prefs);

// The preferences file: the one the "pref" option names, else "Planimond
// Preferences.dat" in the user's configuration folder.
void PlatformSetPreferencesPath(const char* path);
// Copies the path into the buffer, cut to fit and always terminated; returns 1.
int32_t PlatformGetPreferencesPath(std::span<char> buffer);
