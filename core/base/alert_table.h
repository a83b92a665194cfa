// The alert table: for each status code that reaches the user, the title and
// message (entries of string list 9), a help topic (an entry of string list 21,
// 0 none) and the icon kind. Every code occurs once.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "core/base/status.h"

struct AlertRow {
    StatusCode code;
    uint16_t title;
    uint16_t message;
    int32_t helpTopic;
    int32_t iconKind;  // kAlertCaution or kAlertNote (core/base/host.h)
};

inline constexpr size_t kAlertRowCount = 82;

// The pair shown for a failure that has no row.
inline constexpr uint16_t kAlertGenericTitle = 6;
inline constexpr uint16_t kAlertGenericMessage = 7;

extern const std::array<AlertRow, kAlertRowCount> gAlertTable;
