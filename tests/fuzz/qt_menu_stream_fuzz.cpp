// Reads fuzzed menu streams, as a document's menu section is read before its
// menus are built. A stream that reads must give a tree the builder can walk:
// every popup entry names a later menu of the tree, every command a code of
// the command table, and no title is longer than a record may carry.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "core/interaction/commands.h"
#include "platform/qt/menu_stream.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    MenuStreamTree tree;
    if (!MenuStreamRead({data, size}, &tree))
        return 0;
    if (tree.menus.empty())
        std::abort();
    int32_t commands = 0;
    for (size_t i = 0; i < tree.menus.size(); ++i) {
        if (tree.menus[i].title.size() > kMenuStreamMaxTitle)
            std::abort();
        for (const MenuStreamEntry& entry : tree.menus[i].entries) {
            if (entry.kind == kMenuEntryPopup && (entry.value <= static_cast<int32_t>(i) ||
                                                  entry.value >= static_cast<int32_t>(tree.menus.size())))
                std::abort();
            if (entry.kind == kMenuEntryCommand && (entry.value < 0 || entry.value >= kCommandCount))
                std::abort();
            commands += entry.kind == kMenuEntryCommand;
        }
    }
    if (commands != tree.commandCount)
        std::abort();
    return 0;
}
