// Action buttons: sketch objects (class 10, construction row 66) that perform
// an action on their parents when pressed: hide or show them, animate them,
// move points to destinations, scroll to a point, go to a page, open a URL, or
// present other buttons together or one after another.
//
// Running state: a button runs while its run count is above 0. Each motion a
// button owns holds it once; a sequential presentation holds itself while its
// sequence runs; a running button records its presenter and holds it, so a
// presentation runs while any button it presented runs. Pressing a running
// animate, move or presentation button stops it. Presentations waiting for a
// deadline are linked in the sketch's pending list (runningButtons), which the
// sketch's motion task walks each frame.
#pragma once

#include <cstdint>

#include "core/base/clock.h"
#include "core/base/list.h"
#include "core/base/rect.h"
#include "core/base/status.h"
#include "core/model/button_kinds.h"
#include "core/model/object.h"

struct TransferContext;
struct GraphicsPort;
struct ButtonTarget;
struct Document;
struct Sketch;

// Options of hide and show buttons.
enum : uint16_t {
    kButtonSelectAfter = 1,
    kButtonFade = 2,
    kButtonToggle = 4,
};
enum : int32_t {
    kRuleLastActionStops = 0,
    kRuleFirstActionStops = 1,
    kRuleElapsedTime = 2,
};

inline constexpr StatusCode kStatusLinkNotLast = 148;
inline constexpr StatusCode kStatusUrlPresented = 149;
inline constexpr StatusCode kStatusUrlAsk = 409;  // asks before opening an address of another scheme
inline constexpr uint32_t kButtonRecordHead = 12;

struct ButtonClassData {
    uint32_t kind;
    uint32_t serial;  // the number page links name it by; 0 none
    uint16_t options;
    // Presentations: tenths of a second. Move: bit 0 moves toward the initial
    // destination. Link to a page: the number of the button it starts there.
    int16_t time;
    char* linkText;  // a URL button's address, owned
    int32_t storedX;
    int32_t storedY;
    int32_t runCount;
    int16_t face[4];  // left, top, right, bottom from the position
    int32_t pageOrStep;  // link: the page id; sequential presentation: the last step
    SketchObject* presenter;
    SketchObject* nextPending;  // kObjUnlinked when not waiting
    Deadline pendingDeadline;
};

// What a button is made from: the creation hook's record (the record 2310
// read into it, or ButtonCreate's template). url is owned by the record until
// the hook takes it.
struct ButtonTemplate {
    int32_t kind;
    int32_t options;
    int32_t time;
    int32_t x;
    int32_t y;
    int32_t page;
    char* url;
    int32_t serial;
};

inline ButtonClassData* ButtonData(SketchObject* button)
{
    return ObjClassPart<ButtonClassData>(button);
}
inline const ButtonClassData* ButtonData(const SketchObject* button)
{
    return ObjClassPart<ButtonClassData>(button);
}

// A new button over the parents (taken over), or null; count is their number.
// Interactive creation opens the button's pane. status, when given, says why
// there is no button: kStatusCancelled when the user cancelled the pane, else
// the failure.
SketchObject* ButtonCreate(int32_t kind, ListHandle parents, int32_t count, bool interactive, bool withUndo,
                           StatusCode* status = nullptr);
// A MemAlloc'd template of the kind, options, time and stored position, for
// making a button with the creation functions; null without memory.
void* ButtonNewTemplate(int32_t kind, int32_t options, int32_t time, int32_t x, int32_t y);
// The default caption (string list 18) into the buffer; level takes the label
// state to use (6, or 4 when the caption names a target by its label).
void ButtonDefaultCaption(SketchObject* button, char* buffer, int32_t capacity, int32_t* level);
// Performs the button; 0 when done.
int32_t ButtonPerform(SketchObject* button);
StatusCode ButtonPerformAs(SketchObject* button, SketchObject* presenter);
// When the selection is all buttons, performs each in order until one fails;
// true when at least one was performed.
bool ButtonPerformSelected();
bool ButtonHitFace(const SketchObject* button, IntPoint point);
// True while the button's action runs; false for any object that is no button.
bool ButtonIsRunning(const SketchObject* button);
void ButtonHold(SketchObject* button);
void ButtonRelease(SketchObject* button);
// Measures the caption and sets the face and the bounds; answers 0.
int32_t ButtonLayout(SketchObject* button);
// From a motion frame of the current sketch: continues or stops each waiting
// presentation whose deadline has passed.
void ButtonTickPresentations();
// Before an object leaves the sketch: a button lets go of what it runs.
int32_t ButtonDetach(SketchObject* object);
// The default caption of the button's kind and settings; false, with the
// caption as it was, when it cannot be stored.
bool ButtonResetCaption(SketchObject* button);
// Makes a hide or show button of the kind, with the caption of that kind;
// false, with kind and caption as they were, when the caption cannot be stored.
bool ButtonSetShowKind(SketchObject* button, bool show);
// A toggle button shows when all its targets are hidden, else hides; false
// as ButtonSetShowKind.
bool ButtonSyncHideShow(SketchObject* button);
// The toggle hide/show buttons among the object's children follow it.
int32_t ButtonSyncHideShowChildren(SketchObject* object);
// The number by which a page link names a button of its target page; 0 none.
int32_t ButtonGetId(const SketchObject* button);

// Page links name a button of their page by its number among the page's
// linkable buttons: its action buttons other than links, counted 1, 2, ... in
// object order.
SketchObject* ButtonLinkableAt(const Sketch* page, int32_t position);
// The position of the linkable button carrying the number; 0 when none does.
int32_t ButtonLinkablePosition(const Sketch* page, int32_t number);
// The target's number, giving it one when it has none: one more than the
// largest among the page's linkable buttons (1 when there is none).
int32_t ButtonNumberLinkable(SketchObject* target, const Sketch* page);

enum ButtonLinkState : int32_t {
    kLinkIntact = 0,  // also for any object that is no page link
    kLinkPageMissing = 1,
    kLinkButtonMissing = 2,  // the page is there, the numbered button is not
};
ButtonLinkState ButtonLinkTarget(const Document* document, const SketchObject* link);
// A link button's target page: its page id in memory, a page index in a file.
bool ButtonGetLinkPage(const SketchObject* object, int32_t* page);
void ButtonSetLinkPage(SketchObject* object, int32_t page);
int32_t ButtonGetOptions(const SketchObject* button);
// The queries of core/text/button_queries.h, which reach them through the
// core hooks: the kind (-1 for any object that is no button), a move button's
// speed index, an animate button's targets with their motion records.
int32_t ButtonQueryKind(const SketchObject* button);
int32_t ButtonQueryMoveSpeed(const SketchObject* button);
int32_t ButtonQueryAnimateTargets(const SketchObject* button, ButtonTarget* targets, int32_t capacity);
// Parent kinds per button: the construction's per-object rule.
int32_t ButtonParentKind(const SketchObject* button, int32_t index);

// Class-table slots of class 10 and the parameter-block stream of row 66.
// ButtonRescale draws the button at the print scale and offset.
void ButtonRescale(GraphicsPort* port, SketchObject* button);
int32_t ButtonInit(SketchObject* button, void* buttonTemplate);
void ButtonFree(SketchObject* button);
int32_t ButtonRecordIO(TransferContext* context);
int32_t ButtonWriteOldSpeeds(TransferContext* context);
