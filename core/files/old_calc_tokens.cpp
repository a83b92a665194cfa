// Old calculation tokens into the calculator's keys. The keys are what a user
// would have typed: numbers digit by digit, constants as their printed digits
// with their unit key, references to parents as value keys. Coordinate tokens
// become hidden coordinate objects appended to the parents; the parent list
// is then cleaned of repeats and the value keys follow.
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <iterator>

#include "core/base/chunk_array.h"
#include "core/base/memory.h"
#include "core/base/units.h"
#include "core/model/constructions.h"
#include "core/files/old_document_read.h"
#include "core/model/handles.h"
#include "core/model/object_list.h"

// Reads a list of 16-bit token words one at a time and appends the matching keys to a growing
// array. PushToken chooses a handler by the token's value; a handler that needs operands takes
// them from the same stream, so the main loop resumes behind them. KeyStream carries the shared
// position, key array and parent list. Coordinates lengthen the parent list while keys are being
// pushed, so repeats are removed after the last token, when the keys lie in one flat array. The
// first status other than kStatusOk ends the conversion and leaves the key record empty.
struct TokenKey {
    uint16_t token;
    uint16_t key;
};

// Operators, brackets, the constants pi and e, and the functions.
static constexpr TokenKey kTokenKeys[] = {
    {0xFFFF, kExprPlus}, {0xFFFE, kExprMinus}, {0xFFFD, kExprTimes}, {0xFFFC, kExprDivide},
    {0xFFFB, kExprNegate}, {0xFFFA, kExprPower},
    {0xFFF9, kExprClose}, {0xFFF8, kExprPi}, {0xFFF7, kExprOpen}, {0xFFF6, kExprClose}, {0xFFE5, kExprE},
    {0xFF38, kExprFunction + kExprSin}, {0xFF37, kExprFunction + kExprCos}, {0xFF36, kExprFunction + kExprAbs},
    {0xFF35, kExprFunction + kExprSqrt}, {0xFF34, kExprFunction + kExprLn}, {0xFF33, kExprFunction + kExprRound},
    {0xFF32, kExprFunction + kExprTrunc}, {0xFF31, kExprFunction + kExprTan},
    {0xFF30, kExprFunction + kExprArcsin}, {0xFF2F, kExprFunction + kExprArccos},
    {0xFF2E, kExprFunction + kExprArctan}, {0xFF2D, kExprFunction + kExprLog},
    {0xFF2C, kExprFunction + kExprSgn},
};

static constexpr uint16_t kTokenNumberMax = 32767;
static constexpr uint16_t kTokenReferenceFirst = 0xFF39;
// References count down from here: 0xFF9C is parent 0, 0xFF9B is parent 1 and 0xFF39 is parent 99.
static constexpr uint16_t kTokenReferenceLast = 0xFF9C;
// This token and the next two are each followed by two words that hold the bits of a 32-bit float.
static constexpr uint16_t kTokenDistance = 0xFFE6;
static constexpr uint16_t kTokenAngle = 0xFFE7;
static constexpr uint16_t kTokenPlain = 0xFFE8;
static constexpr uint16_t kTokenUnitConstant = 0xFFE4;
static constexpr uint16_t kTokenXCoordinate = 0xFED2;
static constexpr uint16_t kTokenYCoordinate = 0xFED3;
static constexpr int32_t kSameParentsInOrder = 1;  // duplicate rule
static constexpr size_t kConstantCharsMax = 20;
// Agrees with 180 / pi to twelve decimals and differs beyond them, so a computed factor would not
// give the same bits.
static constexpr double kOldDegreesPerRadian = 57.295779513082195;

struct KeyStream {
    OldDocReader* reader;
    std::span<const uint16_t> tokens;
    size_t next;
    ListHandle* parents;
    uint16_t storedParents;  // parents the record names; references count in them
    // Set once a coordinate has joined the parents; without it the stored parent list is left as
    // it is.
    bool appended;
    ChunkArray* keys;
};

// Appends one key by asking for the element behind the last one, which makes the array grow; a
// null slot is reported as lack of memory.
static StatusCode Push(KeyStream* s, uint16_t key)
{
    auto* slot = static_cast<uint16_t*>(ChunkArrayAt(s->keys, ChunkArrayLastIndex(s->keys) + 1));
    if (!slot)
        return kStatusNoMemory;
    *slot = key;
    return kStatusOk;
}

// A digit's key is the digit itself, so '7' becomes key 7. The text must hold nothing but '0' to
// '9', as no other character is caught here.
static StatusCode PushDigits(KeyStream* s, const char* digits, size_t length)
{
    for (size_t i = 0; i < length; ++i)
        if (StatusCode status = Push(s, static_cast<uint16_t>(digits[i] - '0')))
            return status;
    return kStatusOk;
}

// The next token word, or 35 when the stream has ended.
static StatusCode TakeWord(KeyStream* s, uint16_t* word)
{
    if (s->next >= s->tokens.size())
        return kStatusMalformed;
    *word = s->tokens[s->next++];
    return kStatusOk;
}

// 1250 becomes the keys 1, 2, 5, 0. The largest uint16_t has five digits, so the buffer of eight
// cannot be too small.
static StatusCode PushNumber(KeyStream* s, uint16_t number)
{
    char digits[8];
    const auto end = std::to_chars(digits, digits + sizeof digits, number).ptr;
    return PushDigits(s, digits, static_cast<size_t>(end - digits));
}

// ---- Constants

struct Constant {
    double value;
    uint16_t unitKey;  // 0: none
};

static StatusCode ReadConstant(KeyStream* s, uint16_t kind, Constant* constant)
{
    uint16_t words[2] = {};
    if (StatusCode status = TakeWord(s, &words[0]); status || (status = TakeWord(s, &words[1])))
        return status;
    // The Mac form stores the high word first, the PC form the low word: 1.5 is 0x3FC0, 0x0000 on
    // the Mac and 0x0000, 0x3FC0 on the PC.
    const uint32_t bits = s->reader->macForm ? uint32_t{words[0]} << 16 | words[1] : uint32_t{words[1]} << 16 | words[0];
    float stored = 0;
    std::memcpy(&stored, &bits, sizeof stored);
    double value = stored;
    // Infinity and NaN would print as letters, which PushConstant would turn into meaningless
    // digit keys.
    if (!std::isfinite(value))
        return kStatusMalformed;
    const OldDocReader& reader = *s->reader;
    *constant = {.value = value, .unitKey = 0};
    if (kind == kTokenDistance) {
        // Distances are stored in pixels, 72 to the inch in the Mac form and 96 in the PC form. A
        // Mac 144 becomes 2 inches, a PC 96 becomes 2.54 centimetres, and with pixels as the unit
        // the value stays.
        const double dpi = reader.macForm ? 72 : 96;
        if (reader.distanceUnit == kUnitInches)
            constant->value = value / dpi;
        else if (reader.distanceUnit == kUnitCentimetres)
            constant->value = value * 2.54 / dpi;
        constant->unitKey = static_cast<uint16_t>(kExprDistanceUnit + reader.distanceUnit);
    } else if (kind == kTokenAngle) {
        // Angles are stored in radians; both degree units use the same factor and differ just in
        // the unit key.
        if (reader.angleUnit != kUnitRadians)
            constant->value = value * kOldDegreesPerRadian;
        constant->unitKey = static_cast<uint16_t>(kExprAngleUnit + reader.angleUnit);
    }
    return kStatusOk;
}

// "e+07" as keys: the unit, times ten to the power, the exponent's digits.
static StatusCode PushExponent(KeyStream* s, const char* text, size_t length, uint16_t* unitKey)
{
    // The unit has to follow the mantissa, before the power of ten. Clearing it keeps PushConstant
    // from adding it again after the closing bracket.
    if (*unitKey) {
        if (StatusCode status = Push(s, *unitKey))
            return status;
        *unitKey = 0;
    }
    static constexpr uint16_t kTimesTen[] = {kExprTimes, 1, 0, kExprPower};
    for (uint16_t key : kTimesTen)
        if (StatusCode status = Push(s, key))
            return status;
    // Starts behind the 'e'.
    size_t i = 1;
    if (i < length && (text[i] == '+' || text[i] == '-')) {
        if (text[i] == '-')
            if (StatusCode status = Push(s, kExprNegate))
                return status;
        ++i;
    }
    // Drops leading zeros but keeps the last digit, so "07" gives 7 and "00" would still give 0.
    while (i + 1 < length && text[i] == '0')
        ++i;
    return PushDigits(s, text + i, length - i);
}

static StatusCode PushConstant(KeyStream* s, uint16_t kind)
{
    Constant constant{};
    if (StatusCode status = ReadConstant(s, kind, &constant))
        return status;
    char text[32];
    // Seven significant digits, with an exponent for large and very small values: 12345678 prints
    // as 1.234568e+07 and becomes ( 1 . 2 3 4 5 6 8 * 1 0 ^ 7 ). The brackets make the product act
    // as one number among the keys around it.
    const auto result = std::to_chars(text, text + sizeof text, constant.value, std::chars_format::general, 7);
    // At seven digits the text has at most 13 characters, sign and exponent included, so this
    // limit cuts nothing off.
    const size_t length = std::min(static_cast<size_t>(result.ptr - text), kConstantCharsMax);
    const char* exponent = static_cast<const char*>(std::memchr(text, 'e', length));
    StatusCode status = exponent ? Push(s, kExprOpen) : kStatusOk;
    for (size_t i = 0; !status && i < length; ++i) {
        const char c = text[i];
        // PushExponent consumes the rest of the text, so the loop must stop here.
        if (&text[i] == exponent) {
            status = PushExponent(s, exponent, length - i, &constant.unitKey);
            break;
        }
        const uint16_t key = c == '-' ? uint16_t{kExprNegate} : c == '.' ? uint16_t{kExprPoint} : static_cast<uint16_t>(c - '0');
        status = Push(s, key);
    }
    if (!status && exponent)
        status = Push(s, kExprClose);
    if (!status && constant.unitKey)
        status = Push(s, constant.unitKey);
    return status;
}

// 0xFFE4, a constant word, a unit word.
static StatusCode PushUnitConstant(KeyStream* s)
{
    uint16_t function = 0;
    uint16_t unit = 0;
    if (StatusCode status = TakeWord(s, &function); status || (status = TakeWord(s, &unit)))
        return status;
    uint16_t unitKey = 0;
    // The unit word holds an old unit code. Distance codes 0, 1, 2 become our units 2, 1, 0; angle
    // codes carry 128 on top, so 128, 129, 130 become 1, 2, 0.
    if (unit <= 2)
        unitKey = static_cast<uint16_t>(kExprDistanceUnit + 2 - unit);
    else if (unit >= 128 && unit <= 130)
        unitKey = static_cast<uint16_t>(kExprAngleUnit + (unit - 127) % 3);
    const uint16_t constantKey = function == 0xFFF8 ? kExprPi : function == 0xFFF5 ? kExprE : 0;
    // Zero marks a word that matched nothing, for the constant as well as for the unit.
    if (!constantKey || !unitKey)
        return kStatusNotRecognised;
    StatusCode status = Push(s, constantKey);
    return status ? status : Push(s, unitKey);
}

// ---- References and coordinates

static bool ReferenceIndex(const KeyStream* s, uint16_t token, uint16_t* index)
{
    if (token < kTokenReferenceFirst || token > kTokenReferenceLast)
        return false;
    *index = static_cast<uint16_t>(kTokenReferenceLast - token);
    // storedParents was counted before the first token, so a coordinate appended on the way cannot
    // be named by a reference.
    return *index < s->storedParents;
}

// The word after the token must refer to a parent that itself has two parents. The first of these
// and the page's coordinate system become the parents of the coordinate object.
static StatusCode PushCoordinate(KeyStream* s, uint16_t which)
{
    uint16_t reference = 0;
    uint16_t index = 0;
    if (StatusCode status = TakeWord(s, &reference))
        return status;
    if (!ReferenceIndex(s, reference, &index))
        return kStatusNotRecognised;
    SketchObject* point = ObjFromHandle(ListGet(*s->parents, index));
    uint16_t count = 0;
    ListCount(point ? point->parents : 0, &count);
    SketchObject* system = s->reader->coordSystem;
    // The coordinate system must have been read before the calculation, since the new object
    // depends on it.
    if (!point || count != 2 || !system)
        return kStatusMalformed;
    const int32_t row = which == kTokenXCoordinate ? kRowOrdinate : kRowAbscissa;
    ListHandle parents = 0;
    if (!ListAppend(&parents, ListGet(point->parents, 0)) || !ListAppend(&parents, system->handle)) {
        ListFree(&parents);
        return kStatusNoMemory;
    }
    bool reversed = false;
    // An identical object already in the sketch is used again and keeps its visibility. The new
    // parent list is then freed here; otherwise CreateObject receives it.
    SketchObject* coordinate = ObjFindIdentical(kSameParentsInOrder, parents, 0, row, &reversed);
    if (coordinate) {
        ListFree(&parents);
    } else {
        uint16_t created = 0;
        coordinate = CreateObject(row, nullptr, parents, 0, true, false, &created);
        if (!coordinate)
            return kStatusNoMemory;
        SetObjectHiddenIfChanged(coordinate, kVisHiddenByProgram, false);
    }
    // The count before the append is the new parent's index: with three parents in the list the
    // key is kExprValue + 3. A coordinate used twice is appended twice, and CleanParents later
    // joins the two.
    uint16_t at = 0;
    ListCount(*s->parents, &at);
    if (!ListAppend(s->parents, coordinate->handle))
        return kStatusNoMemory;
    s->appended = true;
    return Push(s, static_cast<uint16_t>(kExprValue + at));
}

// Small words are tested first because they are numbers rather than codes. A reference beyond the
// stored parents is malformed, while a word that fits no group is not recognised.
static StatusCode PushToken(KeyStream* s, uint16_t token)
{
    uint16_t index = 0;
    if (token <= kTokenNumberMax)
        return PushNumber(s, token);
    if (token >= kTokenReferenceFirst && token <= kTokenReferenceLast)
        return ReferenceIndex(s, token, &index) ? Push(s, static_cast<uint16_t>(kExprValue + index))
                                                : kStatusMalformed;
    if (token == kTokenDistance || token == kTokenAngle || token == kTokenPlain)
        return PushConstant(s, token);
    if (token == kTokenUnitConstant)
        return PushUnitConstant(s);
    if (token == kTokenXCoordinate || token == kTokenYCoordinate)
        return PushCoordinate(s, token);
    for (const TokenKey& row : kTokenKeys)
        if (row.token == token)
            return Push(s, row.key);
    return kStatusNotRecognised;
}

// Removes parents that occur earlier in the list; value keys follow their
// parent to its first occurrence and the later ones move down.
static void CleanParents(ListHandle parents, uint16_t* keys, uint32_t keyCount)
{
    uint16_t count = 0;
    uint32_t* entries = ListEntriesAndCount(parents, &count);
    uint16_t newIndex[kExprIndexMask + 1];
    uint16_t kept = 0;
    // Works in place, which is possible because kept does not pass i. Parents A B A C give
    // newIndex 0 1 0 2 and the list A B C, so a value key for parent 3 becomes one for parent 2.
    for (uint16_t i = 0; i < count; ++i) {
        uint16_t first = 0;
        while (first < kept && entries[first] != entries[i])
            ++first;
        // The table has one slot for each index a value key can carry; parents beyond that are
        // still cleaned but need no entry.
        if (i <= kExprIndexMask)
            newIndex[i] = first;
        if (first == kept)
            entries[kept++] = entries[i];
    }
    ListSetCount(parents, kept);
    // The bound keeps a key from reading a slot of newIndex that was not filled.
    for (uint32_t k = 0; k < keyCount; ++k)
        if (ExprTokenClass(keys[k]) == kExprValue && ExprTokenIndex(keys[k]) < std::min<uint32_t>(count, kExprIndexMask + 1))
            keys[k] = static_cast<uint16_t>(kExprValue + newIndex[ExprTokenIndex(keys[k])]);
}

static StatusCode CopyKeys(ChunkArray* array, ExprRecord* keys)
{
    const auto count = static_cast<uint32_t>(ChunkArrayLastIndex(array) + 1);
    // Allocates room for at least one token, so an empty key list still gets an array. The record
    // holds this array from here on.
    auto* tokens = static_cast<ExprToken*>(MemAlloc(std::max<size_t>(count, 1) * sizeof(ExprToken), 0));
    if (!tokens)
        return kStatusNoMemory;
    for (uint32_t i = 0; i < count; ++i)
        tokens[i] = *static_cast<const uint16_t*>(ChunkArrayAt(array, static_cast<int32_t>(i)));
    *keys = {.kind = kExprCalculation, .tokenCount = count, .tokens = tokens};
    return kStatusOk;
}

StatusCode OldDocConvertCalcTokens(OldDocReader* reader, std::span<const uint16_t> tokens, ListHandle* parents,
                                   ExprRecord* keys)
{
    *keys = {};
    ChunkArray* array = ChunkArrayNew(sizeof(uint16_t), static_cast<uint32_t>(tokens.size()) * 4 + 8, 64, 0);
    if (!array)
        return kStatusNoMemory;
    uint16_t stored = 0;
    ListCount(*parents, &stored);
    KeyStream s = {.reader = reader, .tokens = tokens, .next = 0, .parents = parents, .storedParents = stored,
                   .appended = false, .keys = array};
    StatusCode status = kStatusOk;
    // PushToken may move s.next further to take operands, so the loop sees only words that begin a
    // token.
    while (!status && s.next < tokens.size())
        status = PushToken(&s, tokens[s.next++]);
    if (!status)
        status = CopyKeys(array, keys);
    ChunkArrayFree(array);
    // Must follow CopyKeys, because it rewrites the copied keys and the parent list together.
    if (!status && s.appended)
        CleanParents(*parents, keys->tokens, keys->tokenCount);
    return status;
}
