/*
 * Turns link addresses into full ones and opens them through the shell. Resolving cuts the scheme
 * off the address, looks it up in a small table and joins the link base, a folder and the
 * remainder into a new block. Opening resolves first, then judges the resolved address, asks the
 * user where a local file is not of a known kind, and frees the block at the end. Apart from the
 * link base read from the preferences, no state is shared between calls.
 */
#include "core/files/links.h"

#include <algorithm>
#include <filesystem>
#include <string_view>
#include <system_error>

#include "core/base/alert.h"
#include "core/base/memory.h"
#include "core/files/preferences.h"

namespace {

enum SchemeKind { kSchemeDocument, kSchemeApplication, kSchemeHelp };

struct SchemeRow {
    std::string_view literal;
    SchemeKind kind;
};

// Each literal must have the exact form SchemePart returns, slashes included, because the two are
// compared whole. "help:/x" yields "help:/", matches no row and passes through unchanged.
constexpr SchemeRow kSchemes[] = {
    {"planidoc://", kSchemeDocument},
    {"planiapp://", kSchemeApplication},
    {"help://", kSchemeHelp},
};

// Extensions of local files that open without asking.
constexpr std::string_view kSafeExtensions[] = {".vrk", ".vk4", ".htm", ".html", ".txt"};

bool IsLetter(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

char Lower(char c)
{
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool EqualNoCase(std::string_view a, std::string_view b)
{
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return Lower(x) == Lower(y);
           });
}

// The letters and ":" that begin the address, with a following "//" or "/";
// empty when the address has no scheme.
std::string_view SchemePart(std::string_view address)
{
    size_t n = 0;
    while (n < address.size() && IsLetter(address[n]))
        ++n;
    if (n == 0 || n == address.size() || address[n] != ':')
        return {};
    ++n;
    if (address.substr(n, 2) == "//")
        n += 2;
    else if (address.substr(n, 1) == "/")
        ++n;
    return address.substr(0, n);
}

// The pieces one after another in a new block. A folder that starts with "/"
// after a base that ends with one loses its first slash, so "file:///" and
// "/home/" give "file:///home/".
char* Join(std::string_view base, std::string_view folder, std::string_view rest, StatusCode* status)
{
    if (!base.empty() && base.back() == '/' && !folder.empty() && folder.front() == '/')
        folder.remove_prefix(1);
    const size_t n = base.size() + folder.size() + rest.size();
    char* out = static_cast<char*>(MemAlloc(n + 1, 0));
    if (!out) {
        *status = kStatusNoMemory;
        return nullptr;
    }
    char* at = out;
    for (std::string_view piece : {base, folder, rest})
        at = std::copy(piece.begin(), piece.end(), at);
    *at = 0;
    return out;
}

std::string_view OrEmpty(const char* text)
{
    return text ? std::string_view(text) : std::string_view();
}

// The path of a "file:" address: after "file:" and an empty or named host's "//".
std::string_view LocalPath(std::string_view address)
{
    std::string_view path = address.substr(5);
    if (path.substr(0, 2) == "//")
        path.remove_prefix(2);
    return path;
}

}  // namespace

char* UrlResolve(const char* documentFolder, const char* appFolder, const char* address, StatusCode* status)
{
    *status = 0;
    const std::string_view text = OrEmpty(address);
    const std::string_view scheme = SchemePart(text);
    if (scheme.empty())
        return Join("http://", {}, text, status);
    const std::string_view rest = text.substr(scheme.size());
    const std::string_view base = gPreferences.linkBase;
    for (const SchemeRow& row : kSchemes) {
        if (!EqualNoCase(scheme, row.literal))
            continue;
        switch (row.kind) {
        case kSchemeDocument:
            // Only a missing document folder is refused here; a null application folder counts as
            // empty and the address then lies directly under the link base.
            if (!documentFolder) {
                *status = kStatusUrlNoDocumentFolder;
                return nullptr;
            }
            return Join(base, documentFolder, rest, status);
        case kSchemeApplication: return Join(base, OrEmpty(appFolder), rest, status);
        case kSchemeHelp: {
            char* help = GetHelpFolder();
            if (!help) {
                *status = kStatusUrlNoHelpFolder;
                return nullptr;
            }
            // Join copies the folder's text, so the help folder can be freed straight after, even
            // when Join failed.
            char* out = Join(base, help, rest, status);
            MemFree(help);
            return out;
        }
        }
    }
    // Even an unchanged address is copied, so the caller frees every non-null result the same way.
    return Join(text, {}, {}, status);
}

bool UrlIsLocalFile(const char* address)
{
    const std::string_view text = OrEmpty(address);
    return EqualNoCase(text.substr(0, 5), "file:");
}

bool UrlIsSafeLocalFile(const char* address)
{
    if (!UrlIsLocalFile(address))
        return false;
    std::string_view path = LocalPath(address);
    // A query or fragment is not part of the file's name.
    path = path.substr(0, path.find_first_of("?#"));
    // An address ending in a slash is taken as a folder without looking at the disk.
    if (path.empty() || path.back() == '/')
        return true;
    // Without a slash, find_last_of gives npos, and adding 1 wraps to 0, so the whole path is the
    // name.
    const std::string_view name = path.substr(path.find_last_of('/') + 1);
    for (std::string_view extension : kSafeExtensions)
        if (name.size() > extension.size() && EqualNoCase(name.substr(name.size() - extension.size()), extension))
            return true;
    std::error_code error;
    // With the error code this overload reports a missing or unreadable path as false instead of
    // throwing, so the user is asked.
    return std::filesystem::is_directory(std::filesystem::path(path), error);
}

StatusCode UrlOpen(const char* documentFolder, const char* appFolder, const char* address)
{
    StatusCode status = 0;
    char* url = UrlResolve(documentFolder, appFolder, address, &status);
    if (!url)
        return status;
    // Tests the resolved address, not the one passed in, because a link base starting with "file:"
    // turns a program scheme into a local file. The question comes last, so it appears only when
    // both tests call for it.
    if (UrlIsLocalFile(url) && !UrlIsSafeLocalFile(url) && !AskAlert(kStatusUrlLocalFile, false, 1))
        status = kStatusCancelled;
    else if (!OpenWithShell(url))
        status = kStatusUrlNotOpened;
    MemFree(url);
    return status;
}

StatusCode UrlOpenSimple(const char* address)
{
    return UrlOpen(nullptr, nullptr, address);
}
