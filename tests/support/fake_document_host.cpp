#include "fake_document_host.h"

#include "core/model/document_host.h"

FakeDocumentHost gFakeDocumentHost;
const std::vector<uint8_t> kFakeBuiltInMenu = {0xB1, 0x17, 0, 0};

void FakeDocumentHostReset()
{
    gFakeDocumentHost = FakeDocumentHost{};
}

int32_t BuildMenuBar(std::span<const uint8_t> stream)
{
    FakeDocumentHost& host = gFakeDocumentHost;
    host.built.emplace_back(stream.begin(), stream.end());
    if (host.built.size() > host.buildResults.size())
        return 0;
    return host.buildResults[host.built.size() - 1];
}

std::span<const uint8_t> MenuBuiltInStream()
{
    return kFakeBuiltInMenu;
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
