// The action-button panes of the Properties sheet: Animate, Hide/Show, Move,
// Scroll, Link and Presentation. Each pane either changes its button whole on
// apply or leaves it as loaded; Cancel only releases what the fields own.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "core/base/alert.h"
#include "core/base/memory.h"
#include "core/interaction/buttons.h"
#include "core/interaction/motion_params.h"
#include "core/interaction/property_panes.h"
#include "core/model/document.h"
#include "core/model/object.h"
#include "core/model/sketch.h"
#include "core/text/labels.h"

namespace {

constexpr double kPresentSecondsMax = 300.0;
constexpr double kSequentialElapsedShown = 10.0;
constexpr int32_t kMoveSpeedLast = 3;  // instant

const Document* CurrentDocument()
{
    return static_cast<const Document*>(gCurrentDocument);
}

void FreeString(ControlField* field)
{
    MemFree(field->value.text);
    field->value.text = nullptr;
}

// ---- Pane 4: Animate

// The pane edits a copy of the button's motion records, which the button
// takes on apply; Cancel drops it.
void ReleaseAnimate(SketchObject* button, ControlField* fields, bool apply)
{
    auto records = static_cast<ListHandle>(fields[kAnimRecords].value.whole);
    if (apply && records) {
        ListFree(&button->params);
        button->params = records;
        records = 0;
    }
    ListFree(&records);
    fields[kAnimRecords].value.whole = 0;
    fields[kAnimTargets].value.whole = 0;
}

// ---- Pane 5: Hide/Show

void LoadHideShow(const SketchObject* button, ControlField* fields)
{
    const ButtonClassData* d = ButtonData(button);
    fields[1].value.whole = (d->options & kButtonSelectAfter) != 0;
    fields[2].value.whole = (d->options & kButtonFade) != 0;
    if (d->options & kButtonToggle)
        fields[0].value.whole = 2;
    else
        fields[0].value.whole = d->kind == kButtonShow ? 0 : 1;
}

void ApplyHideShow(SketchObject* button, const ControlField* fields)
{
    ButtonClassData* d = ButtonData(button);
    const uint16_t loaded = d->options;
    const int32_t action = fields[0].value.whole;
    uint16_t options = action == 2 ? kButtonToggle : 0;
    if (fields[1].value.whole == 1)
        options |= kButtonSelectAfter;
    if (fields[2].value.whole == 1)
        options |= kButtonFade;
    d->options = options;
    const bool switched = action == 2 ? ButtonSyncHideShow(button) : ButtonSetShowKind(button, action == 0);
    if (!switched)
        d->options = loaded;  // the caption could not follow: the button stays as loaded
}

// ---- Pane 8: Link

// What the Link pane loaded as the target, so that a target the user left
// alone is kept as stored, also one whose button is gone.
struct LinkLoaded {
    int32_t page;
    int32_t position;
};
LinkLoaded gLinkLoaded;

char* CopyString(const char* text)
{
    const size_t n = std::strlen(text);
    auto* copy = static_cast<char*>(MemAlloc(n + 1, 0));
    if (copy)
        std::memcpy(copy, text, n + 1);
    return copy;
}

bool IsDefaultAddress(const char* text)
{
    return std::strcmp(text, kDefaultWebAddress) == 0;
}

void LoadLink(const SketchObject* button, ControlField* fields)
{
    const ButtonClassData* d = ButtonData(button);
    const Document* document = CurrentDocument();
    int32_t index = -1;
    const Sketch* page = document ? FindPageById(document, static_cast<uint16_t>(d->pageOrStep), &index) : nullptr;
    if (page && index == CurrentPageIndex(document))
        page = nullptr;  // a link to its own page names none
    fields[3].value.text = CopyString(d->linkText ? d->linkText : kDefaultWebAddress);
    fields[3].upper = kPropTextSize;
    const bool pages = document && DocPageCount(document) >= 2;
    fields[1].flags = fields[2].flags = pages ? kFieldShownEnabled : 0;
    fields[0].value.whole = d->kind == kButtonLinkUrl;
    fields[2].value.whole = 0;
    if (d->kind == kButtonLinkPage && page && d->time > 0)
        fields[2].value.whole = ButtonLinkablePosition(page, d->time);
    fields[1].value.whole = page ? index + 1 : 0;
    gLinkLoaded = {fields[1].value.whole, fields[2].value.whole};
}

// A link or presentation whose caption is of its own making keeps a change
// only with the caption that follows it.
bool CaptionFollows(SketchObject* button)
{
    return LabelGetState(button) != kLabelAutomatic || ButtonResetCaption(button);
}

// An address the button already has is never refused.
bool RefusedAddress(const ButtonClassData* d, const char* typed)
{
    if (!typed || (d->linkText && std::strcmp(typed, d->linkText) == 0))
        return false;
    return strnlen(typed, kPropTextSize) >= static_cast<size_t>(kPropTextSize);
}

// The chosen page and button; a target the user left alone is kept as stored.
// numbered takes a target that got its number just now.
void SetTarget(ButtonClassData* d, const ControlField* fields, SketchObject** numbered)
{
    const int32_t chosenPage = fields[1].value.whole;
    const int32_t position = fields[2].value.whole;
    if (chosenPage < 1 || (chosenPage == gLinkLoaded.page && position == gLinkLoaded.position))
        return;
    const Sketch* page = GetPage(CurrentDocument(), chosenPage - 1);
    if (!page)
        return;
    d->pageOrStep = page->pageId;
    SketchObject* target = position > 0 ? ButtonLinkableAt(page, position) : nullptr;
    if (target && ButtonData(target)->serial == 0)
        *numbered = target;
    d->time = static_cast<int16_t>(target ? ButtonNumberLinkable(target, page) : 0);
}

void ApplyLink(SketchObject* button, ControlField* fields)
{
    ButtonClassData* d = ButtonData(button);
    char* typed = fields[3].value.text;
    if (RefusedAddress(d, typed)) {
        ReportAlert(kStatusLinkTooLong, 1);
        return;
    }
    const ButtonClassData loaded = *d;
    const bool pageLink = fields[0].value.whole != 1;
    if (typed)
        d->linkText = pageLink && (!typed[0] || IsDefaultAddress(typed)) ? nullptr : typed;
    d->kind = pageLink ? kButtonLinkPage : kButtonLinkUrl;
    SketchObject* numbered = nullptr;
    if (pageLink)
        SetTarget(d, fields, &numbered);
    if (!CaptionFollows(button)) {
        if (numbered)
            ButtonData(numbered)->serial = 0;
        *d = loaded;
        return;
    }
    if (!typed)
        return;
    fields[3].value.text = nullptr;
    MemFree(loaded.linkText);
    if (d->linkText != typed)
        MemFree(typed);
}

// ---- Pane 9: Presentation

void LoadPresent(const SketchObject* button, ControlField* fields)
{
    const ButtonClassData* d = ButtonData(button);
    uint16_t actions = 0;
    ListCount(button->parents, &actions);
    const bool single = actions < 2;
    const bool sequential = !single && (d->options & kPresentSequential);
    fields[0].value.whole = sequential;
    fields[0].flags = single ? 0 : kFieldShownEnabled;
    fields[1].value.whole = (d->options & kPresentDeselect) != 0;
    fields[2].value.whole = (d->options & kPresentStopMotions) != 0;
    fields[3].value.whole = (d->options & kPresentEraseTraces) != 0;
    const int32_t rule = (d->options & kPresentRuleMask) >> kPresentRuleShift;
    if (rule & kRuleFirstActionStops)
        fields[4].value.whole = kRuleFirstActionStops;
    else if (rule & kRuleElapsedTime)
        fields[4].value.whole = kRuleElapsedTime;
    else
        fields[4].value.whole = single ? kRuleFirstActionStops : kRuleLastActionStops;
    const double seconds = d->time * 0.1;
    fields[5].value.real = sequential ? kSequentialElapsedShown : seconds;
    fields[6].value.real = sequential ? seconds : 0.0;
}

// Seconds into tenths, 0 to 300 seconds; anything that is no number is 0.
int16_t StoredTenths(double seconds)
{
    if (!(seconds > 0))
        return 0;
    return static_cast<int16_t>(std::lround(std::min(seconds, kPresentSecondsMax) * 10));
}

void ApplyPresent(SketchObject* button, const ControlField* fields)
{
    ButtonClassData* d = ButtonData(button);
    const bool sequential = fields[0].value.whole == 1;
    uint16_t options = sequential ? kPresentSequential : 0;
    if (!sequential) {
        const int32_t rule = fields[4].value.whole;
        if (rule == kRuleFirstActionStops || rule == kRuleElapsedTime)
            options |= static_cast<uint16_t>(rule << kPresentRuleShift);
    }
    if (fields[1].value.whole == 1)
        options |= kPresentDeselect;
    if (fields[2].value.whole == 1)
        options |= kPresentStopMotions;
    if (fields[3].value.whole == 1)
        options |= kPresentEraseTraces;
    // A running presentation is stopped the way it was started.
    if (((options ^ d->options) & kPresentSequential) && ButtonIsRunning(button))
        ButtonPerform(button);
    const ButtonClassData loaded = *d;
    d->options = options;
    d->time = StoredTenths(sequential ? fields[6].value.real : fields[5].value.real);
    if (!CaptionFollows(button))
        *d = loaded;
}

}  // namespace

void PropExchangeAnimate(int32_t mode, SketchObject* object, ControlField* fields)
{
    if (mode == kPaneLoad)
        MotionParamsLoadPane(fields, object);
    else
        ReleaseAnimate(object, fields, mode == kPaneApply);
}

void PropExchangeHideShow(int32_t mode, SketchObject* object, ControlField* fields)
{
    if (mode == kPaneLoad)
        LoadHideShow(object, fields);
    else if (mode == kPaneApply)
        ApplyHideShow(object, fields);
}

void PropExchangeMove(int32_t mode, SketchObject* object, ControlField* fields)
{
    ButtonClassData* d = ButtonData(object);
    if (mode == kPaneLoad) {
        fields[0].value.whole = static_cast<int16_t>(d->options);
        fields[1].value.whole = d->time & 1;
        return;
    }
    if (mode != kPaneApply)
        return;
    // A speed the list cannot show keeps the stored one.
    const int32_t speed = fields[0].value.whole;
    if (speed >= 0 && speed <= kMoveSpeedLast)
        d->options = static_cast<uint16_t>(speed);
    d->time = fields[1].value.whole == 1 ? 1 : 0;
}

void PropExchangeScroll(int32_t mode, SketchObject* object, ControlField* fields)
{
    ButtonClassData* d = ButtonData(object);
    if (mode == kPaneLoad) {
        fields[0].value.whole = d->options;
        fields[0].flags = kFieldShownEnabled;
    } else if (mode == kPaneApply) {
        d->options = static_cast<uint16_t>(fields[0].value.whole);
    }
}

void PropExchangeLink(int32_t mode, SketchObject* object, ControlField* fields)
{
    if (mode == kPaneLoad) {
        LoadLink(object, fields);
        return;
    }
    if (mode == kPaneApply)
        ApplyLink(object, fields);
    FreeString(&fields[3]);
}

void PropLinkChoosePage(ControlField* fields, int32_t page)
{
    if (fields[1].value.whole == page)
        return;
    fields[1].value.whole = page;
    fields[2].value.whole = 0;
}

void PropExchangePresent(int32_t mode, SketchObject* object, ControlField* fields)
{
    if (mode == kPaneLoad)
        LoadPresent(object, fields);
    else if (mode == kPaneApply)
        ApplyPresent(object, fields);
}
