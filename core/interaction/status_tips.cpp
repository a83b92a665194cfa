/*
 * Keeps one status tip and builds its text lazily: changing the provider only marks the text
 * invalid, and the next TipGetText frees the old block and asks the callback for a new one. A
 * pointer handed out therefore lasts until the next recompute, TipInit or TipFree.
 */
#include "core/interaction/status_tips.h"

#include "core/base/memory.h"
#include "core/interaction/command_host.h"

namespace {

struct TipState {
    bool installed;
    StatusTipProvider provider;  // a copy of the installed provider
    // Released with MemFree, so the callback has to hand over a MemAlloc block.
    char* text;
    bool invalid;
};

TipState gTip = {false, {nullptr, 0}, nullptr, true};

void DropText()
{
    MemFree(gTip.text);
    gTip.text = nullptr;
}

}  // namespace

void TipInit()
{
    DropText();
    gTip.installed = false;
    gTip.provider = {nullptr, 0};
    gTip.invalid = true;
}

void TipSetProvider(const StatusTipProvider* provider, bool refreshNow)
{
    if (!provider)
        return;
    if (gTip.installed && gTip.provider.callback == provider->callback && gTip.provider.key == provider->key)
        return;
    gTip.installed = true;
    gTip.provider = *provider;
    gTip.invalid = true;
    StartOrStopStatusIdleTask(refreshNow);
}

void TipClearProvider(int32_t refreshNow)
{
    if (!gTip.installed)
        return;
    gTip.installed = false;
    gTip.provider = {nullptr, 0};
    gTip.invalid = true;
    StartOrStopStatusIdleTask(refreshNow);
}

bool TipGetText(const char** text)
{
    const bool recompute = gTip.invalid;
    if (recompute) {
        // Dropping first leaves null as the answer when no provider is installed.
        DropText();
        if (gTip.installed && gTip.provider.callback)
            gTip.provider.callback(&gTip.text, &gTip.provider);
        gTip.invalid = false;
    }
    *text = gTip.text;
    return recompute;
}

void TipFree()
{
    DropText();
    gTip.invalid = true;
}
