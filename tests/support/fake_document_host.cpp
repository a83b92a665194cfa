#include "fake_document_host.h"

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
