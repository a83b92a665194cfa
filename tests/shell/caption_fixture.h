// A caption of the markup at (60, 90) on the current page of a shell document,
// for the tests that edit or style text.
#pragma once

#include <string_view>

#include "core/model/classes.h"
#include "core/model/object.h"
#include "core/model/sketch.h"
#include "core/text/markup.h"
#include "core/text/text_objects.h"
#include "shell/document.h"

inline constexpr int32_t kCaptionX = 60;
inline constexpr int32_t kCaptionY = 90;

inline SketchObject* ShellMakeCaption(CVellumoxDoc* doc, std::string_view markup)
{
    SketchScope scope(doc->CurrentPage());
    TextInitRecord init = {.root = nullptr, .style = {}, .x = kCaptionX, .y = kCaptionY};
    if (LayParseTemplateN(&init.root, markup.data(), markup.size(), nullptr) != 0 || !init.root)
        return nullptr;
    init.style.size = 12;
    uint16_t status = 0;
    const CreationRecord record{.row = 0, .traced = 0, .visibility = 0, .objClass = kClassText,
                                .lineStyle = 0, .kind = 19, .color = 0};
    SketchObject* caption = CreateObjectFromRecord(record, &init, 0, 0, nullptr, true, false, &status, false);
    if (caption)
        TextObjectFitBox(caption);
    return caption;
}
