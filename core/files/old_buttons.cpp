// Old action buttons. Hide, show, move and presentation buttons and animate
// buttons whose targets are points on the paths they name become one button
// of ours from the record. Any other animate button is rebuilt as a
// presentation of hidden buttons and points that make each target follow its
// path as the old button did; that presentation stands for the record.
//
// The button module lives on a higher floor: its creation record and its
// motion records are made through the core hooks, and the buttons themselves
// with the creation functions, as any object of the file.
#include <algorithm>
#include <cstring>
#include <initializer_list>
#include <iterator>

#include "core/base/memory.h"
#include "core/files/old_document_read.h"
#include "core/geometry/path.h"
#include "core/geometry/transform.h"
#include "core/model/button_kinds.h"
#include "core/model/classes.h"
#include "core/model/constructions.h"
#include "core/model/handles.h"
#include "core/model/hooks.h"
#include "core/model/kinds.h"
#include "core/model/object.h"
#include "core/model/sketch.h"
#include "core/text/labels.h"

namespace {

constexpr int32_t kMoveInstant = 3;
constexpr int32_t kMoveFast = 2;
constexpr int32_t kPresentSimultaneous = 0;
constexpr int32_t kPresentTime = 600;  // the template's time of a simultaneous presentation
constexpr int32_t kModeBidirectional = 2;

constexpr size_t kHeadSize = 10;
constexpr size_t kTargetSize = 16;
constexpr uint8_t kOldTypeMove = 0;
constexpr uint8_t kOldTypeAnimate = 3;

// Old type to kind, options and time; the move button's options are its speed byte.
struct OldType {
    int32_t kind;
    int32_t options;
    int32_t time;
};
constexpr OldType kOldTypes[] = {
    {kButtonMove, 0, 1},
    {kButtonShow, 1, 0},
    {kButtonHide, 0, 0},
    {kButtonAnimate, 0, 0},
    {kButtonPresent, kPresentSequential, 0},
};

// Speed and direction codes of a target block.
constexpr double kSpeeds[] = {1.0, 3.0, 5.0};
constexpr int32_t kModes[] = {0, kModeBidirectional, 0};
constexpr uint8_t kOnceCode = 2;
static_assert(std::size(kSpeeds) == std::size(kModes));

bool OnOwnPath(const OldMotion& m)
{
    return m.target->objClass == kClassPoint && m.target->row == kRowPointOnPath && ObjParent(m.target, 0) == m.path;
}

// A new parent list of the objects; 0 without memory.
ListHandle ParentsOf(std::initializer_list<const SketchObject*> objects)
{
    ListHandle parents = 0;
    if (!ListNew(static_cast<uint32_t>(objects.size()), static_cast<uint32_t>(objects.size()), &parents))
        return 0;
    uint32_t* entries = ListEntries(parents);
    for (const SketchObject* o : objects)
        *entries++ = o->handle;
    return parents;
}

// Deletes what was made after mark, newest first, so children go before parents.
void DeleteNewerThan(SketchObject* mark)
{
    while (gCurrentSketch->lastObject && gCurrentSketch->lastObject != mark)
        DeleteObject(gCurrentSketch->lastObject, true, true);
}

int32_t PageColor(const OldDocReader& reader, int32_t objClass)
{
    return reader.page->prefs.colors[kClassTable[objClass].colorIndex];
}

// A button over the parents (taken over) with the motion records (taken
// over) and the label data when given (taken over, *label then null).
SketchObject* NewButton(const OldDocReader& reader, const OldType& type, IntPoint at, int32_t visibility,
                        ListHandle parents, ListHandle params, LabelBlock** label)
{
    void* record = kCoreHooks.newButtonTemplate(type.kind, type.options, type.time, at.x, at.y);
    LabelBlock* given = label ? *label : nullptr;
    if (label)
        *label = nullptr;
    SketchObject* button = nullptr;
    if (parents && record) {
        const CreationRecord header = {.row = kRowButton, .traced = 0, .visibility = visibility,
                                       .objClass = kClassButton, .lineStyle = 0, .kind = kKindActionButton,
                                       .color = PageColor(reader, kClassButton)};
        uint16_t status = 0;
        // The creation takes the lists and the label's text, made or not.
        button = CreateObjectWithStyle(header, record, parents, params, given, &status, false);
    } else {
        ListFree(&parents);
        ListFree(&params);
        if (given)
            LabelTextFree(given);
    }
    MemFree(given);
    MemFree(record);
    if (button)
        kCoreHooks.layoutButton(button);
    return button;
}

// The single motion record of a button over one target.
ListHandle OneRecord(int32_t mode, bool once, double speed)
{
    ListHandle block = 0;
    if (!kCoreHooks.putMotionRecord(&block, 0, mode, once, speed))
        ListFree(&block);
    return block;
}

SketchObject* NewHiddenPoint(const OldDocReader& reader, int32_t row, const SketchObject* parent, ListHandle params)
{
    ListHandle parents = ParentsOf({parent});
    if (!parents || !params) {
        ListFree(&parents);
        ListFree(&params);
        return nullptr;
    }
    const CreationRecord header = {.row = row, .traced = 0, .visibility = kVisHiddenByProgram,
                                   .objClass = kClassPoint, .lineStyle = 0, .kind = kKindPoint,
                                   .color = PageColor(reader, kClassPoint)};
    uint16_t status = 0;
    return CreateObjectWithStyle(header, nullptr, parents, params, nullptr, &status, false);
}

// The translation by 0.001 pixels in both directions, as its parameter block.
ListHandle NudgeParams()
{
    constexpr FixedDistanceItem kNudge = {.pixels = 0.001, .value = 0.001, .unit = 0, .padding = 0};
    constexpr uint32_t kWords = 2 * sizeof(FixedDistanceItem) / 4;
    static_assert(kWords == kTransformTable[kRowTranslateFixed - 20].blockWords);
    ListHandle params = 0;
    if (!ListNew(kWords, kWords, &params))
        return 0;
    auto* entries = reinterpret_cast<uint8_t*>(ListEntries(params));
    std::memcpy(entries, &kNudge, sizeof kNudge);
    std::memcpy(entries + sizeof kNudge, &kNudge, sizeof kNudge);
    return params;
}

SketchObject* HiddenButton(const OldDocReader& reader, int32_t kind, int32_t options, int32_t time,
                           std::initializer_list<const SketchObject*> parents, ListHandle params = 0)
{
    return NewButton(reader, {kind, options, time}, {}, kVisHiddenByProgram, ParentsOf(parents), params, nullptr);
}

// Reads the target blocks into motions; 9 for an object number that names
// no object read or a code out of range.
StatusCode ReadTargets(OldDocReader* reader, std::span<OldMotion> motions)
{
    static constexpr uint8_t kRuns[] = {2, 4, 3, 2, 2, 1, 0, 0};
    const auto objectAt = [reader](uint32_t number) {
        return number >= 1 && number <= static_cast<uint32_t>(reader->objectsRead) ? reader->objects[number] : nullptr;
    };
    StatusCode status = kStatusOk;
    for (OldMotion& m : motions) {
        uint8_t b[kTargetSize];
        if (StatusCode read = OldDocReadBlock(reader, b, kRuns))
            return read;
        const uint8_t speed = b[14];
        const uint8_t direction = b[15];
        m = {.target = objectAt(StreamGetU32(b)), .path = objectAt(StreamGetU32(b + 4)), .mode = 0, .once = false,
             .speed = 0};
        if (!m.target || !m.path || speed >= std::size(kSpeeds) || direction >= std::size(kModes)) {
            status = kStatusNotRecognised;
            continue;
        }
        m.mode = kModes[direction];
        m.once = direction == kOnceCode;
        m.speed = kSpeeds[speed];
    }
    return status;
}

// The record's animate button over targets that all lie on their paths.
StatusCode AnimateOnPaths(std::span<const OldMotion> motions, IntPoint at, OldDocBlock* out)
{
    const auto count = static_cast<uint32_t>(motions.size());
    if (!ListNew(count, count, &out->parents))
        return kStatusNoMemory;
    for (uint32_t i = 0; i < count; ++i) {
        ListEntries(out->parents)[i] = motions[i].target->handle;
        const OldMotion& m = motions[i];
        if (!kCoreHooks.putMotionRecord(&out->params, static_cast<int32_t>(i), m.mode, m.once, m.speed))
            return kStatusNoMemory;
    }
    out->extra = kCoreHooks.newButtonTemplate(kButtonAnimate, 0, 0, at.x, at.y);
    out->extraClass = kClassButton;
    return out->extra ? kStatusOk : kStatusNoMemory;
}

// The rest of the block is skipped before anything is made, so that a block
// that fails leaves nothing in the sketch.
StatusCode ReadAnimate(OldDocReader* reader, uint16_t count, int64_t rest, IntPoint at, OldDocBlock* out)
{
    auto* motions = static_cast<OldMotion*>(MemAlloc(std::max<size_t>(count, 1) * sizeof(OldMotion), kMemZero));
    if (!motions)
        return kStatusNoMemory;
    const std::span<OldMotion> all(motions, count);
    StatusCode status = ReadTargets(reader, all);
    if (status == kStatusOk)
        status = OldDocSkip(reader, rest);
    if (status == kStatusOk) {
        const bool onPaths = std::all_of(all.begin(), all.end(), OnOwnPath);
        status = onPaths ? AnimateOnPaths(all, at, out)
                         : OldDocButtonPresentation(*reader, all, at, &out->label, &out->object);
    }
    MemFree(motions);
    return status;
}

}  // namespace

SketchObject* OldDocButtonFollowPath(const OldDocReader& reader, const OldMotion& motion)
{
    SketchObject* mark = gCurrentSketch->lastObject;
    SketchObject* const target = motion.target;
    ListHandle pathParams = 0;
    if (OldDocPathParamBlock(motion.path, nullptr, &pathParams) != kStatusOk) {
        ListFree(&pathParams);
        return nullptr;
    }
    SketchObject* p = NewHiddenPoint(reader, kRowPointOnPath, motion.path, pathParams);
    SketchObject* q = p ? NewHiddenPoint(reader, kRowTranslateFixed, p, NudgeParams()) : nullptr;
    SketchObject* toTarget = q ? HiddenButton(reader, kButtonMove, kMoveInstant, 0, {p, target}) : nullptr;
    SketchObject* aside = toTarget ? HiddenButton(reader, kButtonMove, kMoveInstant, 0, {target, q}) : nullptr;
    const PathInterface* ops = PathInterfaceOf(motion.path->kind);
    const bool ends = ops && ops->endKind(motion.path) != 0;
    const int32_t mode = ends && motion.mode != kModeBidirectional ? kModeBidirectional : motion.mode;
    SketchObject* animate =
        aside ? HiddenButton(reader, kButtonAnimate, 0, 0, {p}, OneRecord(mode, motion.once, motion.speed)) : nullptr;
    SketchObject* follow = animate ? HiddenButton(reader, kButtonMove, kMoveFast, 0, {target, p}) : nullptr;
    SketchObject* together =
        follow ? HiddenButton(reader, kButtonPresent, kPresentSimultaneous, kPresentTime, {animate, follow}) : nullptr;
    SketchObject* sequence =
        together ? HiddenButton(reader, kButtonPresent, kPresentSequential, 0, {toTarget, aside, together}) : nullptr;
    if (!sequence)
        DeleteNewerThan(mark);
    return sequence;
}

StatusCode OldDocButtonPresentation(const OldDocReader& reader, std::span<const OldMotion> motions, IntPoint at,
                                    LabelBlock** label, SketchObject** button)
{
    *button = nullptr;
    for (const OldMotion& m : motions) {
        if (!PathInterfaceOf(m.path->kind) || (!OnOwnPath(m) && m.target->objClass != kClassPoint))
            return kStatusNotRecognised;
    }
    SketchObject* mark = gCurrentSketch->lastObject;
    const auto count = static_cast<uint32_t>(motions.size());
    ListHandle presented = 0;
    bool made = ListNew(count, count, &presented);
    for (uint32_t i = 0; made && i < count; ++i) {
        const OldMotion& m = motions[i];
        SketchObject* step = OnOwnPath(m) ? HiddenButton(reader, kButtonAnimate, 0, 0, {m.target},
                                                         OneRecord(m.mode, m.once, m.speed))
                                          : OldDocButtonFollowPath(reader, m);
        made = step != nullptr;
        if (made)
            ListEntries(presented)[i] = step->handle;
    }
    if (made) {
        *button = NewButton(reader, {kButtonPresent, kPresentSimultaneous, kPresentTime}, at, kVisShown, presented,
                            0, label);
        presented = 0;
    }
    ListFree(&presented);
    if (*button)
        return kStatusOk;
    DeleteNewerThan(mark);
    return kStatusNoMemory;
}

StatusCode OldDocReadButtonBlock(OldDocReader* reader, OldDocObject* object, OldDocBlock* out)
{
    static constexpr uint8_t kLengthRuns[] = {1, 4, 0, 0};
    uint8_t length[4];
    uint8_t head[kHeadSize];
    if (StatusCode status = OldDocReadBlock(reader, length, kLengthRuns))
        return status;
    if (StreamGetU32(length) < kHeadSize)
        return kStatusMalformed;
    if (StatusCode status = OldDocReadBlock(reader, head, nullptr))
        return status;
    // The count is a u16 of the form's byte order; the speed byte is a byte.
    const uint8_t type = head[0];
    const uint16_t count = reader->macForm ? static_cast<uint16_t>(head[2] << 8 | head[3]) : StreamGetU16(head + 2);
    const uint8_t speed = head[3];
    const int64_t targetBytes = type == kOldTypeAnimate ? int64_t{count} * kTargetSize : 0;
    const int64_t rest = int64_t{StreamGetU32(length)} - int64_t{kHeadSize} - targetBytes;
    if (rest < 0)
        return kStatusMalformed;
    // A button without a caption of its own takes its kind's.
    int32_t captionLength = 0;
    if (out->label && (!LabelText(*out->label, &captionLength) || captionLength == 0)) {
        LabelTextFree(out->label);
        MemFree(out->label);
        out->label = nullptr;
    }
    const IntPoint at = {static_cast<int16_t>(StreamGetU16(object->record + kOldRecX)),
                         static_cast<int16_t>(StreamGetU16(object->record + kOldRecY))};
    if (type == kOldTypeAnimate)
        return ReadAnimate(reader, count, rest, at, out);
    if (StatusCode status = OldDocSkip(reader, rest))
        return status;
    if (type >= std::size(kOldTypes) || (type == kOldTypeMove && speed > kMoveInstant))
        return kStatusNotRecognised;
    const OldType& t = kOldTypes[type];
    out->extra = kCoreHooks.newButtonTemplate(t.kind, type == kOldTypeMove ? speed : t.options, t.time, at.x, at.y);
    out->extraClass = kClassButton;
    return out->extra ? kStatusOk : kStatusNoMemory;
}
