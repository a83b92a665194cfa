// The menu stream: menus and items as little-endian 16-bit words, the built-in
// one or one carried by a document. The reader checks every count, title,
// attribute and item word against the stream and turns it into a tree of
// plain records; the builder (menus.h) only ever walks a tree that was read
// whole, so a damaged stream leaves nothing half built.
//
// Stream: a word 0, A (menu records), B (command slots to reserve), the root
// record without its leading item word, and a trailer word equal to A + B
// taken as 16 bits. A record: its byte length, its item count, 4 reserved
// bytes, a NUL-terminated title padded to even length, attribute words ended
// by 0, then the item words (0 separator, 1 a nested record follows,
// 0x8000 | n menu command number n).
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

enum MenuEntryKind : uint8_t {
    kMenuEntrySeparator = 0,
    kMenuEntryPopup = 1,
    kMenuEntryCommand = 2,
};

struct MenuStreamEntry {
    MenuEntryKind kind;
    int32_t value;  // popup: index of its menu in the tree; command: the command code
};

struct MenuStreamMenu {
    std::string title;  // Windows-1252
    bool color;         // the Color menu: the colour items come first
    std::vector<MenuStreamEntry> entries;
};

struct MenuStreamTree {
    uint16_t reserve = 0;             // B
    std::vector<MenuStreamMenu> menus;  // [0] is the root
    int32_t commandCount = 0;
    bool incomplete = false;          // some items were dropped as not available
};

// Nested records deeper than this make the stream damaged.
inline constexpr int32_t kMenuStreamMaxDepth = 8;
// Longest title a record may carry.
inline constexpr size_t kMenuStreamMaxTitle = 255;

// Reads the whole stream into the tree; false, with the tree's contents
// unspecified, when the stream is damaged (a count or length beyond the
// stream, a title without its NUL, an unknown item word, a wrong trailer).
bool MenuStreamRead(std::span<const uint8_t> stream, MenuStreamTree* tree);
