#include "core/interaction/buttons.h"

int32_t ButtonDetach(SketchObject*)
{
    return 0;
}

int32_t ButtonSyncHideShowChildren(SketchObject*)
{
    return 0;
}

void ButtonTickPresentations() {}

int32_t ButtonPerform(SketchObject*)
{
    return 0;
}

int32_t ButtonGetId(const SketchObject*)
{
    return 0;
}

bool ButtonGetLinkPage(const SketchObject*, int32_t* page)
{
    *page = 0;
    return false;
}

void ButtonSetLinkPage(SketchObject*, int32_t) {}

bool ButtonIsRunning(const SketchObject*)
{
    return false;
}

int32_t ButtonGetOptions(const SketchObject*)
{
    return 0;
}

void ButtonDefaultCaption(SketchObject*, char* buffer, int32_t capacity, int32_t*)
{
    if (capacity > 0)
        buffer[0] = 0;
}

bool ButtonHitFace(const SketchObject*, IntPoint)
{
    return false;
}
