/*
 * Writes the current sketch as an HTML page whose applet parameter holds one numbered construction
 * line per exported object. HtmlExportSketch writes the head, walks the object list and writes the
 * tail; IsExportable and the applet kind table decide whether an object has a form, and the
 * matching entry's argument codes then drive PutArgument. The stamp field links objects: 0 is not
 * yet visited, 1 is left out, and n + 1 stands for line n. Parents must therefore come before
 * their dependents in the list. Output goes through one HtmlContext, whose first stream error
 * silences later writes.
 */
#include "core/files/html_export.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>

#include "core/base/list.h"
#include "core/base/memory.h"
#include "core/model/classes.h"
#include "core/geometry/axis.h"
#include "core/geometry/curves.h"
#include "core/geometry/point.h"
#include "core/model/handles.h"
#include "core/model/kinds.h"
#include "core/model/object.h"
#include "core/model/selection.h"
#include "core/model/sketch.h"
#include "core/text/labels.h"
#include "core/text/text_objects.h"
#include "core/values/expr.h"
#include "core/values/measurements.h"

namespace {

// Wildcard for the class column: HtmlFindAppletKind skips the class comparison when an entry holds
// this value.
constexpr int32_t kAnyClass = 18;
// Hidden and traced (0x01 + 0x10); points get neither a color nor a thick attribute.
constexpr uint8_t kAttrPoint = 0x11;
// Hidden, color, thick and traced: 0x01 + 0x02 + 0x08 + 0x10 = 0x1B.
constexpr uint8_t kAttrOther = 0x1B;

enum : uint8_t {
    kAttrHidden = 0x01,
    kAttrColor = 0x02,
    kAttrThick = 0x08,
    kAttrTraced = 0x10,
};

// Argument codes of the applet kind table.
enum : uint8_t {
    // Ends an argument list. Row zero-fills the array, so unused places already hold this code.
    kArgNone = 0,
    // The table below spells these codes as bare numbers, so renumbering one means changing the
    // table as well.
    kArgPosition = 1,
    kArgParents = 2,
    kArgParentsReversed = 3,
    kArgParentsSecondFirst = 4,
    kArgParentsFirstThirdSecond = 5,
    kArgNextGroup = 6,
    kArgReal = 7,
    kArgMoveSpeed = 8,
    kArgDistance = 9,
    kArgAngle = 10,
    kArgLabel = 11,
    kArgText = 12,
    kArgValue = 13,
    kArgExpression = 14,
    kArgButtonPosition = 15,
    kArgPathPosition = 16,
    kArgVector = 17,
    kArgSampleCount = 18,
    kArgAnimateTargets = 19,
};

constexpr int32_t kButtonAnimate = 2;
// Capacity of the stack arrays that receive animation targets. IsExportable and PutTargets use the
// same limit, so the targets checked are the ones written.
constexpr int32_t kMaxTargets = 64;

// Builds a table entry at compile time. Because the table is constexpr, a list with more codes
// than the arguments array holds fails to compile instead of writing past its end.
constexpr AppletKindEntry Row(int32_t index, int32_t row, std::string_view name, std::initializer_list<uint8_t> args,
                              int32_t objClass = kAnyClass, HtmlMatchRule rule = kHtmlMatchAlways, int32_t value = 0)
{
    AppletKindEntry e{.index = index, .row = row, .objClass = objClass, .rule = rule, .value = value, .name = name,
                      .arguments = {}, .attributes = kAttrOther};
    int i = 0;
    for (uint8_t a : args)
        e.arguments[i++] = a;
    return e;
}

// Point entries share row 0 with Parameter and FixedText, so the class is what tells them apart.
constexpr AppletKindEntry PointRow(int32_t index, std::string_view name, HtmlMatchRule rule)
{
    AppletKindEntry e = Row(index, 0, name, {kArgPosition}, kClassPoint, rule);
    e.attributes = kAttrPoint;
    return e;
}

}  // namespace

// Numbers in braces are argument codes: {2, 1, 12} writes the parent numbers, the position and
// then the quoted text. The search takes the first entry that fits, so a narrower entry must stand
// before a wider one with the same row and class: FixedPoint precedes Point, which has no further
// condition.
constexpr AppletKindEntry kAppletKinds[kAppletKindCount] = {
    PointRow(0, "FixedPoint", kHtmlMatchNotSelectable),
    PointRow(1, "Point", kHtmlMatchAlways),
    Row(2, 1, "Midpoint", {2}),
    Row(3, 2, "Segment", {3}),
    Row(4, 68, "Ray", {3}),
    Row(5, 67, "Line", {3}),
    Row(6, 3, "Circle", {2}),
    Row(7, 4, "Circle by radius", {2}),
    Row(8, 5, "Perpendicular", {3}),
    Row(9, 6, "Parallel", {3}),
    Row(10, 8, "Polygon", {2}),
    Row(11, 9, "Intersect", {2}),
    Row(12, 10, "Circle interior", {2}),
    Row(13, 11, "Intersect1", {2}),
    Row(14, 12, "Intersect2", {2}),
    Row(15, 13, "Intersect1", {2}),
    Row(16, 14, "Intersect2", {2}),
    Row(17, 15, "Point on object", {2, 16}),
    Row(18, 38, "Reflection", {2}),
    Row(19, 20, "VectorTranslation", {2}),
    Row(20, 33, "Rotation/MeasuredAngle", {2}),
    Row(21, 21, "Translation", {2, 9, 9}),
    Row(22, 27, "Translation/MarkedAngle/FixedDistance", {2, 9}),
    Row(23, 30, "Translation/MarkedAngle/MarkedDistance", {2}),
    Row(24, 28, "Translation/FixedAngle/MarkedDistance", {2, 10}),
    Row(25, 25, "Translation", {2, 17}),
    Row(26, 56, "UnitPoint", {2, 7}),
    Row(27, 58, "SquareUnitPoint", {2}),
    Row(28, 62, "HorizontalAxis", {2}, kAnyClass, kHtmlMatchVerticalAxis, 0),
    Row(29, 62, "VerticalAxis", {2}, kAnyClass, kHtmlMatchVerticalAxis, 1),
    Row(30, 65, "CoordSysByAxes", {2}),
    Row(31, 59, "RectangularUnitPoint", {2, 7}),
    Row(32, 73, "PlotXY", {4}),
    Row(33, 53, "Coordinates", {2, 1, 12}),
    Row(34, 31, "Rotation", {2, 10}),
    Row(35, 32, "Rotation/MarkedAngle", {2}),
    Row(36, 34, "Dilation", {2, 7}),
    Row(37, 35, "Dilation/SegmentRatio", {2}),
    Row(38, 36, "Dilation/3PtRatio", {2}),
    Row(39, 37, "Dilation/MarkedRatio", {2}),
    Row(40, 40, "Length", {2, 1, 12}),
    Row(41, 45, "Angle", {2, 1, 12}),
    Row(42, 43, "Perimeter", {2, 1, 12}),
    Row(43, 44, "Circumference", {2, 1, 12}),
    Row(44, 50, "Radius", {2, 1, 12}),
    Row(45, 46, "Area", {2, 1, 12}),
    Row(46, 49, "Slope", {2, 1, 12}),
    Row(47, 41, "Distance", {3, 1, 12}),
    Row(48, 42, "Distance", {3, 1, 12}),
    Row(49, 0, "Parameter", {13, 1, 12}, kClassCalculation, kHtmlMatchKindIsNot, 54),
    Row(50, 0, "FixedText", {1, 12}, kClassText),
    Row(51, 52, "Calculate", {1, 12, 14, 6, 2}),
    Row(52, 51, "Ratio/Segments", {2, 1, 12}, kAnyClass, kHtmlMatchParentCount, 2),
    Row(53, 51, "Ratio/Points", {2, 1, 12}, kAnyClass, kHtmlMatchParentCount, 3),
    Row(54, 66, "HideButton", {15, 11, 6, 2}, kAnyClass, kHtmlMatchButtonType, 0),
    Row(55, 66, "ShowButton", {15, 11, 6, 2}, kAnyClass, kHtmlMatchButtonType, 1),
    Row(56, 66, "MoveButton", {15, 8, 11, 6, 3}, kAnyClass, kHtmlMatchButtonType, 3),
    Row(57, 66, "AnimateButton", {15, 11, 6, 19}, kAnyClass, kHtmlMatchButtonType, 2),
    Row(58, 39, "Locus", {5, 18}),
    Row(59, 90, "PeggedText", {2}),
};

// Checks that an entry's index equals its place in the table, so inserting or moving an entry
// without renumbering stops the build.
static constexpr bool AppletKindsInOrder()
{
    for (int32_t i = 0; i < kAppletKindCount; ++i)
        if (kAppletKinds[i].index != i)
            return false;
    return true;
}
static_assert(AppletKindsInOrder());

namespace {

uint16_t ParentCount(const SketchObject* object)
{
    uint16_t count = 0;
    ListCount(object->parents, &count);
    return count;
}

// Settles what row and class leave open, such as the four buttons that share row 66 and differ
// only in their button type.
bool RuleHolds(const AppletKindEntry& e, const SketchObject* object)
{
    switch (e.rule) {
    case kHtmlMatchAlways: return true;
    case kHtmlMatchParentCount: return ParentCount(object) == e.value;
    case kHtmlMatchButtonType: return ButtonGetType(object) == e.value;
    case kHtmlMatchVerticalAxis:
        // Value 1 asks for a vertical axis (horizontal is 0) and value 0 for a horizontal one. The
        // class is tested first because AxisData is meant for axis objects.
        return object->objClass == kClassAxis && (AxisData(object)->horizontal == 0) == (e.value == 1);
    case kHtmlMatchKindIs: return KindIsA(object->kind, e.value);
    case kHtmlMatchKindIsNot: return !KindIsA(object->kind, e.value);
    case kHtmlMatchNotSelectable: return object->selectable == 0;
    }
    // Reached only by a rule value outside the cases above; such an entry matches nothing.
    return false;
}

}  // namespace

// Cuts the name off a measurement's text: "AB = 3.5" gives "3.5", and for coordinates "A: (1, 2)"
// gives "(1, 2)". The last mark counts, so an equals sign inside the name does no harm. Text
// objects and texts without a mark come back whole. The result is a view into the caller's text
// and must not outlive it.
std::string_view HtmlValueText(std::string_view text, int32_t objClass, int32_t row)
{
    if (objClass == kClassText)
        return text;
    const size_t mark = text.find_last_of(row == kRowCoordinates ? ':' : '=');
    if (mark == std::string_view::npos)
        return text;
    text.remove_prefix(mark + 1);
    // Takes off one space at most; further spaces stay in the value.
    if (!text.empty() && text.front() == ' ')
        text.remove_prefix(1);
    return text;
}

// Returns the first entry whose row, class and rule all fit, or null when the object has no applet
// form. The pointer refers to the static table and is not to be freed.
const AppletKindEntry* HtmlFindAppletKind(const SketchObject* object)
{
    for (const AppletKindEntry& e : kAppletKinds)
        if (e.row == object->row && (e.objClass == kAnyClass || e.objClass == object->objClass) &&
            RuleHolds(e, object))
            return &e;
    return nullptr;
}

namespace {

constexpr size_t kHtmlBufferSize = 4096;

// Output is gathered in the buffer and written in large pieces; a stream
// failure shows when the buffer is flushed and ends the export.
struct HtmlContext {
    StreamHandle stream;
    StatusCode status;
    SketchObject* object;
    const AppletKindEntry* entry;
    // Arguments written so far in the current parenthesis group; decides whether a comma is
    // needed.
    int32_t argumentCount;
    uint16_t paramWord;  // read position in the parameter block
    // Number of the last completed construction line, 0 before the first.
    int32_t lines;
    size_t used;
    char buffer[kHtmlBufferSize];
};

void Flush(HtmlContext* c)
{
    if (!c->status && c->used)
        c->status = StreamWrite(c->stream, c->buffer, c->used);
    // Emptied even after a failure, so later calls to Put still find room; the status keeps the
    // error.
    c->used = 0;
}

// Appends text, flushing first when it would not fit. Once the status is set, text is dropped, so
// callers may go on writing and check the status at the end.
void Put(HtmlContext* c, std::string_view text)
{
    if (c->used + text.size() > kHtmlBufferSize)
        Flush(c);
    if (c->status)
        return;
    // Text of 4096 bytes or more bypasses the buffer. Order is kept because the buffer is empty
    // here: anything already in it would have made the sum exceed the size and caused the flush
    // above.
    if (text.size() >= kHtmlBufferSize) {
        c->status = StreamWrite(c->stream, text.data(), text.size());
        return;
    }
    std::memcpy(c->buffer + c->used, text.data(), text.size());
    c->used += text.size();
}

void PutInt(HtmlContext* c, int64_t value)
{
    char buffer[24];
    // to_chars ignores the locale and adds no terminator, so the length comes from the end
    // pointer. 24 characters hold any 64-bit integer with its sign.
    const auto end = std::to_chars(buffer, buffer + sizeof buffer, value).ptr;
    Put(c, std::string_view(buffer, static_cast<size_t>(end - buffer)));
}

// "%g": six significant digits, trailing zeros dropped, exponent from 1e-5 and 1e6.
void PutReal(HtmlContext* c, double value)
{
    char buffer[32];
    const auto end = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::general, 6).ptr;
    Put(c, std::string_view(buffer, static_cast<size_t>(end - buffer)));
}

// Starts an argument: a comma before all but the first of a group.
void NextArgument(HtmlContext* c)
{
    if (c->argumentCount++ > 0)
        Put(c, ",");
}

// Apostrophes doubled, a double quote as two doubled apostrophes.
void PutQuoted(HtmlContext* c, std::string_view text)
{
    Put(c, "'");
    size_t start = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\'' && text[i] != '"')
            continue;
        // Writes the run before the quote in one piece; start then moves past the quote, which is
        // replaced.
        Put(c, text.substr(start, i - start));
        Put(c, text[i] == '\'' ? "''" : "''''");
        start = i + 1;
    }
    Put(c, text.substr(start));
    Put(c, "'");
}

int32_t ObjectNumber(const SketchObject* object)
{
    return object ? static_cast<int32_t>(object->stamp) - 1 : 0;
}

// Reads a double stored as two 32-bit words of the parameter block. A missing block or a position
// too near its end gives 0.
double ParamReal(const SketchObject* object, uint16_t word)
{
    uint16_t count = 0;
    const uint32_t* words = ListEntriesAndCount(object->params, &count);
    double value = 0;
    // The words need only 4-byte alignment, so the double is copied out rather than read through a
    // cast pointer.
    if (words && word + 2 <= count)
        std::memcpy(&value, words + word, sizeof value);
    return value;
}

// Reads at the current position and then moves on by the given number of words, which may exceed
// the two of the double to skip fields the applet does not need. Argument codes must therefore run
// in the order of the parameter block.
double NextReal(HtmlContext* c, uint16_t words)
{
    const double value = ParamReal(c->object, c->paramWord);
    c->paramWord = static_cast<uint16_t>(c->paramWord + words);
    return value;
}

void PutParents(HtmlContext* c, uint8_t code)
{
    const uint16_t n = ParentCount(c->object);
    for (uint16_t i = 0; i < n; ++i) {
        uint16_t at = i;
        if (code == kArgParentsReversed)
            at = static_cast<uint16_t>(n - 1 - i);
        else if (code == kArgParentsSecondFirst)
            at = static_cast<uint16_t>((i + 1) % n);
        else if (code == kArgParentsFirstThirdSecond && n == 3 && i > 0)
            at = static_cast<uint16_t>(3 - i);
        NextArgument(c);
        PutInt(c, ObjectNumber(ObjParent(c->object, at)));
    }
}

// Writes x and y relative to the sketch window: a left edge of 130 in a window starting at 100
// gives 30. Points use their exact position, other objects the top left corner of their bounds.
void PutPosition(HtmlContext* c)
{
    const SketchObject* o = c->object;
    const IntRect& window = gCurrentSketch->window;
    double x = o->bounds.left;
    double y = o->bounds.top;
    if (o->objClass == kClassPoint) {
        const RealPoint p = PointPosition(o);
        x = p.x, y = p.y;
    }
    // Text is placed by its baseline rather than its top edge, so the ascent is added;
    // measurements and calculations also add their margins.
    if (o->objClass == kClassText || o->objClass == kClassMeasurement || o->objClass == kClassCalculation)
        y += TextObjectAscent(o);
    if (o->objClass == kClassMeasurement || o->objClass == kClassCalculation) {
        const IntPoint inset = TextObjectMargins(o);
        x += inset.x;
        y += inset.y;
    }
    NextArgument(c);
    PutReal(c, x - window.left);
    NextArgument(c);
    PutReal(c, y - window.top);
}

StatusCode PutText(HtmlContext* c)
{
    const SketchObject* o = c->object;
    // The first call has no buffer and returns the length; the second fills a buffer with one more
    // byte for the terminator.
    const int32_t length = LayObjectTemplate(o, nullptr, 0);
    char* text = static_cast<char*>(MemAlloc(static_cast<size_t>(length) + 1, 0));
    if (!text)
        return kStatusNoMemory;
    LayObjectTemplate(o, text, length + 1);
    NextArgument(c);
    PutQuoted(c, HtmlValueText(std::string_view(text, static_cast<size_t>(length)), o->objClass, o->row));
    MemFree(text);
    return 0;
}

// Translates the compiled tokens in their stored order into a quoted string. The top four bits of
// a token's low 16 choose the kind and the low 12 are an index: 0x1002 gives "*", 0x2007 gives
// "@sqrt" and 0x6001 gives "B". Tokens of other kinds or with an index out of range are skipped,
// and a missing expression gives an empty string.
void PutExpression(HtmlContext* c)
{
    static constexpr std::string_view kOperators[] = {"+", "-", "*", "/", "^", "%"};
    // Names are padded to five characters, and their order must follow the function index in the
    // token.
    static constexpr std::string_view kFunctions[] = {"@sin_", "@cos_", "@tan_", "@asin", "@acos", "@atan", "@abs_",
                                                      "@sqrt", "@ln__", "@log_", "@sgn_", "@rond", "@trnc"};
    NextArgument(c);
    Put(c, "'");
    const CompiledExpr* e = CalcGetExpression(c->object);
    for (uint32_t i = 0; e && i < e->tokenCount; ++i) {
        const ExprToken t = e->tokens[i];
        const uint32_t low = t & 0xFFFu;
        switch (t & 0xF000) {
        case 0x1000:
            if (low < std::size(kOperators))
                Put(c, kOperators[low]);
            break;
        case 0x2000:
            if (low < std::size(kFunctions))
                Put(c, kFunctions[low]);
            break;
        case 0x3000:
        case 0x4000:
        case 0x5000:
            if (low < e->constantCount) {
                PutReal(c, e->constants[low]);
                // The space separates neighbouring constants: 2 and 3 would otherwise read as 23.
                Put(c, " ");
            }
            break;
        case 0x6000: {
            const char letter = static_cast<char>('A' + low);
            if (low < 26)
                Put(c, std::string_view(&letter, 1));
            break;
        }
        default: break;
        }
    }
    Put(c, "'");
}

// Writes point and path pairs, then three further groups with one entry per target. Two targets
// give p1,q1,p2,q2)(s1,s2)(f1,f2)(g1,g2; HtmlWriteObjectLine adds the last parenthesis.
// IsExportable has already ruled out null points.
void PutTargets(HtmlContext* c)
{
    ButtonTarget targets[kMaxTargets];
    const int32_t n = ButtonAnimateTargets(c->object, targets, kMaxTargets);
    for (int32_t i = 0; i < n; ++i) {
        NextArgument(c);
        PutInt(c, ObjectNumber(targets[i].point));
        NextArgument(c);
        PutInt(c, ObjectNumber(ObjParent(targets[i].point, 0)));
    }
    for (int32_t group = 0; group < 3; ++group) {
        Put(c, ")(");
        c->argumentCount = 0;
        for (int32_t i = 0; i < n; ++i) {
            NextArgument(c);
            const SketchObject* path = ObjParent(targets[i].point, 0);
            const bool straight = path && path->objClass == kClassStraight && targets[i].mode != 2;
            const bool circle = path && path->objClass == kClassCircle && targets[i].mode == 0;
            if (group == 0)
                PutReal(c, std::max(targets[i].speed, 1.0));
            else if (group == 1)
                PutInt(c, targets[i].forward != 0);
            else
                PutInt(c, straight || circle);
        }
    }
}

// Writes what one code of the entry asks for. Only the text argument returns an error itself;
// stream failures stay in the context's status.
StatusCode PutArgument(HtmlContext* c, uint8_t code)
{
    SketchObject* o = c->object;
    switch (code) {
    case kArgPosition:
    case kArgButtonPosition: PutPosition(c); break;
    case kArgParents:
    case kArgParentsReversed:
    case kArgParentsSecondFirst:
    case kArgParentsFirstThirdSecond: PutParents(c, code); break;
    case kArgNextGroup:
        // Closes the group and opens the next; the count restarts so that the new group does not
        // begin with a comma.
        Put(c, ")(");
        c->argumentCount = 0;
        break;
    case kArgReal:
        NextArgument(c);
        PutReal(c, NextReal(c, 2));
        break;
    case kArgMoveSpeed: {
        static constexpr int32_t kSpeeds[] = {1, 3, 5};
        const int32_t speed = ButtonMoveSpeed(o);
        NextArgument(c);
        // Speed choices 0, 1 and 2 become 1, 3 and 5; anything else is written as 0.
        PutInt(c, speed >= 0 && speed < 3 ? kSpeeds[speed] : 0);
        break;
    }
    case kArgDistance:
        NextArgument(c);
        // Takes the first real and skips six words in all, so the second distance of a
        // two-distance translation is read from word 6.
        PutReal(c, NextReal(c, 6));
        break;
    case kArgAngle: {
        const double sine = ParamReal(o, c->paramWord);
        const double cosine = ParamReal(o, static_cast<uint16_t>(c->paramWord + 2));
        // An angle takes up eight words, of which the sine and cosine in the first four are used.
        c->paramWord = static_cast<uint16_t>(c->paramWord + 8);
        NextArgument(c);
        // The sign is turned: sine 1 and cosine 0 give -1.5708.
        PutReal(c, -std::atan2(sine, cosine));
        break;
    }
    case kArgLabel: {
        int32_t length = 0;
        const char* label = GetObjectLabel(o, 0, &length);
        NextArgument(c);
        PutQuoted(c, label ? std::string_view(label, static_cast<size_t>(std::max(length, 0))) : "");
        break;
    }
    case kArgText: return PutText(c);
    case kArgValue: {
        double value = 0;
        MeasGetValue(o, &value);
        NextArgument(c);
        PutReal(c, value);
        break;
    }
    case kArgExpression: PutExpression(c); break;
    case kArgPathPosition: {
        const SketchObject* path = ObjParent(o, 0);
        NextArgument(c);
        if (path && path->objClass == kClassCircle) {
            // The first real needs its own statement: C++ leaves the order of evaluating arguments
            // open, and two NextReal calls inside atan2 could swap the values.
            const double first = NextReal(c, 2);
            PutReal(c, -std::atan2(first, NextReal(c, 2)));
        } else {
            PutReal(c, NextReal(c, 2));
        }
        break;
    }
    case kArgVector: {
        // Reads fixed words and leaves the read position alone. With 0.6 at word 0, 0.8 at word 2
        // and 10 at word 8, the vector is 8, -6.
        const double r = ParamReal(o, 8);
        NextArgument(c);
        PutReal(c, r * ParamReal(o, 2));
        NextArgument(c);
        PutReal(c, -(r * ParamReal(o, 0)));
        break;
    }
    case kArgSampleCount:
        NextArgument(c);
        PutInt(c, CurveSampleCount(o));
        break;
    case kArgAnimateTargets: PutTargets(c); break;
    default: break;
    }
    return 0;
}

void PutAttributes(HtmlContext* c)
{
    const SketchObject* o = c->object;
    const uint8_t flags = c->entry->attributes;
    int32_t count = 0;
    // Opens the bracket at the first attribute and writes a comma before later ones, so an object
    // without attributes gets no empty brackets.
    const auto open = [&] { Put(c, count++ ? "," : "["); };
    if (o->objClass == kClassPoint && LabelIsShown(o)) {
        int32_t length = 0;
        const char* label = GetObjectLabel(const_cast<SketchObject*>(o), 0, &length);
        open();
        Put(c, "label(");
        PutQuoted(c, label ? std::string_view(label, static_cast<size_t>(std::max(length, 0))) : "");
        Put(c, ")");
    }
    if (flags & kAttrColor) {
        open();
        Put(c, "color(");
        // The lowest byte goes out first: 0x0000FF becomes color(255,0,0).
        PutInt(c, o->color & 0xFF);
        Put(c, ",");
        PutInt(c, o->color >> 8 & 0xFF);
        Put(c, ",");
        PutInt(c, o->color >> 16 & 0xFF);
        Put(c, ")");
    }
    if ((flags & kAttrHidden) && o->visibility != kVisShown) {
        open();
        Put(c, "hidden");
    }
    if ((flags & kAttrTraced) && o->traced) {
        open();
        Put(c, "traced");
    }
    if ((flags & kAttrThick) && ClassRow(o->objClass).hasLineStyle && o->lineStyle == 2) {
        open();
        Put(c, "thick");
    }
    if (count)
        Put(c, "]");
}

// The class tests a row alone cannot make.
bool IsExportable(const SketchObject* o)
{
    const uint16_t n = ParentCount(o);
    for (uint16_t i = 0; i < n; ++i) {
        const SketchObject* parent = ObjParent(o, i);
        // A parent that was left out has no line to refer to, so its dependents are left out too,
        // and theirs in turn as the walk goes on.
        if (!parent || parent->stamp == 1)
            return false;
    }
    double value = 0;
    const bool valueClass = o->objClass == kClassMeasurement || o->objClass == kClassCalculation;
    // Row 0 objects of these classes are written with their plain value, so one must exist.
    if (valueClass && o->row == 0 && (!o->defined || !MeasGetValue(o, &value)))
        return false;
    if (o->row == kRowLocus) {
        const SketchObject* first = ObjParent(o, 0);
        const SketchObject* second = ObjParent(o, 1);
        const SketchObject* third = ObjParent(o, 2);
        if (!first || !second || !third)
            return false;
        if (first->objClass != kClassPoint && first->objClass != kClassStraight)
            return false;
        const bool pathClass = (second->objClass >= kClassStraight && second->objClass <= kClassCircleInterior) ||
                               second->objClass == kClassAxis;
        if (third->objClass != kClassPoint || !pathClass)
            return false;
    }
    if (o->row == kRowButton && ButtonGetType(o) == kButtonAnimate) {
        ButtonTarget targets[kMaxTargets];
        const int32_t count = ButtonAnimateTargets(o, targets, kMaxTargets);
        // PutTargets writes the first parent of a target as its path, so a target must be a point
        // on a path.
        for (int32_t i = 0; i < count; ++i)
            if (!targets[i].point || targets[i].point->row != kRowPointOnPath)
                return false;
    }
    return true;
}

// 14 when the object has no applet form.
StatusCode HtmlWriteObjectLine(HtmlContext* c, SketchObject* object)
{
    const AppletKindEntry* entry = IsExportable(object) ? HtmlFindAppletKind(object) : nullptr;
    if (!entry) {
        // Marks the object as left out. Nothing has been written for it, so the numbering has no
        // gap.
        object->stamp = 1;
        return kStatusHtmlPartial;
    }
    c->object = object;
    c->entry = entry;
    c->argumentCount = 0;
    c->paramWord = 0;
    const int32_t n = c->lines + 1;
    Put(c, "{");
    PutInt(c, n);
    Put(c, "} ");
    Put(c, entry->name);
    Put(c, "(");
    for (uint8_t code : entry->arguments) {
        if (code == kArgNone)
            break;
        const StatusCode status = PutArgument(c, code);
        if (status)
            return status;
    }
    Put(c, ")");
    PutAttributes(c);
    Put(c, ";\r\n");
    c->lines = n;
    // One more than the line number, because 0 and 1 already mean not visited and left out. It is
    // set last, after the whole line went through without an error.
    object->stamp = static_cast<uint32_t>(n + 1);
    return 0;
}

// The sketch's name, or the file's name without its folder and extension, or
// "Java Sketch"; without the characters that would break the markup.
void PutTitle(HtmlContext* c, const char* fileName)
{
    std::string_view title = gCurrentSketch->name ? std::string_view(gCurrentSketch->name) : "";
    if (title.empty() && fileName) {
        title = fileName;
        // Without a slash, find_last_of returns npos and adding 1 wraps to 0, so nothing is
        // removed. Likewise a name without a dot is kept whole.
        title.remove_prefix(title.find_last_of('/') + 1);
        title = title.substr(0, title.find_last_of('.'));
    }
    if (title.empty())
        title = "Java Sketch";
    size_t start = 0;
    // Runs one step past the end so that the last run is written by the same code: "A<B" goes out
    // as "A" and "B".
    for (size_t i = 0; i <= title.size(); ++i) {
        if (i < title.size() && std::string_view("\"&<>").find(title[i]) == std::string_view::npos)
            continue;
        Put(c, title.substr(start, i - start));
        start = i + 1;
    }
}

// Ends inside the open quote of the Construction parameter. The object lines come next, and
// HtmlWritePageTail must follow to close the quote and the applet element.
void HtmlWritePageHead(HtmlContext* c, const char* fileName)
{
    Put(c, "<!-- Made with Planimond 4.01 -->\r\n");
    Put(c, "<HTML>\r\n<TITLE>");
    PutTitle(c, fileName);
    Put(c, "</TITLE></HEAD><BODY>\r\n");
    Put(c, "<P><HR SIZE=4>This page holds a sketch made with "
           "<A HREF=\"http://www.brennowick.com/planimond/\">Planimond</A> and shown by the "
           "<A HREF=\"http://www.brennowick.com/corvanet/\">Corvanet</A> applet.<HR SIZE=4></P>\r\n");
    const Sketch* sketch = gCurrentSketch;
    Put(c, "<H4 ALIGN=CENTER><APPLET CODE=\"VRK.class\"  ARCHIVE=\"cvn4.jar\" CODEBASE=\"cvn\" WIDTH=");
    PutInt(c, sketch->window.right - sketch->window.left);
    Put(c, " HEIGHT=");
    PutInt(c, sketch->window.bottom - sketch->window.top);
    Put(c, " ALIGN=CENTER>");
    if (sketch->prefs.angleUnit == 1)
        Put(c, "<PARAM NAME=MeasureInDegrees VALUE=1><PARAM NAME=DirectedAngles VALUE=0>\r\n");
    else if (sketch->prefs.angleUnit == 2)
        Put(c, "<PARAM NAME=MeasureInDegrees VALUE=1>\r\n");
    static constexpr std::string_view kBack[] = {"<PARAM NAME=BackRed VALUE=", "<PARAM NAME=BackGreen VALUE=",
                                                 "<PARAM NAME=BackBlue VALUE="};
    const int32_t background = sketch->prefs.colors[7];
    for (int i = 0; i < 3; ++i) {
        Put(c, kBack[i]);
        // Shifting by 0, 8 and 16 bits takes red, green and blue in turn; the shift binds tighter
        // than the mask.
        PutInt(c, background >> (8 * i) & 0xFF);
        Put(c, ">\r\n");
    }
    Put(c, "<PARAM NAME=Construction VALUE=\"\r\n");
}

void HtmlWritePageTail(HtmlContext* c, const char* fileName)
{
    Put(c, "\">\r\n");
    Put(c, "Sorry, this page requires a Java-compatible web browser.</APPLET>\r\n");
    Put(c, "<P ALIGN=CENTER>");
    PutTitle(c, fileName);
    Put(c, "</P></H4>\r\n</BODY>\r\n</HTML>\r\n");
}

// Leaves the buffer itself unset, since nothing beyond the used count is read.
void HtmlContextInit(HtmlContext* c, StreamHandle stream)
{
    c->stream = stream;
    c->status = 0;
    c->object = nullptr;
    c->entry = nullptr;
    c->argumentCount = 0;
    c->paramWord = 0;
    c->lines = 0;
    c->used = 0;
}

}  // namespace

StatusCode HtmlWriteQuoted(StreamHandle stream, std::string_view text)
{
    HtmlContext c;
    HtmlContextInit(&c, stream);
    PutQuoted(&c, text);
    Flush(&c);
    return c.status;
}

// Works on the current sketch and ignores the second argument. Returns a stream or memory error,
// or else whether the page is complete or partial; after a partial export the selection holds the
// objects left out.
StatusCode HtmlExportSketch(StreamHandle stream, int32_t, const char* fileName)
{
    Sketch* sketch = gCurrentSketch;
    uint32_t count = 0;
    // Clears marks left by earlier walks, which would otherwise be taken for line numbers or
    // omissions.
    for (SketchObject* o = sketch->firstObject; o; o = o->next, ++count)
        o->stamp = 0;
    // Stamps written here reach count + 1 at most, so the counter is never left below one of them.
    sketch->visitCounter = std::max(sketch->visitCounter, count + 1);

    HtmlContext c;
    HtmlContextInit(&c, stream);
    HtmlWritePageHead(&c, fileName);
    StatusCode result = kStatusHtmlComplete;
    // Ends early on a stream error, as further lines would be dropped anyway.
    for (SketchObject* o = sketch->firstObject; o && !c.status; o = o->next) {
        if (o->stamp != 0)
            continue;
        const StatusCode status = HtmlWriteObjectLine(&c, o);
        if (status == kStatusHtmlPartial)
            result = kStatusHtmlPartial;
        else if (status)
            return status;
    }
    HtmlWritePageTail(&c, fileName);
    // The last piece is still in the buffer, so the status is final only after this flush.
    Flush(&c);
    if (c.status)
        return c.status;
    if (result == kStatusHtmlPartial) {
        // The old selection is replaced only once the page has been written without an error.
        SelClear();
        for (SketchObject* o = sketch->firstObject; o; o = o->next)
            if (o->stamp == 1)
                SelAdd(o);
    }
    return result;
}
