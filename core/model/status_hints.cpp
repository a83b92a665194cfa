/*
 * Shows string-list hints in the status line. TipShowHint packs list and entry into one key, which
 * the text callback unpacks.
 */
#include "core/model/status_hints.h"

#include "core/base/memory.h"
#include "core/base/strings.h"
#include "core/model/hooks.h"

StatusTipProvider gHintTip = {.callback = TipLoadHintText, .key = 0};

void TipShowHint(uint16_t list, uint16_t entry)
{
    // List 16, entry 3 becomes 0x00100003; the callback's shift gives 16 back and its 16-bit cast
    // 3.
    gHintTip.key = static_cast<uint32_t>(list) << 16 | entry;
    kCoreHooks.showStatusTip(&gHintTip, false);
}

void TipLoadHintText(char** text, const StatusTipProvider* provider)
{
    *text = static_cast<char*>(MemAlloc(256, 0));
    if (*text)
        GetListString256(provider->key >> 16, static_cast<uint16_t>(provider->key), *text);
}
