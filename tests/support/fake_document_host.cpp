/*
 * Answers the document layer's host questions from one global record of names, paths and a page
 * veto, and counts its view calls.
 */
#include "fake_document_host.h"

#include <algorithm>
#include <cstring>

#include "core/base/memory.h"
#include "core/model/document_host.h"

FakeDocumentHost gFakeDocumentHost;

void FakeDocumentHostReset()
{
    gFakeDocumentHost = FakeDocumentHost{};
}

bool IsDocumentNameFree(const char* name)
{
    return !gFakeDocumentHost.takenNames.contains(name);
}

void GetDocumentTitle(const Document*, char* buffer, int32_t length)
{
    if (length <= 0)
        return;
    // Leaves room for the terminator: "Sketch" with a length of 5 becomes "Sket".
    const size_t n = std::min(gFakeDocumentHost.documentTitle.size(), static_cast<size_t>(length - 1));
    std::memcpy(buffer, gFakeDocumentHost.documentTitle.data(), n);
    buffer[n] = 0;
}

char* GetDocumentPath(const Document* document, bool cutFolder)
{
    std::string path = document ? gFakeDocumentHost.documentPath : gFakeDocumentHost.programPath;
    // Keeps the last slash, so "a/b.vrk" becomes "a/". Without a slash, npos + 1 wraps to 0 and
    // the whole path goes, which then returns null.
    if (cutFolder)
        path.erase(path.rfind('/') + 1);
    if (path.empty())
        return nullptr;
    // The caller owns this copy; null can also mean that the allocation failed.
    auto* copy = static_cast<char*>(MemAlloc(path.size() + 1, 0));
    if (copy)
        std::memcpy(copy, path.c_str(), path.size() + 1);
    return copy;
}

void HostFitViewsToSketch(Document*)
{
    ++gFakeDocumentHost.fitCalls;
}

int32_t CheckPageChange(Document*, int32_t)
{
    return gFakeDocumentHost.pageVeto;
}

void ShowCurrentPage(Document*, int32_t oldIndex, int32_t newIndex)
{
    ++gFakeDocumentHost.showPageCalls;
    gFakeDocumentHost.shownOld = oldIndex;
    gFakeDocumentHost.shownNew = newIndex;
}
