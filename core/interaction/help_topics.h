// Help topics: the pages of the help folder by topic number (string list 21,
// entry 0 none), opened through the link resolver.
#pragma once

#include <cstdint>

#include "core/base/status.h"

inline constexpr int32_t kHelpTopicCount = 48;
inline constexpr int32_t kHelpTopicHome = 1;
// The page on the menus, for help asked over a menu item.
inline constexpr int32_t kHelpTopicMenus = 44;
inline constexpr int32_t kHelpUrlSize = 2056;

// Topic i's address into the buffer; empty outside 1..47.
void HelpTopicUrl(int32_t topic, char* buffer, int32_t size);
// Opens topic i's page; the resolver's status, shown through ReportAlert.
StatusCode HelpShowTopic(int32_t topic);
StatusCode HelpShowUrl(const char* address);
