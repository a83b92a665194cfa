// Link addresses. Link buttons and help topics name their targets with schemes
// of the program's own: "planidoc://" for a file beside the current document,
// "planiapp://" for a file beside the program, "help://" for a page of the
// help folder. Resolving turns them into full addresses under the link base of
// the preferences; an address without a scheme is taken as a web address, and
// any other scheme is left as it is.
//
// Opening hands the address to the system's default handler. A local file is
// opened at once only when it is one of our documents, a folder, or an HTML or
// text page; anything else could be a program, so the user is asked first.
#pragma once

#include <cstddef>

#include "core/base/status.h"

inline constexpr StatusCode kStatusUrlNotOpened = 403;
inline constexpr StatusCode kStatusUrlNoDocumentFolder = 406;
inline constexpr StatusCode kStatusUrlLocalFile = 407;  // asks before opening a local file
inline constexpr StatusCode kStatusUrlNoHelpFolder = 408;

// A new MemAlloc'd full address, or null with *status 406, 408 or 100. Either
// folder may be null; folders end with their separator.
char* UrlResolve(const char* documentFolder, const char* appFolder, const char* address, StatusCode* status);
// Resolves and opens; 403 when the shell cannot open the address, 104 when
// the user declined to open a local file.
StatusCode UrlOpen(const char* documentFolder, const char* appFolder, const char* address);
// Without document and application folder: for help pages.
StatusCode UrlOpenSimple(const char* address);
// True for a "file:" address that names one of our documents, a folder, or an
// HTML or text page; false for other local files and for non-local addresses.
bool UrlIsSafeLocalFile(const char* address);
// True for a "file:" address.
bool UrlIsLocalFile(const char* address);

// ---- Services of the host (defined by the platform layer and the shell) ----

// Opens a path or address with the system's default handler; false on failure.
bool OpenWithShell(const char* pathOrAddress);
// A MemAlloc'd copy of the help folder, ending with its separator; null when
// there is none. Beside the program or where the user showed it, once found;
// while it is missing the user is asked where it is.
char* GetHelpFolder();
// The folder chooser under the prompt: the folder chosen into path, with a
// '/' after it where it fits; false when cancelled or when it does not fit.
bool BrowseForFolder(const char* prompt, char* path, size_t capacity);
