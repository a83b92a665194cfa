// The menu building entries of the document fake, apart from the rest so that
// the platform's tests, which build real menus, can leave them out.
#include "fake_document_host.h"

#include "core/model/document_host.h"

const std::vector<uint8_t> kFakeBuiltInMenu = {0xB1, 0x17, 0, 0};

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
