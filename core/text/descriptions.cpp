// Every escape expands into a 256-byte work buffer first, so a caller that
// measures and then fills sees the same text; only ^Z, whose expression text
// has no bound, is measured and copied on its own.
#include "core/model/kind_table.h"
#include "core/text/descriptions.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <string_view>

#include "core/base/memory.h"
#include "core/base/strings.h"
#include "core/base/text.h"
#include "core/text/button_queries.h"
#include "core/geometry/iteration.h"
#include "core/model/handles.h"
#include "core/model/kinds.h"
#include "core/model/object.h"
#include "core/model/object_query.h"
#include "core/model/sketch.h"
#include "core/text/labels.h"
#include "core/values/expr_record.h"
#include "core/values/expr_write.h"
#include "core/values/measurements.h"
#include "core/model/hooks.h"

namespace {

constexpr int32_t kClassText = 0;
constexpr uint16_t kEntryUndefined = 1;
constexpr uint16_t kEntryDistanceWords = 8;
constexpr uint16_t kEntryAngleWords = 11;
constexpr uint16_t kEntryComma = 19;
constexpr uint16_t kEntryEllipsis = 30;
constexpr uint16_t kEntryVariableNames = 34;
constexpr uint16_t kEntryOneAbsent = 2;
constexpr uint16_t kEntrySomeAbsent = 3;
constexpr int32_t kMostNames = 6;

// A bounded writer over the work buffer.
struct Work {
    char* text;
    size_t length;

    void Put(const char* chars, size_t n)
    {
        // Text past the buffer is dropped without notice: with 250 bytes used, a run of 10 keeps
        // its first 6. The length therefore stays within kDescWorkSize, which the subtraction
        // relies on.
        n = std::min(n, kDescWorkSize - length);
        // An empty view may hold a null pointer, which memcpy must not be given even for zero
        // bytes.
        if (n == 0)
            return;
        std::memcpy(text + length, chars, n);
        length += n;
    }
    void Put(std::string_view chars) { Put(chars.data(), chars.size()); }
    void PutCount(int32_t value)
    {
        // Enough for the longest value, -2147483648 with its 11 characters, so the conversion
        // cannot fail.
        char digits[12];
        auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
        Put(digits, static_cast<size_t>(end - digits));
    }
};

uint16_t ParentCount(const SketchObject* object)
{
    uint16_t count = 0;
    ListCount(object->parents, &count);
    return count;
}

std::string_view KindName(int32_t kind, bool plural)
{
    if (kind < 1)
        return {};
    // Each kind takes three entries, of which the first two are used here: kind 2 reads entry 3
    // for one object and entry 4 for several.
    return ListString(kListKindNames, static_cast<uint16_t>(3 * kind - 3 + (plural ? 1 : 0)));
}

void PutLabel(Work* work, SketchObject* object)
{
    int32_t length = 0;
    const char* label = GetObjectLabel(object, 1, &length);
    work->Put(label, static_cast<size_t>(std::max(length, 0)));
}

void PutTypedName(Work* work, SketchObject* object)
{
    // The name is written straight into the rest of the work buffer. The answered length is cut to
    // the same room, so the work length stays in bounds even when the answer is larger.
    size_t room = kDescWorkSize - work->length;
    int32_t length = LabelGetTypedName(object, 1, work->text + work->length, static_cast<int32_t>(room), false);
    work->length += std::min(static_cast<size_t>(std::max(length, 0)), room);
}

const IterRuleClassData* RuleOf(const SketchObject* object)
{
    return object->objClass == kClassIterationRule ? IterRuleData(object) : nullptr;
}

// ^0..^9: a real at a byte offset of the parameter block, with the unit word
// of an i32 at another offset (unit 1 distance, 2 angle, 3 always radians).
struct ParamValueRow {
    uint8_t offset;
    uint8_t unit;
    uint8_t unitOffset;
    uint8_t percent;
};

// Indexed by the escape's digit: ^1 reads the real at byte 8 and its unit word at byte 16, and ^8
// reads the real at byte 0 and shows it times 100.
constexpr ParamValueRow kParamValueRows[10] = {
    {12, 0, 0, 0}, {8, 1, 16, 0}, {40, 1, 48, 0}, {32, 1, 16, 0}, {16, 2, 24, 0},
    {8, 3, 0, 0},  {0, 0, 0, 0},  {8, 0, 0, 0},   {0, 0, 0, 1},   {4, 0, 0, 0},
};

void PutParamValue(Work* work, const DescContext* desc, int32_t index)
{
    const ParamValueRow& row = kParamValueRows[index];
    uint16_t words = 0;
    const auto* block = reinterpret_cast<const uint8_t*>(ListEntriesAndCount(desc->object->params, &words));
    size_t bytes = block ? size_t{words} * 4 : 0;
    bool unitWord = row.unit == 1 || row.unit == 2;
    // Both the real and its unit word must lie inside the block, or the word for an undefined
    // value is written instead. ^1 needs bytes 8 to 15 and 16 to 19, so a block of four words is
    // too short and one of five is enough.
    if (row.offset + sizeof(double) > bytes || (unitWord && row.unitOffset + sizeof(int32_t) > bytes)) {
        work->Put(ListString(kListUnitWords, kEntryUndefined));
        return;
    }
    double value = 0;
    // Copied bytewise because offsets such as 4 and 12 are not aligned for a double.
    std::memcpy(&value, block + row.offset, sizeof value);
    char text[kDescWorkSize];
    TextFormatRadians(text, sizeof text, row.percent ? value * 100 : value, desc->piSymbol != 0);
    work->Put(text, std::strlen(text));
    if (row.unit == 3)
        work->Put(ListString(kListUnitWords, kEntryAngleWords));
    if (!unitWord)
        return;
    int32_t unit = 0;
    std::memcpy(&unit, block + row.unitOffset, sizeof unit);
    // Units 0 to 2 select entries 8 to 10 for a distance and 11 to 13 for an angle. Any other unit
    // leaves the number without a word.
    if (unit >= 0 && unit <= 2)
        work->Put(ListString(kListUnitWords, static_cast<uint16_t>((row.unit == 1 ? kEntryDistanceWords
                                                                                   : kEntryAngleWords) + unit)));
}

// ^#: why the object does not exist; nothing inside a custom tool or for a
// defined object.
void PutAbsence(Work* work, const DescContext* desc)
{
    SketchObject* object = desc->object;
    if (object->defined || (gCurrentSketch && gCurrentSketch->toolObjectCount > 0))
        return;
    int32_t undefined = 0;
    SketchObject* first = nullptr;
    for (uint16_t i = 0, n = ParentCount(object); i < n; ++i) {
        // Counts the undefined parents and remembers the first of them; a null parent is not
        // counted.
        SketchObject* p = ObjParent(object, i);
        if (p && !p->defined && undefined++ == 0)
            first = p;
    }
    // When no parent is to blame, the construction's own reason is used, taken from the low 16
    // bits of its table field. One undefined parent gives entry 2, several give entry 3.
    uint32_t entry = undefined == 0   ? ConstructionRow(object->row).absenceReason & 0xFFFF
                     : undefined == 1 ? kEntryOneAbsent
                                      : kEntrySomeAbsent;
    size_t room = kDescWorkSize - work->length;
    if (entry >= gStringLists[kListAbsenceReasons].count || room == 0)
        return;
    char text[kDescWorkSize];
    GetListString256(kListAbsenceReasons, static_cast<uint16_t>(entry), text);
    // With exactly one undefined parent the clause is expanded for that parent, so its escapes
    // name the parent and not the object being described.
    DescContext about = {.object = undefined == 1 ? first : object, .piSymbol = desc->piSymbol};
    work->length += TextExpandCaret(text, sizeof text, false, room, work->text + work->length, DescExpandEscape,
                                    &about);
}

// ^Y: the common kind of the parents as their tool-given kinds.
void PutCommonKind(Work* work, const SketchObject* object)
{
    uint16_t n = ParentCount(object);
    int32_t kind = 0;
    // Kind 0 means that no parent has been seen yet, so the first one sets the kind and the later
    // ones widen it. With no parents it stays 0 and KindName gives nothing.
    for (uint16_t i = 0; i < n; ++i) {
        const SketchObject* p = ObjParent(object, i);
        if (p)
            kind = kind == 0 ? ObjGivenKind(p) : CommonKind(kind, ObjGivenKind(p));
    }
    work->Put(KindName(kind, n > 1));
}

// Names of parents start, start + step, ... (at most limit when limit is not
// 0) headed by their common kind: "Points A, B, C".
void PutNameList(Work* work, const SketchObject* object, int32_t start, int32_t step, int32_t limit)
{
    int32_t n = ParentCount(object);
    // Rounds up the number of parents reached from start: with 5 parents and step 2, start 0 gives
    // 3 names (parents 0, 2, 4) and start 1 gives 2 (parents 1, 3).
    int32_t names = n > start ? (n - start - 1) / step + 1 : 0;
    if (limit > 0)
        names = std::min(names, limit);
    if (names == 0)
        return;
    int32_t kind = 0;
    // Runs over all the names, also those past kMostNames that are not written, so the heading
    // fits the whole list.
    for (int32_t i = 0; i < names; ++i) {
        const SketchObject* p = ObjParent(object, static_cast<uint16_t>(start + i * step));
        if (p)
            kind = kind == 0 ? p->kind : CommonKind(kind, p->kind);
    }
    work->Put(KindName(kind, names > 1));
    work->Put(" ", 1);
    for (int32_t i = 0; i < std::min(names, kMostNames); ++i) {
        if (i > 0)
            work->Put(ListString(kListInterfaceWords, kEntryComma));
        SketchObject* p = ObjParent(object, static_cast<uint16_t>(start + i * step));
        if (p)
            PutLabel(work, p);
    }
    // Eight names give six labels followed by the ellipsis entry.
    if (names > kMostNames)
        work->Put(ListString(kListInterfaceWords, kEntryEllipsis));
}

void PutRuleList(Work* work, const SketchObject* object, bool images)
{
    const IterRuleClassData* rule = RuleOf(object);
    // A count of 0 must stop here, because PutNameList takes a limit of 0 to mean no limit and
    // would list all the parents.
    if (!rule || rule->preImageCount == 0)
        return;
    // The pre-images come first among the parents, after the depth parent if the row has one, and
    // the images follow. With a depth and 3 pre-images, the pre-images are parents 1 to 3 and the
    // images start at parent 4.
    int32_t start = (object->row == kRowIterationRuleWithDepth ? 1 : 0) + (images ? rule->preImageCount : 0);
    PutNameList(work, object, start, 1, rule->preImageCount);
}

void PutVariable(Work* work, const SketchObject* object)
{
    if (object->objClass != kClassCalculation)
        return;
    int32_t form = CalcData(object)->kind;
    if (form >= 0 && form <= 3)
        work->Put(ListString(kListCalculator, static_cast<uint16_t>(kEntryVariableNames + form)));
}

// The parent that a letter names, counting from B or b.
SketchObject* LetterParent(const SketchObject* object, char letter, char base)
{
    return ObjParent(object, static_cast<uint16_t>(letter - base));
}

void Expand(char code, const DescContext* desc, Work* work)
{
    SketchObject* object = desc->object;
    const IterRuleClassData* rule = RuleOf(object);
    switch (code) {
    case 'A': PutTypedName(work, object); return;
    case 'a': PutLabel(work, object); return;
    case '#': PutAbsence(work, desc); return;
    case 'X': work->PutCount(ListCountRuns(object->parents)); return;
    case 'x': work->PutCount(ParentCount(object)); return;
    case 'Y': PutCommonKind(work, object); return;
    case 'I': PutRuleList(work, object, false); return;
    case 'i': PutRuleList(work, object, true); return;
    case 'W': PutNameList(work, object, 0, 2, 0); return;
    case 'w': PutNameList(work, object, 1, 2, 0); return;
    case 'z': PutVariable(work, object); return;
    case ':':
        if (rule)
            work->PutCount(rule->mapCount);
        return;
    case ';':
        if (rule)
            work->PutCount(rule->depth);
        return;
    default: break;
    }
    if (code >= '0' && code <= '9') {
        PutParamValue(work, desc, code - '0');
    } else if (code >= 'B' && code <= 'Z') {
        if (SketchObject* p = LetterParent(object, code, 'B'))
            PutTypedName(work, p);
    } else if (code >= 'b' && code <= 'z') {
        if (SketchObject* p = LetterParent(object, code, 'b'))
            PutLabel(work, p);
    }
}

// ^Z: the definition's text, measured and copied on its own.
size_t ExpressionText(SketchObject* object, size_t n, char* output)
{
    if (object->objClass != kClassCalculation)
        return 0;
    // The first call only measures. Its answer includes the closing zero, so 1 or less means that
    // there is no text.
    const size_t total = ExprWriteText(object, 0, nullptr, false);
    if (total <= 1)
        return 0;
    const size_t length = total - 1;
    if (!output || n == 0)
        return length;
    auto* text = static_cast<char*>(MemAlloc(length + 1, kMemNoReserve));
    if (!text) {
        // The measured length has already been promised to the caller, so when memory is short the
        // place is filled with spaces and the same length is answered.
        std::memset(output, ' ', std::min(n, length));
        return length;
    }
    ExprWriteText(object, total, text, false);
    // The text goes through a block of its own because the output may hold fewer bytes than the
    // text and gets no closing zero.
    std::memcpy(output, text, std::min(n, length));
    MemFree(text);
    return length;
}

int32_t ButtonSentence(const SketchObject* object, int32_t script)
{
    int32_t type = ButtonGetType(object);
    if (script && type == 3 && ParentCount(object) > 2)
        return 82;
    // Bit 4 of the options overrides the plain sentence for types 0 and 1 only.
    if ((type == 0 || type == 1) && (kCoreHooks.buttonOptions(object) & 4))
        return 83;
    // Types 0 to 7 map to entries 74 to 81; an unknown type gives 0.
    return type >= 0 && type <= 7 ? 74 + type : 0;
}

int32_t FreeObjectSentence(const SketchObject* object)
{
    switch (object->objClass) {
    case kClassText: return 99;
    case kClassButton: {
        int32_t type = ButtonGetType(object);
        return type == 5 ? 79 : type == 6 ? 80 : 0;
    }
    case kClassCalculation: return KindIsA(object->kind, kKindFunction) ? 100 : 101;
    case kClassPicture: return 98;
    default: return 0;
    }
}

}  // namespace

size_t DescExpandEscape(char code, void* context, size_t n, char* output)
{
    auto* desc = static_cast<DescContext*>(context);
    if (!desc || !desc->object)
        return 0;
    if (code == 'Z')
        return ExpressionText(desc->object, n, output);
    char text[kDescWorkSize];
    Work work = {.text = text, .length = 0};
    Expand(code, desc, &work);
    // Writes at most n bytes but answers the full length, so a caller can measure with a null
    // output and fill in a second call.
    if (output)
        std::memcpy(output, text, std::min(n, work.length));
    return work.length;
}

int32_t DescSentenceIndex(SketchObject* object, int32_t script)
{
    // Numbers below 106 are entries of the list as they stand. 107 to 115 ask for a choice by
    // parents, class or data, and other numbers give 0.
    int32_t number = ConstructionRow(object->row).sentence;
    int32_t parents = ParentCount(object);
    switch (number) {
    case 107: return parents == 3 ? 53 : 52;
    case 108: {
        const SketchObject* first = ObjParent(object, 0);
        return parents == 4 ? 49 : parents == 3 ? 48 : first && first->objClass == kClassArc ? 92 : 94;
    }
    case 109: return parents == 4 ? 47 : parents == 3 ? 46 : 93;
    case 110: return ButtonSentence(object, script);
    case 111: return FreeObjectSentence(object);
    case 112: {
        const MeasClassData* meas = MeasData(object);
        // 113 here, like 114 in the next case, is the final entry number for the script view; it
        // is not looked up again as a case.
        return script && meas && meas->nameMode == kMeasNameAuto ? 113 : 54;
    }
    case 113: return script && LabelGetState(object) < 6 ? 114 : 69;
    case 114: {
        const IterRuleClassData* rule = RuleOf(object);
        bool depth = object->row == kRowIterationRuleWithDepth;
        if (rule && rule->mapCount > 1)
            return depth ? 17 : 16;
        return depth ? 15 : 14;
    }
    case 115: {
        if (parents == 2)
            return 84;
        uint16_t words = 0;
        const uint32_t* block = ListEntriesAndCount(object->params, &words);
        // Tests bits 4 to 7 of the first parameter word: 0x35 holds 3 there and gives entry 85. An
        // empty block gives 86.
        return block && words > 0 && (block[0] >> 4 & 0xF) == 3 ? 85 : 86;
    }
    default: return number < 106 ? number : 0;
    }
}

char* DescBuildSentence(SketchObject* object, int32_t piSymbol, uint16_t list, uint16_t entry)
{
    char text[256];
    GetListString256(list, entry, text);
    DescContext desc = {.object = object, .piSymbol = piSymbol};
    // Measures with a null output first. The block is then made 11 bytes larger, 10 of them open
    // to the second expansion and the last for the closing zero.
    size_t length = TextExpandCaret(text, 255, false, 0, nullptr, DescExpandEscape, &desc);
    auto* sentence = static_cast<char*>(MemAlloc(length + 11, kMemNoReserve));
    if (!sentence)
        return nullptr;
    // Cut inside escapes: a whole escape is otherwise written only when the
    // unexpanded rest of the text fits after it as well.
    size_t written = length ? TextExpandCaret(text, 255, true, length + 10, sentence, DescExpandEscape, &desc) : 0;
    // At most length + 10 bytes were written, so the zero fits even when the expansion filled its
    // room. A measured length of 0 leaves an empty sentence, not null.
    sentence[written] = 0;
    return sentence;
}

char* DescObjectSentence(SketchObject* object, int32_t piSymbol)
{
    return DescBuildSentence(object, piSymbol, kListDescriptions,
                             static_cast<uint16_t>(DescSentenceIndex(object, 0)));
}
