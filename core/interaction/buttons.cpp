/*
 * Carries out what a sketch's action buttons do: hiding, showing, animating, moving, scrolling,
 * following links and presenting other buttons, and also makes, captions, measures, numbers and
 * stores them. ButtonPerformAs picks the action by kind, and a button whose action goes on after
 * the call keeps runCount above 0. A presentation's targets are its parents; each one still
 * running holds its presenter through ButtonHold, and ButtonRelease moves the presentation on or
 * ends it. Waits between steps and time limits sit in the current sketch's pending list, which
 * ButtonTickPresentations works off. ReadRecord and WriteRecord translate between a button and its
 * stored bytes, with ButtonTemplate carrying the values into ButtonInit.
 */
#include "core/interaction/buttons.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string_view>

#include "core/base/alert.h"
#include "core/base/memory.h"
#include "core/base/packed_real.h"
#include "core/base/strings.h"
#include "core/base/text.h"
#include "core/files/links.h"
#include "core/geometry/point.h"
#include "core/interaction/drag.h"
#include "core/interaction/motion.h"
#include "core/interaction/motion_params.h"
#include "core/interaction/property_panes.h"
#include "core/interaction/tool_replay.h"
#include "core/model/constructions.h"
#include "core/model/document.h"
#include "core/model/document_host.h"
#include "core/model/kind_table.h"
#include "core/model/kinds.h"
#include "core/model/motion_platform.h"
#include "core/model/motion_tick.h"
#include "core/model/object_query.h"
#include "core/model/print_layout.h"
#include "core/model/selection.h"
#include "core/model/sketch.h"
#include "core/text/text_style.h"
#include "core/model/ui_metrics.h"
#include "core/model/undo.h"
#include "core/text/editor_platform.h"
#include "core/text/button_queries.h"
#include "core/text/labels.h"
#include "core/text/text_platform.h"

namespace {

// String list with the caption patterns and the hide and show words; the entry numbers used in
// DefaultCaption and SwitchCaptionWord are positions in it.
constexpr uint32_t kListCaptions = 18;
constexpr uint32_t kListKindNames = 0;
constexpr int32_t kUndoVerbAnimate = 20;
constexpr int32_t kScrollFrames = 8;
constexpr int32_t kPlacementButton = 10;
// Label state of a default caption that took up its targets' names. ButtonSetShowKind tells it
// from kLabelAutomatic to decide whether a rebuilt caption may name targets.
constexpr int32_t kLabelNamesTarget = 4;
// Button times count tenths of a second, so a time of 600 becomes 60000 ms.
constexpr int32_t kTimeUnitMs = 100;
// The flag bit reported as forward by ButtonQueryAnimateTargets. It lies within the high four bits
// that the old one-word records also carry.
constexpr uint32_t kModeBit = 1u << 28;

bool IsButton(const SketchObject* o)
{
    return o && o->objClass == kClassButton;
}

SketchObject* Parent(const SketchObject* button, size_t i)
{
    return ObjParentAt(ObjParentEntries(button), i);
}

size_t ParentCount(const SketchObject* button)
{
    return ObjParentEntries(button).size();
}

// The parents linked through their update chains, in parent order.
SketchObject* ParentChain(const SketchObject* button)
{
    SketchObject* head = nullptr;
    SketchObject** tail = &head;
    for (size_t i = 0; i < ParentCount(button); ++i) {
        SketchObject* p = Parent(button, i);
        if (!p)
            continue;
        *tail = p;
        tail = &p->chain;
    }
    *tail = nullptr;
    return head;
}

int32_t RuleOf(const ButtonClassData* d)
{
    return (d->options & kPresentRuleMask) >> kPresentRuleShift;
}

bool IsSequential(const SketchObject* b)
{
    return IsButton(b) && ButtonData(b)->kind == kButtonPresent && (ButtonData(b)->options & kPresentSequential);
}

// ---- The pending list

SketchObject** PendingHead()
{
    return reinterpret_cast<SketchObject**>(&gCurrentSketch->runningButtons);
}

void Unschedule(SketchObject* b)
{
    ButtonClassData* d = ButtonData(b);
    // ObjUnlinked marks a button that is on no list, while null marks the last one on it. The two
    // must stay distinct, or the tail would be taken for unscheduled and never be removed.
    if (d->nextPending == ObjUnlinked() || !gCurrentSketch)
        return;
    // Walking the address of each link lets the head and the inner entries be removed by the same
    // assignment.
    for (SketchObject** at = PendingHead(); *at; at = &ButtonData(*at)->nextPending) {
        if (*at == b) {
            *at = d->nextPending;
            break;
        }
    }
    d->nextPending = ObjUnlinked();
}

void Schedule(SketchObject* b, int32_t tenths)
{
    // A button is listed once at most: scheduling it again drops the earlier deadline and moves it
    // to the end.
    Unschedule(b);
    ButtonClassData* d = ButtonData(b);
    SetDeadline(&d->pendingDeadline, std::max(tenths, 0) * kTimeUnitMs);
    // A queued button is not left with a deadline of 0; it gets one a millisecond away instead.
    if (d->pendingDeadline == 0)
        SetDeadline(&d->pendingDeadline, 1);
    SketchObject** at = PendingHead();
    while (*at)
        at = &ButtonData(*at)->nextPending;
    *at = b;
    d->nextPending = nullptr;
    // The pending list is worked off by ticks, so motion is started even if nothing on the page
    // moves.
    SkStartMotion(gCurrentSketch);
}

// ---- Presentations

void Finish(SketchObject* b)
{
    ButtonClassData* d = ButtonData(b);
    d->runCount = 0;
    SkInvalidateObject(b);
    SketchObject* presenter = d->presenter;
    d->presenter = nullptr;
    if (presenter)
        ButtonRelease(presenter);
}

// Performs steps from the one after pageOrStep until one keeps running, a pause is due or none is
// left. With three steps that end at once and a time of 0, all three run in this single call; with
// a time of 5 the first runs and the second follows half a second later.
StatusCode RunNext(SketchObject* p)
{
    // The sequence keeps one hold of its own while it runs. Without it runCount would be 0 between
    // two steps and the button would look stopped.
    ButtonClassData* d = ButtonData(p);
    if (d->runCount == 0)
        ButtonHold(p);
    StatusCode status = kStatusOk;
    const auto count = static_cast<int32_t>(ParentCount(p));
    while (d->pageOrStep + 1 < count) {
        ++d->pageOrStep;
        SketchObject* child = Parent(p, static_cast<size_t>(d->pageOrStep));
        // A failing or missing step does not end the sequence; the last failure is remembered and
        // the loop goes on.
        if (const StatusCode s = child ? ButtonPerformAs(child, p) : kStatusOk)
            status = s;
        // Above 1 means the step just performed is still running and holds the sequence. Its
        // ButtonRelease brings the sequence back here later.
        if (d->runCount > 1)
            return status;
        // The pause lies between steps only, so after the last one the sequence finishes without
        // waiting.
        if (d->time > 0 && d->pageOrStep + 1 < count) {
            Schedule(p, d->time);
            return status;
        }
    }
    // Only the sequence's own hold is left and no step remains.
    if (d->runCount == 1)
        Finish(p);
    return status;
}

// Stops the presented buttons that still run by performing them again, which for a running motion
// or presentation means stopping. Their releases come back into ButtonRelease for p while the loop
// runs, so the fields that function reads are set beforehand to keep it from starting or stopping
// anything more.
void StopPresentation(SketchObject* p)
{
    ButtonClassData* d = ButtonData(p);
    const uint16_t saved = d->options;
    const bool sequential = d->options & kPresentSequential;
    // Under the first-action rule each release would call this function again from within its own
    // loop. The rule is swapped for the elapsed-time one during the loop and put back at the end.
    if (!sequential && RuleOf(d) == kRuleFirstActionStops)
        d->options = static_cast<uint16_t>((d->options & ~kPresentRuleMask) | (kRuleElapsedTime << kPresentRuleShift));
    // With the step at the parent count ButtonRelease sees nothing left to run, so the end of the
    // current step finishes the sequence. With 3 parents, 3 + 1 < 3 is false.
    if (sequential)
        d->pageOrStep = static_cast<int32_t>(ParentCount(p));
    for (size_t i = 0; i < ParentCount(p); ++i) {
        SketchObject* child = Parent(p, i);
        // A button that runs on its own or for another presentation is left alone.
        if (IsButton(child) && ButtonData(child)->presenter == p)
            ButtonPerformAs(child, p);
    }
    // In a pause between steps no child holds the sequence, so its own hold has to be given back
    // here.
    if (sequential && d->runCount == 1)
        ButtonRelease(p);
    d->options = saved;
    d->pageOrStep = 0;
    Unschedule(p);
}

StatusCode PerformPresentation(SketchObject* p)
{
    // Performing a running presentation stops it, so the same button both starts and stops.
    ButtonClassData* d = ButtonData(p);
    if (d->runCount > 0) {
        StopPresentation(p);
        return kStatusOk;
    }
    if (d->options & kPresentDeselect)
        SelClear();
    if (d->options & kPresentStopMotions)
        MotionStopAll(0);
    if ((d->options & kPresentEraseTraces) && !RectIsEmpty(gCurrentSketch->traceRect))
        RedrawAfterChange(1);
    if (d->options & kPresentSequential) {
        // RunNext advances before it performs, so -1 makes parent 0 the first step.
        d->pageOrStep = -1;
        const StatusCode status = RunNext(p);
        // While the sequence is still running, a failed early step is not reported; the status
        // counts only when everything ended within this call.
        return d->runCount > 0 ? kStatusOk : status;
    }
    StatusCode status = kStatusOk;
    for (size_t i = 0; i < ParentCount(p); ++i) {
        SketchObject* child = Parent(p, i);
        if (!IsButton(child))
            continue;
        // A target that already runs is stopped first, since performing it would otherwise only
        // stop it and the presentation would not start it.
        if (ButtonIsRunning(child))
            ButtonPerformAs(child, nullptr);
        if (const StatusCode s = ButtonPerformAs(child, p); s != kStatusOk)
            status = s;
        const ButtonClassData* c = ButtonData(child);
        // A move with options 3 gets up to four ticks at once while it still runs, so that it can
        // end before the next target is performed. The guard keeps a move that does not end from
        // blocking here.
        for (int32_t guard = 0; c->kind == kButtonMove && c->options == 3 && c->runCount > 0 && guard < 4; ++guard)
            SkMotionTick(true);
    }
    // The time limit is set only if some target is still running; otherwise there is nothing to
    // stop later.
    if (d->runCount > 0 && RuleOf(d) == kRuleElapsedTime)
        Schedule(p, d->time);
    return status;
}

// ---- Actions

StatusCode PerformHideShow(SketchObject* b, SketchObject* presenter)
{
    const ButtonClassData* d = ButtonData(b);
    const bool show = d->kind == kButtonShow;
    SketchObject* chain = ParentChain(b);
    if (!chain)
        return kStatusOk;
    if ((d->options & kButtonFade) && presenter && IsSequential(presenter)) {
        SelClear();
        // For a show the targets are made visible during the flash and then given their former
        // visibility again, so that the undo step records the change from the true state. Room is
        // for 64 values; targets beyond that keep their visibility untouched during the flash.
        uint8_t saved[64] = {};
        size_t n = 0;
        for (SketchObject* o = chain; o && show; o = o->chain, ++n)
            if (n < std::size(saved)) {
                saved[n] = o->visibility;
                o->visibility = kVisShown;
            }
        FlashObjects(chain, show ? 3 : 0, true);
        n = 0;
        for (SketchObject* o = chain; o && show; o = o->chain, ++n)
            if (n < std::size(saved))
                o->visibility = saved[n];
        // The chain is built anew, as it lives in the objects' own link fields.
        chain = ParentChain(b);
    }
    const UndoDescriptor undo = {.verb = show ? kUndoVerbShow : kUndoVerbHide, .name = kUndoNameFromObjects,
                                 .hidden = 0, .text = nullptr};
    StatusCode status = UndoRecordObjects(undo, chain, true);
    SelClear();
    // The chain is taken afresh here too, after the recording and the clearing of the selection.
    // Targets are selected only after a show that succeeded.
    if (status == kStatusOk && show && (d->options & kButtonSelectAfter))
        for (SketchObject* o = ParentChain(b); o; o = o->chain)
            SelAdd(o);
    // The kind is set from the targets' actual visibility, so a toggling button offers the
    // opposite action next, and keeps its kind if the change did not take place.
    if (d->options & kButtonToggle)
        ButtonSyncHideShow(b);
    return status;
}

// Starts motion of the parents with the button's stored parameters, or stops the motion if it is
// running. The parameter values are refreshed first, because MotionApplyParams takes them from the
// button.
StatusCode PerformAnimate(SketchObject* b)
{
    if (ButtonData(b)->runCount > 0) {
        MotionStopOwnedBy(b);
        return kStatusOk;
    }
    MotionParamsRefreshValues(b);
    SketchObject* chain = ParentChain(b);
    MotionController* made = MotionBuildForObjects(chain);
    MotionApplyParams(made, b);
    bool anyNew = false;
    StatusCode status = MotionStartBuilt(made, b, &anyNew);
    // An undo step is written only if the start brought new motion. Of the two statuses the worse
    // one is returned.
    if (anyNew) {
        const UndoDescriptor undo = {.verb = kUndoVerbAnimate, .name = kUndoNameFromObjects, .hidden = 0,
                                     .text = nullptr};
        StatusKeepWorse(&status, DragWriteUndo(undo, ParentChain(b)));
    }
    return status;
}

StatusCode PerformMove(SketchObject* b)
{
    if (ButtonData(b)->runCount > 0) {
        MotionStopOwnedBy(b);
        return kStatusOk;
    }
    // Parents are handed over in pairs, and an odd last one is ignored: 5 parents give 2 pairs and
    // 4 pointers.
    const size_t count = ParentCount(b) / 2;
    if (count == 0)
        return kStatusOk;
    auto** pairs = static_cast<SketchObject**>(MemAlloc(count * 2 * sizeof(SketchObject*), 0));
    if (!pairs)
        return kStatusNoMemory;
    for (size_t i = 0; i < count * 2; ++i)
        pairs[i] = Parent(b, i);
    // The low two bits of the options are the speed choice. The array is freed right after the
    // call, so it serves only for starting the movement.
    const StatusCode status =
        MotionStartMovement(pairs, static_cast<int32_t>(count), ButtonData(b)->options & 3, b);
    MemFree(pairs);
    return status;
}

// Scrolls the sketch to its target point in a short run of frames, all within this call, so the
// button does not stay running. A missing, undefined or non-point target makes it do nothing and
// counts as success.
StatusCode PerformScroll(SketchObject* b)
{
    const SketchObject* target = Parent(b, 0);
    if (!target || target->objClass != kClassPoint || !target->defined)
        return kStatusOk;
    // Copied before the loop, as moving the scroll origin can change the sketch's window while the
    // start position must stay fixed.
    const IntRect w = gCurrentSketch->window;
    IntPoint goal = GeomPointToPixel(PointPosition(target));
    // With options 0 the point goes to the window's top left corner; otherwise half the window's
    // size is taken off to bring it to the middle. For a window 400 wide and a point at 500, the
    // origin becomes 300.
    if (ButtonData(b)->options != 0)
        goal = {Clamp16(goal.x - (w.right - w.left) / 2), Clamp16(goal.y - (w.bottom - w.top) / 2)};
    const IntPoint start = {w.left, w.top};
    for (int32_t k = 1; k <= kScrollFrames; ++k) {
        // Weighted mean of start and goal. From 0 to 100 the first frame is at 100 / 8 = 12 and
        // the last at 800 / 8 = 100, so whole-number rounding never misses the goal.
        const IntPoint frame = {Clamp16((start.x * (kScrollFrames - k) + goal.x * k) / kScrollFrames),
                                Clamp16((start.y * (kScrollFrames - k) + goal.y * k) / kScrollFrames)};
        SetSketchScrollOrigin(frame);
        SkMotionTick(true);
    }
    return kStatusOk;
}

StatusCode PerformLinkPage(SketchObject* b, SketchObject* presenter)
{
    // A presented link must be the last step of a sequence, since steps after it would have to run
    // while another page is current.
    if (presenter) {
        const bool last = IsSequential(presenter) && Parent(presenter, ParentCount(presenter) - 1) == b;
        if (!last)
            return kStatusLinkNotLast;
    }
    const auto* document = static_cast<const Document*>(gCurrentDocument);
    int32_t index = -1;
    if (!document || !FindPageById(document, static_cast<uint16_t>(ButtonData(b)->pageOrStep), &index))
        return kStatusPageMissing;
    // For a page link, time holds the number of a button on that page, 0 for none. If the page is
    // reached but the button is gone, the link still counts as followed.
    const StatusCode status = GoToPageForLink(index, ButtonData(b)->time);
    return status == kStatusButtonMissing ? kStatusOk : status;
}

bool HasScheme(std::string_view url, std::string_view scheme)
{
    if (url.size() < scheme.size())
        return false;
    for (size_t i = 0; i < scheme.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(url[i])) != scheme[i])
            return false;
    return true;
}

// Web, mail and our own document and help addresses open without asking; so
// does an address without a scheme, which is taken as a web address.
bool OpensWithoutAsking(std::string_view url)
{
    for (std::string_view s : {"http:", "https:", "mailto:", "planidoc:", "planiapp:", "help:"})
        if (HasScheme(url, s))
            return true;
    const size_t colon = url.find(':');
    const size_t slash = url.find('/');
    return colon == std::string_view::npos || (slash != std::string_view::npos && slash < colon);
}

StatusCode PerformLinkUrl(SketchObject* b, SketchObject* presenter)
{
    // An address opens only when its button is performed directly, never as part of a
    // presentation.
    if (presenter)
        return kStatusUrlPresented;
    const char* url = ButtonData(b)->linkText;
    if (!url || !url[0])
        return kStatusUrlNotOpened;
    // A local file that could be a program is asked about by the opener itself.
    const bool openerAsks = UrlIsLocalFile(url) && !UrlIsSafeLocalFile(url);
    if (!OpensWithoutAsking(url) && !openerAsks && !AskAlert(kStatusUrlAsk, false, 1))
        return kStatusCancelled;
    // Addresses beside the document or the program resolve against their folders.
    const auto* document = static_cast<const Document*>(gCurrentDocument);
    char* documentFolder = document ? GetDocumentPath(document, true) : nullptr;
    char* programFolder = GetDocumentPath(nullptr, true);
    const StatusCode status = UrlOpen(documentFolder, programFolder, url);
    MemFree(documentFolder);
    MemFree(programFolder);
    return status;
}

// ---- Captions

std::string_view LabelOf(const SketchObject* o, int32_t* state)
{
    int32_t length = 0;
    const char* text = LabelText(o->detail->label, &length);
    *state = o->detail->label.state;
    return text ? std::string_view(text, static_cast<size_t>(std::max(length, 0))) : std::string_view{};
}

// The targets' common kind name, plural when there are several.
std::string_view KindNameOf(const SketchObject* b, size_t from, size_t count)
{
    // CommonKind folds the parents' kinds pairwise, starting with the first one present. A result
    // of 0 or less has no name and gives an empty word.
    int32_t kind = -1;
    for (size_t i = from; i < from + count && i < ParentCount(b); ++i)
        if (const SketchObject* p = Parent(b, i))
            kind = kind < 0 ? p->kind : CommonKind(kind, p->kind);
    if (kind <= 0)
        return {};
    // Each kind has three entries, the singular first and the plural second. Kind 2 gives 3 * 2 -
    // 3 = 3 for one target and 3 * 2 - 2 = 4 for several.
    return ListString(kListKindNames, static_cast<uint16_t>(3 * kind - (count > 1 ? 2 : 3)));
}

// ^A for hide, show and move: a single target's name, else the kind name;
// only the kind name when the caption is not to name its targets.
std::string_view TargetWord(const SketchObject* b, size_t index, size_t count, bool* named, bool nameTargets)
{
    if (count == 1 && nameTargets) {
        int32_t state = 0;
        const std::string_view label = LabelOf(Parent(b, index), &state);
        // Only a label state above 2 lets the target's own name into the caption; otherwise the
        // kind name stands in.
        if (state > 2 && !label.empty()) {
            *named = true;
            return label;
        }
    }
    return count ? KindNameOf(b, index, count) : std::string_view{};
}

// Builds a caption from a pattern entry and up to two words. The words are copied because a view
// need not end in a NUL while the expansion takes C strings; each is cut at kLabelTextMax.
void Fill(char* buffer, int32_t capacity, uint16_t entry, std::string_view a, std::string_view b)
{
    if (capacity <= 0)
        return;
    char first[kLabelTextMax + 1];
    char second[kLabelTextMax + 1];
    const size_t na = std::min(a.size(), size_t{kLabelTextMax});
    const size_t nb = std::min(b.size(), size_t{kLabelTextMax});
    if (na)
        std::memcpy(first, a.data(), na);
    first[na] = 0;
    if (nb)
        std::memcpy(second, b.data(), nb);
    second[nb] = 0;
    GetListString(kListCaptions, entry, buffer, static_cast<size_t>(capacity));
    const char* args[2] = {first, second};
    // The expansion takes a 16-bit capacity, so a larger buffer is announced as 65535 rather than
    // wrapping to a small number.
    TextExpandArgs(buffer, args, 2, static_cast<uint16_t>(std::min(capacity, 0xFFFF)), false);
}

// The name is borrowed from the page. Null covers a missing document, a missing page and an
// unnamed one alike, and the caption then falls back to its general form.
const char* PageName(const SketchObject* b)
{
    const auto* document = static_cast<const Document*>(gCurrentDocument);
    if (!document)
        return nullptr;
    int32_t index = -1;
    const Sketch* page = FindPageById(document, static_cast<uint16_t>(ButtonData(b)->pageOrStep), &index);
    return page && page->name && page->name[0] ? page->name : nullptr;
}

// Stores the caption; when its copy cannot be made the old one stays.
bool StoreCaption(SketchObject* b, const char* text, int32_t state)
{
    LabelBlock& label = b->detail->label;
    const LabelBlock saved = label;
    label.heapLength = 0;  // the old text stays with saved until the store succeeded
    std::memset(label.text.inlineText, 0, sizeof label.text.inlineText);
    const bool stored = LabelStore(b, text, false) == kStatusOk;
    if (stored) {
        // The old heap text is released only now, when the new text is stored and nothing refers
        // to the old one.
        if (saved.heapLength)
            MemFree(saved.text.heapText);
        LabelSetState(b, state);
    } else {
        // A partly made copy is dropped before the saved block goes back, so the block's text has
        // one owner again.
        LabelTextFree(&label);
        ObjTakeLabel(b, saved);
    }
    // The button's size follows from its caption, so it is measured again in either case.
    ButtonLayout(b);
    return stored;
}

void DefaultCaption(SketchObject* button, char* buffer, int32_t capacity, int32_t* level, bool nameTargets);

bool SetCaption(SketchObject* b, int32_t state, bool nameTargets = true)
{
    char text[kLabelTextMax + 1];
    int32_t level = state;
    DefaultCaption(b, text, sizeof text, &level, nameTargets);
    return StoreCaption(b, text, level);
}

// A custom caption's leading hide or show word switched to the other kind.
bool SwitchCaptionWord(SketchObject* b, bool show)
{
    int32_t state = 0;
    const std::string_view caption = LabelOf(b, &state);
    // The words come in pairs 13 and 14 up to 19 and 20, with the hide form at the odd entry and
    // the show form after it. The first pair that matches is used.
    for (uint16_t entry = 13; entry <= 19; entry += 2) {
        const std::string_view from = ListString(kListCaptions, show ? entry : static_cast<uint16_t>(entry + 1));
        const std::string_view to = ListString(kListCaptions, show ? static_cast<uint16_t>(entry + 1) : entry);
        if (from.empty() || caption.substr(0, from.size()) != from)
            continue;
        char text[kLabelTextMax + 1];
        // The new word has priority and the rest is cut to the room left. An 11-byte caption whose
        // 4-byte word becomes a 5-byte one keeps 7 bytes and ends up 12 long.
        const size_t rest = std::min(caption.size() - from.size(), kLabelTextMax - std::min(to.size(), size_t{kLabelTextMax}));
        const size_t head = std::min(to.size(), size_t{kLabelTextMax});
        std::memcpy(text, to.data(), head);
        std::memcpy(text + head, caption.data() + from.size(), rest);
        text[head + rest] = 0;
        // The text is complete in the local buffer before the store, because caption still points
        // into the label that is being replaced.
        return StoreCaption(b, text, kLabelTyped);
    }
    return true;
}

// ---- Record 2310

// The stored head: u16 kind, u16 options, i16 time, u16 number (the word once
// reserved, 0 in older files), i16 x, i16 y.
void PutHead(uint8_t* out, const ButtonClassData* d, uint16_t options, IntPoint at)
{
    const uint16_t words[6] = {static_cast<uint16_t>(d->kind), options, static_cast<uint16_t>(d->time),
                               static_cast<uint16_t>(d->serial), static_cast<uint16_t>(at.x),
                               static_cast<uint16_t>(at.y)};
    for (size_t i = 0; i < 6; ++i) {
        out[2 * i] = static_cast<uint8_t>(words[i] & 0xFF);
        out[2 * i + 1] = static_cast<uint8_t>(words[i] >> 8);
    }
}

uint16_t GetU16(const uint8_t* in)
{
    return static_cast<uint16_t>(in[0] | (in[1] << 8));
}

// The URL's bytes with their NUL, padded to 4.
uint32_t StoredUrlSize(const ButtonClassData* d)
{
    // Counts the NUL even if there is no address: no text takes 1 byte padded to 4, and 10
    // characters take 11 padded to 12.
    if (d->kind != kButtonLinkUrl)
        return 0;
    const size_t n = d->linkText ? std::strlen(d->linkText) : 0;
    return TransferPadded(n + 1);
}

// Fills the destination with the head and, for an address link, its text. The length is checked
// against the full size before the first byte is written, and set to the size used afterwards.
StatusCode WriteRecord(SketchObject* b, TransferSide* to)
{
    ButtonClassData* d = ButtonData(b);
    // The position is where the button is now: dragging moves its bounds.
    d->storedX = b->bounds.left;
    d->storedY = b->bounds.top;
    const uint32_t size = kButtonRecordHead + StoredUrlSize(d);
    if (!to->cursor || to->length < size)
        return kStatusInternal;
    StatusCode status = kStatusOk;
    // The record is written in full even here; the status only reports that the kind is beyond
    // what a version below 2 takes.
    if (d->kind > kButtonLinkPage && to->version < 2)
        status = kStatusLeftOut;
    // A page link has no options of its own in the record: the word holds its page id.
    const uint16_t options = d->kind == kButtonLinkPage ? static_cast<uint16_t>(d->pageOrStep) : d->options;
    PutHead(to->cursor, d, options, {Clamp16(d->storedX), Clamp16(d->storedY)});
    // The cleared tail supplies the address's NUL and its padding, so the copy below can leave the
    // NUL out.
    std::memset(to->cursor + kButtonRecordHead, 0, size - kButtonRecordHead);
    if (d->kind == kButtonLinkUrl && d->linkText)
        std::memcpy(to->cursor + kButtonRecordHead, d->linkText, std::strlen(d->linkText));
    to->length = size;
    return status;
}

// Reads the stored record into the template; the URL must end inside the record.
StatusCode ReadRecord(const TransferSide& from, ButtonTemplate* t, uint32_t* used)
{
    *t = {};
    if (!from.cursor || from.length < kButtonRecordHead)
        return kStatusMalformed;
    const uint8_t* in = from.cursor;
    StatusCode status = kStatusOk;
    t->kind = GetU16(in);
    t->options = GetU16(in + 2);
    t->time = static_cast<int16_t>(GetU16(in + 4));
    t->serial = GetU16(in + 6);
    t->x = static_cast<int16_t>(GetU16(in + 8));
    t->y = static_cast<int16_t>(GetU16(in + 10));
    *used = from.length;
    if (t->kind >= static_cast<int32_t>(kButtonKindCount))
        return kStatusNotRecognised;
    if (t->kind == kButtonLinkPage) {
        // Below version 3 the word 0xFFFF in a page link is read as page id 0.
        if (from.version < 3 && t->options == 0xFFFF)
            t->options = 0;
        t->page = t->options;
        t->options = 0;
    }
    const uint32_t rest = from.length - kButtonRecordHead;
    if (t->kind != kButtonLinkUrl)
        return rest ? kStatusLong : status;
    const auto* text = reinterpret_cast<const char*>(in + kButtonRecordHead);
    // The search is bounded by the record, so an address without its NUL is refused instead of
    // being read past the end.
    const void* nul = std::memchr(text, 0, rest);
    if (!nul)
        return kStatusMalformed;
    const auto length = static_cast<size_t>(static_cast<const char*>(nul) - text);
    t->url = static_cast<char*>(MemAlloc(length + 1, 0));
    if (!t->url)
        return kStatusNoMemory;
    std::memcpy(t->url, text, length + 1);
    // An address of 5 characters needs 6 bytes, padded to 8. A remainder of 8 fits; a remainder of
    // 12 is reported as long.
    if (TransferPadded(length + 1) < rest)
        status = kStatusLong;
    return status;
}

// Old-format records: one word per target, the high four flag bits and a
// speed index.
bool ConvertOldRecords(SketchObject* b)
{
    // Speeds by old index, 1 + 2 * index. ButtonWriteOldSpeeds uses the same formula, so the two
    // must change together.
    static constexpr double kSpeeds[3] = {1.0, 3.0, 5.0};
    const size_t count = ParentCount(b);
    uint32_t words[1] = {};
    ListHandle old = b->params;
    // The button gives up its old list so that a new block can be made in its place. The old list
    // is freed at the end whether or not the conversion worked.
    b->params = 0;
    bool ok = MotionParamsMakeBlock(b);
    for (size_t i = 0; ok && i < count; ++i) {
        words[0] = ListGet(old, static_cast<uint16_t>(i));
        MotionParams r{};
        MotionParamsGet(b, static_cast<int32_t>(i), &r);
        r.flags = (r.flags & ~0xF0000000u) | (words[0] & 0xF0000000u);
        // The low byte is the index, held to 2: a byte of 7 reads as speed 5.
        r.speed = EncodePackedReal(kSpeeds[std::min<uint32_t>(words[0] & 0xFF, 2)]);
        r.duration = EncodePackedReal(0.01);
        ok = MotionParamsSet(b, static_cast<int32_t>(i), r);
    }
    ListFree(&old);
    return ok;
}

}  // namespace

// ---- Creation, layout and the class slots

static bool IsLinkable(const SketchObject* o)
{
    return IsButton(o) && ButtonData(o)->kind != kButtonLinkPage && ButtonData(o)->kind != kButtonLinkUrl;
}

// Whether another button of the page goes by the number.
static bool NumberTaken(const Sketch* page, uint32_t number, const SketchObject* except)
{
    for (const SketchObject* o = page->firstObject; o; o = o->next)
        if (o != except && IsLinkable(o) && ButtonData(o)->serial == number)
            return true;
    return false;
}

// Sets up a new button from its template and returns 0 if that fails. Called without a button it
// only disposes of the template's address. The address moves from the template to the button and
// the template's pointer is cleared, so it is freed once.
int32_t ButtonInit(SketchObject* button, void* buttonTemplate)
{
    auto* t = static_cast<ButtonTemplate*>(buttonTemplate);
    if (!button) {
        if (t) {
            MemFree(t->url);
            t->url = nullptr;
        }
        return 1;
    }
    ButtonClassData* d = ButtonData(button);
    *d = ButtonClassData{};
    // A zeroed link would read as the tail of the pending list, so the button has to be marked as
    // unlinked explicitly.
    d->nextPending = ObjUnlinked();
    if (!t)
        return 1;
    d->kind = static_cast<uint32_t>(t->kind);
    d->options = static_cast<uint16_t>(t->options);
    d->time = static_cast<int16_t>(t->time);
    d->linkText = t->url;
    t->url = nullptr;
    d->storedX = t->x;
    d->storedY = t->y;
    d->serial = static_cast<uint32_t>(t->serial);
    // A pasted copy, or one a tool makes, gets a number of its own when the
    // page's button goes by it; a link is numbered again when it names it.
    const bool copying = gCurrentSketch && (gCurrentSketch->activity == kToolModeCopy
                                            || gCurrentSketch->activity == kToolModeUse);
    if (d->serial && copying && IsLinkable(button) && NumberTaken(gCurrentSketch, d->serial, button))
        d->serial = 0;
    if (d->kind == kButtonLinkPage)
        d->pageOrStep = t->page;
    if (d->kind >= kButtonKindCount)
        return 0;
    if (d->kind == kButtonAnimate) {
        uint16_t words = 0;
        ListCount(button->params, &words);
        const size_t parents = ParentCount(button);
        // The word count tells the form of the parameters: none means a block with defaults is
        // made, a full set per parent is taken as it is, and one word per parent is the old form.
        // Any other count fails the creation.
        const bool ok = words == 0                                   ? MotionParamsMakeBlock(button)
                        : words == parents * kMotionParamsWords      ? true
                        : words == parents                           ? ConvertOldRecords(button)
                                                                     : false;
        if (!ok)
            return 0;
    }
    // A button made by a tool does not use the template's position but gets a place of its own.
    if (gCurrentSketch && gCurrentSketch->activity == kToolModeUse) {
        IntPoint at{};
        PlaceNewTextObject(&at, kPlacementButton);
        d->storedX = at.x;
        d->storedY = at.y;
    }
    // Only the corner is known yet. ButtonLayout works out right and bottom from it once there is
    // a caption.
    button->bounds = {Clamp16(d->storedX), Clamp16(d->storedY), Clamp16(d->storedX), Clamp16(d->storedY)};
    button->defined = 1;
    return 1;
}

void ButtonFree(SketchObject* button)
{
    ButtonClassData* d = ButtonData(button);
    MemFree(d->linkText);
    d->linkText = nullptr;
}

// Measures the caption in the button's style and sets the face and the bounds. The face is kept
// relative to the bounds' top left corner, which stays put, so dragging the button needs no new
// face.
int32_t ButtonLayout(SketchObject* button)
{
    int32_t length = 0;
    const char* text = LabelText(button->detail->label, &length);
    LayDrawContext ctx{.port = nullptr, .style = button->detail->style, .x = 0, .y = 0};
    GdiBeginContextFont(&ctx);
    GdiSelectStyle(&ctx);
    int32_t width = 0;
    int32_t ascent = 0;
    int32_t descent = 0;
    GdiTextWidth(&ctx, text ? text : "", std::max(length, 0), &width);
    GdiTextMetrics(&ctx, &ascent, &descent, nullptr);
    GdiEndContextFont(&ctx);
    const UIMetrics& m = gUIMetrics;
    ButtonClassData* d = ButtonData(button);
    d->face[0] = Clamp16(m.buttonBoxWidth);
    d->face[1] = Clamp16(m.buttonFaceTop);
    // With a box width of 10, a padding of 4, an extra of 2 and text 50 wide, the right edge is 10
    // + 8 + 2 + 50 = 70.
    d->face[2] = Clamp16(d->face[0] + 2 * m.buttonPadX + m.buttonFaceExtra + width);
    d->face[3] = Clamp16(d->face[1] + 2 * m.buttonPadY + m.buttonFaceExtra + ascent + descent);
    IntRect& b = button->bounds;
    b.right = Clamp16(b.left + d->face[2] + m.buttonRightGap);
    b.bottom = Clamp16(b.top + d->face[3] + m.buttonBottomGap);
    return 0;
}

// Draws the button at print scale by lending it scaled bounds during the draw call. They must be
// put back afterwards, as the button on the page has not moved.
void ButtonRescale(GraphicsPort* port, SketchObject* button)
{
    const auto scaled = [](int16_t v, int16_t offset) {
        // Rounds to the nearest whole unit and stays within 16 bits: 10 with offset 5 at scale 1.5
        // is 22.5 and becomes 23.
        return static_cast<int16_t>(std::clamp(std::floor((v + offset) * gPrintScale + 0.5), -30000.0, 30000.0));
    };
    const IntRect saved = button->bounds;
    button->bounds = {scaled(saved.left, gPrintOffset.x), scaled(saved.top, gPrintOffset.y),
                      scaled(saved.right, gPrintOffset.x), scaled(saved.bottom, gPrintOffset.y)};
    if (void (*draw)(GraphicsPort*, SketchObject*) = kClassTable[kClassButton].draw)
        draw(port, button);
    button->bounds = saved;
}

// The caller owns the returned block, which is null when memory runs out. A page id or an address
// is filled in afterwards.
void* ButtonNewTemplate(int32_t kind, int32_t options, int32_t time, int32_t x, int32_t y)
{
    auto* t = static_cast<ButtonTemplate*>(MemAlloc(sizeof(ButtonTemplate), kMemZero));
    if (t)
        *t = {.kind = kind, .options = options, .time = time, .x = x, .y = y, .page = 0, .url = nullptr, .serial = 0};
    return t;
}

// Makes a button with the defaults of its kind, optionally lets the user adjust it in its pane,
// and records the undo step last. A null result comes with the reason in status, if the caller
// passed one.
SketchObject* ButtonCreate(int32_t kind, ListHandle parents, int32_t count, bool interactive, bool withUndo,
                           StatusCode* status)
{
    StatusCode unused = kStatusOk;
    StatusCode& result = status ? *status : unused;
    result = kStatusOk;
    IntPoint at{};
    PlaceNewTextObject(&at, kPlacementButton);
    ButtonTemplate t{.kind = kind, .options = 0, .time = 0, .x = at.x, .y = at.y, .page = 0, .url = nullptr,
                     .serial = 0};
    if (kind == kButtonMove)
        t.options = 1;
    if (kind == kButtonHide || kind == kButtonShow)
        t.options = kButtonSelectAfter | kButtonFade | kButtonToggle;
    if (kind == kButtonPresent) {
        // A presentation ending in a page link is made sequential, because PerformLinkPage refuses
        // a presented link in any other place. Otherwise it runs its targets together with a time
        // of 600 tenths, one minute.
        const SketchObject* last = count > 0 ? ObjFromHandle(ListGet(parents, static_cast<uint16_t>(count - 1))) : nullptr;
        const bool endsInLink = IsButton(last) && ButtonData(last)->kind == kButtonLinkPage;
        t.options = endsInLink ? kPresentSequential : 0;
        t.time = endsInLink ? 0 : 600;
    }
    if (kind == kButtonLinkPage) {
        const auto* document = static_cast<const Document*>(gCurrentDocument);
        // With a single page there is nowhere to link to, so an address link is made instead.
        if (!document || DocPageCount(document) < 2) {
            t.kind = kButtonLinkUrl;
        } else {
            // Starts out with the first page, or with the second if the first is the current one,
            // so a new link does not point to its own page.
            const Sketch* page = GetPage(document, CurrentPageIndex(document) == 0 ? 1 : 0);
            t.page = page ? page->pageId : 0;
        }
    }
    uint16_t made = 0;
    // CreateObject gives no reason for a null result; a change in the failure count shows that
    // memory was the cause.
    const uint32_t failures = gMemFailures;
    SketchObject* b = CreateObject(kRowButton, &t, parents, 0, true, false, &made);
    if (!b) {
        result = gMemFailures != failures ? kStatusNoMemory : kStatusInternal;
        return nullptr;
    }
    if (kind == kButtonAnimate && count > 0) {
        const std::string_view name = KindNameOf(b, 0, static_cast<size_t>(count));
        int32_t common = -1;
        for (size_t i = 0; i < ParentCount(b); ++i)
            if (const SketchObject* p = Parent(b, i))
                common = common < 0 ? p->kind : CommonKind(common, p->kind);
        // The kind name is added only if the targets share a proper kind below the union kinds; a
        // mixed group keeps the default caption.
        if (common > 0 && common < kKindFirstUnion && !name.empty()) {
            char text[kLabelTextMax + 1];
            Fill(text, sizeof text, 2, {}, {});
            TextAppend(text, sizeof text, " ", 0);
            TextAppend(text, sizeof text, name.data(), name.size());
            LabelSetUserText(b, text, false);
        }
    }
    ButtonLayout(b);
    if (interactive) {
        // The button's pane opens on it alone; Cancel takes the new button
        // away and gives the selection back.
        uint16_t selected = 0;
        ListHandle previous = 0;
        if (!SelToList(&selected, &previous, 0)) {
            selected = 0;
            previous = 0;
        }
        const uint32_t before = gMemFailures;
        const bool ok = PropDialogRun(b, PropButtonPane(b), nullptr) != 0;
        SelClear();
        if (!ok) {
            DeleteObject(b, true, true);
            // SelAdd in reverse order rebuilds the selection as it was, and targets whose handle
            // no longer resolves are skipped.
            for (uint16_t i = selected; i-- > 0;)  // newest first in the list
                if (SketchObject* o = ObjFromHandle(ListGet(previous, i)))
                    SelAdd(o);
        } else {
            SelAdd(b);
        }
        ListFree(&previous);
        if (!ok) {
            // A pane that could not be built is no answer of the user's.
            result = gMemFailures != before ? kStatusNoMemory : kStatusCancelled;
            return nullptr;
        }
    }
    if (withUndo && !ObjRecordCreateUndo(b, true, made)) {
        result = kStatusNoMemory;
        return nullptr;
    }
    return b;
}

namespace {

// Writes the caption that fits the button's kind and targets. level tells whether target names
// went into it; for an object that is no button the buffer is emptied and level stays unchanged.
void DefaultCaption(SketchObject* button, char* buffer, int32_t capacity, int32_t* level, bool nameTargets)
{
    if (capacity <= 0)
        return;
    buffer[0] = 0;
    if (!IsButton(button))
        return;
    *level = kLabelAutomatic;
    const ButtonClassData* d = ButtonData(button);
    const size_t count = ParentCount(button);
    bool named = false;
    switch (d->kind) {
    case kButtonHide:
    case kButtonShow:
        // For hide and show the kind's value is itself the number of the pattern entry.
        Fill(buffer, capacity, static_cast<uint16_t>(d->kind), TargetWord(button, 0, count, &named, nameTargets), {});
        break;
    case kButtonMove:
        if (count == 2) {
            bool second = false;
            const std::string_view a = TargetWord(button, 0, 1, &named, nameTargets);
            const std::string_view b = TargetWord(button, 1, 1, &second, nameTargets);
            // The two-name pattern needs both names. If one is missing, named is reset, since the
            // first name may not appear in the text after all.
            if (named && second) {
                Fill(buffer, capacity, 4, a, b);
                break;
            }
            named = false;
        }
        // Takes the word from the first half of the parents: 4 parents give the first 2, and a
        // single parent, whose half would be 0, counts as itself.
        Fill(buffer, capacity, 3, TargetWord(button, 0, count / 2 ? count / 2 : count, &named, nameTargets), {});
        break;
    case kButtonLinkPage:
        if (const char* name = PageName(button))
            Fill(buffer, capacity, 6, name, {});
        else
            Fill(buffer, capacity, 7, {}, {});
        break;
    case kButtonLinkUrl: {
        const std::string_view url = d->linkText ? d->linkText : "";
        // An address that would not fit the buffer is replaced by the general link caption rather
        // than shown cut off.
        Fill(buffer, capacity, url.empty() || url.size() >= static_cast<size_t>(capacity) ? 7 : 8, url, {});
        break;
    }
    case kButtonPresent: {
        char number[12];
        const auto n = static_cast<int32_t>(count);
        const size_t len = static_cast<size_t>(std::snprintf(number, sizeof number, "%d", n));
        const uint16_t entry = (d->options & kPresentSequential) ? 11 : n == 1 ? 10 : 9;
        Fill(buffer, capacity, entry, {number, len}, {});
        break;
    }
    default:
        Fill(buffer, capacity, d->kind == kButtonAnimate ? 2 : 5, {}, {});
        break;
    }
    if (named)
        *level = kLabelNamesTarget;
}

}  // namespace

void ButtonDefaultCaption(SketchObject* button, char* buffer, int32_t capacity, int32_t* level)
{
    DefaultCaption(button, buffer, capacity, level, true);
}

// Performs a button, either alone or on behalf of a presenter. Performing a running animation,
// movement or presentation stops it, which StopPresentation relies on.
StatusCode ButtonPerformAs(SketchObject* button, SketchObject* presenter)
{
    if (!IsButton(button) || !gCurrentSketch)
        return kStatusOk;
    ButtonClassData* d = ButtonData(button);
    StatusCode status = kStatusOk;
    switch (d->kind) {
    case kButtonHide:
    case kButtonShow: status = PerformHideShow(button, presenter); break;
    case kButtonAnimate: status = PerformAnimate(button); break;
    case kButtonMove: status = PerformMove(button); break;
    case kButtonScroll: status = PerformScroll(button); break;
    case kButtonLinkPage: status = PerformLinkPage(button, presenter); break;
    case kButtonLinkUrl: status = PerformLinkUrl(button, presenter); break;
    case kButtonPresent: status = PerformPresentation(button); break;
    default: break;
    }
    // The button goes on beyond this call, so it is tied to its presenter by exactly one hold,
    // given back by Finish. A repeated call with the same presenter adds none, and a former
    // presenter is released before the new one takes over.
    if (d->runCount > 0 && presenter && d->presenter != presenter && IsButton(presenter)) {
        if (d->presenter)
            ButtonRelease(d->presenter);
        d->presenter = presenter;
        ButtonHold(presenter);
    }
    return status;
}

int32_t ButtonPerform(SketchObject* button)
{
    return ButtonPerformAs(button, nullptr);
}

// Performs all selected buttons in selection order, but only if nothing else is selected. A
// failure ends the run, yet the result is still true, as the command was taken.
bool ButtonPerformSelected()
{
    if (!gCurrentSketch || !gCurrentSketch->selection)
        return false;
    for (SketchObject* o = gCurrentSketch->selection; o; o = o->detail->nextSelected)
        if (!IsButton(o))
            return false;
    // Performing changes the selection: the buttons are taken first.
    size_t n = 0;
    for (SketchObject* o = gCurrentSketch->selection; o; o = o->detail->nextSelected)
        ++n;
    auto** order = static_cast<SketchObject**>(MemAlloc(n * sizeof(SketchObject*), 0));
    if (!order)
        return false;
    n = 0;
    for (SketchObject* o = gCurrentSketch->selection; o; o = o->detail->nextSelected)
        order[n++] = o;
    for (size_t i = 0; i < n; ++i)
        if (ButtonPerform(order[i]) != kStatusOk)
            break;
    MemFree(order);
    return n > 0;
}

// The right and bottom edges lie outside: with a face from 10 to 70, 69 hits and 70 does not.
bool ButtonHitFace(const SketchObject* button, IntPoint point)
{
    if (!IsButton(button))
        return false;
    const ButtonClassData* d = ButtonData(button);
    const int32_t x = point.x - button->bounds.left;
    const int32_t y = point.y - button->bounds.top;
    return x >= d->face[0] && x < d->face[2] && y >= d->face[1] && y < d->face[3];
}

bool ButtonIsRunning(const SketchObject* button)
{
    return IsButton(button) && ButtonData(button)->runCount > 0;
}

void ButtonHold(SketchObject* button)
{
    if (!IsButton(button))
        return;
    // Drawn anew only when the count leaves 0, because further holds do not change whether the
    // button shows as running.
    if (ButtonData(button)->runCount++ == 0)
        SkInvalidateObject(button);
}

// Gives back one hold and decides what the end of an action means for a presentation. In a
// sequence of three, the running first step makes runCount 2; its release leaves 1 with steps to
// come, so the next one is scheduled or performed at once. After the third step none remains and
// the sequence finishes.
void ButtonRelease(SketchObject* button)
{
    if (!IsButton(button) || ButtonData(button)->runCount <= 0)
        return;
    ButtonClassData* d = ButtonData(button);
    --d->runCount;
    if (d->kind == kButtonPresent && (d->options & kPresentSequential)) {
        // At 1 only the sequence's own hold is left: the presented button ended.
        const bool more = d->pageOrStep + 1 < static_cast<int32_t>(ParentCount(button));
        if (d->runCount > 1 || (d->runCount == 1 && more)) {
            if (d->runCount == 1 && d->time > 0)
                Schedule(button, d->time);
            else if (d->runCount == 1)
                RunNext(button);
            return;
        }
        Unschedule(button);
        Finish(button);
        return;
    }
    // The first target to end stops the others. With none left running the ordinary end below is
    // enough.
    if (d->kind == kButtonPresent && RuleOf(d) == kRuleFirstActionStops && d->runCount > 0)
        StopPresentation(button);
    if (d->runCount > 0)
        return;
    if (d->kind == kButtonPresent)
        Unschedule(button);
    Finish(button);
}

void ButtonTickPresentations()
{
    if (!gCurrentSketch)
        return;
    // Acting on a button can add, remove or reorder pending entries, so the walk starts again from
    // the head after each one and ends with a pass that finds nothing due.
    for (bool acted = true; acted;) {
        acted = false;
        for (SketchObject* b = *PendingHead(); b; b = ButtonData(b)->nextPending) {
            if (!DeadlinePassed(ButtonData(b)->pendingDeadline))
                continue;
            // Taken off before it is acted on, since RunNext may schedule the same button again
            // for its next pause.
            Unschedule(b);
            // A deadline means two things: for a sequence the pause is over and the next step is
            // due, for other presentations the time allowed has run out.
            if (ButtonData(b)->options & kPresentSequential)
                RunNext(b);
            else
                StopPresentation(b);
            acted = true;
            break;
        }
    }
}

int32_t ButtonDetach(SketchObject* object)
{
    if (!IsButton(object) || !gCurrentSketch)
        return 0;
    MotionStopOwnedBy(object);
    Unschedule(object);
    // The buttons a presentation presents are its parents.
    for (size_t i = 0; i < ParentCount(object); ++i)
        if (SketchObject* p = Parent(object, i); IsButton(p) && ButtonData(p)->presenter == object)
            ButtonData(p)->presenter = nullptr;
    // Targets no longer point to the object as their presenter, so their later end does not reach
    // a presentation that is gone.
    ButtonData(object)->runCount = 0;
    ButtonData(object)->presenter = nullptr;
    return 0;
}

bool ButtonResetCaption(SketchObject* button)
{
    return IsButton(button) && SetCaption(button, kLabelAutomatic);
}

bool ButtonSetShowKind(SketchObject* button, bool show)
{
    ButtonClassData* d = ButtonData(button);
    const uint32_t kind = show ? kButtonShow : kButtonHide;
    if (d->kind == kind)
        return true;
    const uint32_t was = d->kind;
    // The kind changes before the caption is made, because DefaultCaption reads it. If the caption
    // cannot be stored the kind goes back, so word and action stay in agreement.
    d->kind = kind;
    SkInvalidateObject(button);
    // A default caption keeps its form: one that named no target does not
    // take up a name that the target got since, which the user may never
    // have seen.
    const int32_t state = LabelGetState(button);
    const bool stored = state < kLabelTyped ? SetCaption(button, state, state != kLabelAutomatic)
                                            : SwitchCaptionWord(button, show);
    if (!stored)
        d->kind = was;
    // The new caption may have changed the bounds, so the button is invalidated both before and
    // after.
    SkInvalidateObject(button);
    return stored;
}

// Lets a toggling button offer what can be done next: hide as soon as one target is shown, show
// when all are hidden. Without targets it becomes a hide button.
bool ButtonSyncHideShow(SketchObject* button)
{
    const ButtonClassData* d = ButtonData(button);
    if ((d->kind != kButtonHide && d->kind != kButtonShow) || !(d->options & kButtonToggle))
        return true;
    bool allHidden = ParentCount(button) > 0;
    for (size_t i = 0; i < ParentCount(button); ++i)
        if (const SketchObject* p = Parent(button, i); p && p->visibility == kVisShown)
            allHidden = false;
    return ButtonSetShowKind(button, allHidden);
}

int32_t ButtonSyncHideShowChildren(SketchObject* object)
{
    uint16_t count = 0;
    const uint32_t* children = object ? ListEntriesAndCount(object->children, &count) : nullptr;
    for (uint16_t i = 0; children && i < count; ++i) {
        SketchObject* child = ObjFromHandle(children[i]);
        if (IsButton(child))
            ButtonSyncHideShow(child);
        // Storing a caption allocates memory, so the entry pointer and the count are fetched again
        // after each child instead of being kept.
        children = ListEntriesAndCount(object->children, &count);
    }
    return 0;
}

int32_t ButtonGetId(const SketchObject* button)
{
    return IsButton(button) ? static_cast<int32_t>(ButtonData(button)->serial) : 0;
}

// Positions count from 1 among the linkable buttons only, in page order; position 0 or one past
// the last gives null.
SketchObject* ButtonLinkableAt(const Sketch* page, int32_t position)
{
    int32_t n = 0;
    for (SketchObject* o = page ? page->firstObject : nullptr; o; o = o->next)
        if (IsLinkable(o) && ++n == position)
            return o;
    return nullptr;
}

// Turns a button's number into its position as ButtonLinkableAt counts it. 0 means no such button,
// also for numbers of 0 or less, which stand for an unnumbered button.
int32_t ButtonLinkablePosition(const Sketch* page, int32_t number)
{
    int32_t n = 0;
    for (const SketchObject* o = page && number > 0 ? page->firstObject : nullptr; o; o = o->next) {
        if (!IsLinkable(o))
            continue;
        ++n;
        if (static_cast<int32_t>(ButtonData(o)->serial) == number)
            return n;
    }
    return 0;
}

// Numbers are stored in 16 bits and named by a link's 16-bit word: past the
// largest that fits, the smallest free one is taken.
int32_t ButtonNumberLinkable(SketchObject* target, const Sketch* page)
{
    constexpr int32_t kLargestNumber = 32767;
    if (!IsLinkable(target))
        return 0;
    ButtonClassData* d = ButtonData(target);
    // A number once given is kept, as links refer to the button by it.
    if (d->serial > 0)
        return static_cast<int32_t>(d->serial);
    int32_t largest = 0;
    for (const SketchObject* o = page ? page->firstObject : nullptr; o; o = o->next)
        if (IsLinkable(o) && o != target)
            largest = std::max(largest, static_cast<int32_t>(ButtonData(o)->serial));
    // With 3 and 7 in use the new number is 8. Only when 32767 is taken does the loop look for
    // gaps: with 1, 2 and 32767 in use it settles on 3. If every number is taken the result is 0
    // and the button stays unnumbered.
    int32_t number = largest + 1;
    for (int32_t free = 1; number > kLargestNumber && free <= kLargestNumber; ++free)
        if (ButtonLinkablePosition(page, free) == 0)
            number = free;
    if (number > kLargestNumber)
        return 0;
    d->serial = static_cast<uint32_t>(number);
    return number;
}

ButtonLinkState ButtonLinkTarget(const Document* document, const SketchObject* link)
{
    if (!IsButton(link) || ButtonData(link)->kind != kButtonLinkPage)
        return kLinkIntact;
    int32_t index = -1;
    const Sketch* page =
        document ? FindPageById(document, static_cast<uint16_t>(ButtonData(link)->pageOrStep), &index) : nullptr;
    if (!page)
        return kLinkPageMissing;
    // In a page link time is the target button's number, and 0 means the link names the page
    // alone, so finding the page is enough.
    const int32_t number = ButtonData(link)->time;
    return number == 0 || ButtonLinkablePosition(page, number) > 0 ? kLinkIntact : kLinkButtonMissing;
}

bool ButtonGetLinkPage(const SketchObject* object, int32_t* page)
{
    *page = 0;
    if (!IsButton(object) || ButtonData(object)->kind != kButtonLinkPage)
        return false;
    *page = ButtonData(object)->pageOrStep;
    return true;
}

void ButtonSetLinkPage(SketchObject* object, int32_t page)
{
    if (IsButton(object) && ButtonData(object)->kind == kButtonLinkPage)
        ButtonData(object)->pageOrStep = page;
}

int32_t ButtonGetOptions(const SketchObject* button)
{
    return IsButton(button) ? ButtonData(button)->options : 0;
}

int32_t ButtonQueryKind(const SketchObject* button)
{
    return IsButton(button) ? static_cast<int32_t>(ButtonData(button)->kind) : -1;
}

int32_t ButtonQueryMoveSpeed(const SketchObject* button)
{
    return IsButton(button) && ButtonData(button)->kind == kButtonMove ? ButtonData(button)->options : 0;
}

int32_t ButtonQueryAnimateTargets(const SketchObject* button, ButtonTarget* targets, int32_t capacity)
{
    if (!IsButton(button) || ButtonData(button)->kind != kButtonAnimate)
        return 0;
    int32_t n = 0;
    for (size_t i = 0; i < ParentCount(button) && n < capacity; ++i) {
        MotionParams r{};
        // A target without a readable record is reported with the initial values rather than left
        // out, so entry i still belongs to parent i.
        if (!MotionParamsGet(button, static_cast<int32_t>(i), &r))
            MotionParamsInit(&r);
        targets[n++] = {.point = Parent(button, i), .speed = MotionParamsSpeed(r),
                        .forward = (r.flags & kModeBit) ? 1 : 0, .mode = MotionParamsMode(r)};
    }
    return n;
}

// Gives the kind under which a button's action takes the parent at index, which can be wider than
// the parent's own: hide and show take any object, and an animated point of whatever sort counts
// as a point. A negative index is read as 0.
int32_t ButtonParentKind(const SketchObject* button, int32_t index)
{
    const SketchObject* parent = Parent(button, static_cast<size_t>(std::max(index, 0)));
    const int32_t own = parent ? parent->kind : int32_t{kKindObject};
    switch (ButtonData(button)->kind) {
    case kButtonHide:
    case kButtonShow: return kKindObject;
    case kButtonAnimate: return parent && parent->objClass == kClassPoint ? int32_t{kKindPoint} : own;
    case kButtonMove:
    case kButtonScroll: return kKindPoint;
    case kButtonPresent: return kKindActionButton;
    default: return own;
    }
}

// Serves the two steps of a transfer: first the size needed, then the move itself. Moves run from
// object to stored record or from stored record to template; other combinations are refused.
int32_t ButtonRecordIO(TransferContext* context)
{
    TransferSide& from = context->source;
    TransferSide& to = context->destination;
    if (context->operation == kTransferSize) {
        if (to.mode == kTransferObject || to.mode == kTransferImage)
            to.length = sizeof(ButtonTemplate);
        else if (from.mode == kTransferObject)
            to.length = kButtonRecordHead + StoredUrlSize(ButtonData(reinterpret_cast<SketchObject*>(from.base)));
        else
            to.length = from.length;
        return kStatusOk;
    }
    if (context->operation != kTransferMove)
        return kStatusInternal;
    if (from.mode == kTransferObject && to.mode == kTransferStored)
        return WriteRecord(reinterpret_cast<SketchObject*>(from.base), &to);
    if (from.mode != kTransferStored)
        return kStatusInternal;
    uint8_t* into = to.mode == kTransferObject ? to.base : to.cursor;
    if (!into || (to.mode == kTransferImage && to.length < sizeof(ButtonTemplate)))
        return kStatusInternal;
    ButtonTemplate t{};
    uint32_t used = 0;
    const StatusCode status = ReadRecord(from, &t, &used);
    // The template is not handed on here, so its address is freed on the spot. Other results pass
    // the template on together with the ownership of the address.
    if (StatusIsFailure(status) || status == kStatusNotRecognised) {
        MemFree(t.url);
        return status;
    }
    std::memcpy(into, &t, sizeof t);
    if (context->advance) {
        TransferAdvanceSide(&from, used);
        TransferAdvanceSide(&to, sizeof t);
    }
    return status;
}

// Writes an animate button's parameters in the one-word form for versions up to 3. Every other
// transfer goes through TransferParamBytes unchanged.
int32_t ButtonWriteOldSpeeds(TransferContext* context)
{
    const TransferSide& from = context->source;
    const TransferSide& to = context->destination;
    const auto* button = reinterpret_cast<const SketchObject*>(from.base);
    const bool oldForm = from.mode == kTransferObject && to.mode == kTransferStored && to.version <= 3 && button &&
                         IsButton(button) && ButtonData(button)->kind == kButtonAnimate;
    if (!oldForm)
        return TransferParamBytes(context);
    const size_t count = ParentCount(button);
    // The old form covers points only, so one other or missing target leaves out the whole block.
    for (size_t i = 0; i < count; ++i)
        if (const SketchObject* p = Parent(button, i); !p || p->objClass != kClassPoint)
            return kStatusLeftOut;
    // The old words go through a block of their own; the button keeps its records.
    ListHandle words = 0;
    if (count && !ListNew(static_cast<uint32_t>(count), static_cast<uint32_t>(count), &words))
        return kStatusNoMemory;
    for (size_t i = 0; i < count; ++i) {
        MotionParams r{};
        MotionParamsInit(&r);
        MotionParamsGet(button, static_cast<int32_t>(i), &r);
        const double speed = MotionParamsSpeed(r);
        uint32_t index = 0;
        // Picks the nearest of the speeds 1, 3 and 5. A speed of 4.2 is 1.2 from 3 and 0.8 from 5
        // and gives index 2; at an equal distance, as with 2, the lower index stays.
        for (uint32_t k = 1; k < 3; ++k)
            if (std::fabs(speed - (1.0 + 2.0 * k)) < std::fabs(speed - (1.0 + 2.0 * index)))
                index = k;
        ListEntries(words)[i] = (r.flags & 0xF0000000u) | index;
    }
    // A copy of the context carries the temporary words as its source, so the caller's source
    // still refers to the button's own parameters. Only the destination, which the transfer may
    // have moved on, is copied back.
    TransferContext old = *context;
    old.source.params = words;
    const StatusCode status = TransferParamBytes(&old);
    context->destination = old.destination;
    ListFree(&words);
    return status;
}
