// Resolves a fuzzed link address, as a link button from a document names it:
// the first line is the document folder, the rest the address. The address
// is also classed as a local file that may or may not open without asking.
#include <cstddef>
#include <cstdint>
#include <string>

#include "core/base/memory.h"
#include "core/files/links.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string input(reinterpret_cast<const char*>(data), size);
    const size_t newline = input.find('\n');
    const std::string folder = newline == std::string::npos ? "" : input.substr(0, newline);
    const std::string address = newline == std::string::npos ? input : input.substr(newline + 1);
    StatusCode status = 0;
    char* url = UrlResolve(folder.empty() ? nullptr : folder.c_str(), "/opt/planimond/", address.c_str(), &status);
    if (url) {
        UrlIsSafeLocalFile(url);
        MemFree(url);
    }
    UrlIsSafeLocalFile(address.c_str());
    return 0;
}
