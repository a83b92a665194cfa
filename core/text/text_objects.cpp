// Text objects: the class part's life, drawing, fitting, the text operations,
// the value interface of class 0 and the stored text chunk.
#include "core/model/kind_table.h"
#include "core/text/text_objects.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <iterator>

#include "core/base/memory.h"
#include "core/base/record_transfer.h"
#include "core/base/rect.h"
#include "core/base/stream.h"
#include "core/model/classes.h"
#include "core/model/constructions.h"
#include "core/text/font_records.h"
#include "core/model/preferences.h"
#include "core/model/kinds.h"
#include "core/model/object.h"
#include "core/model/ring_index.h"
#include "core/model/object_query.h"
#include "core/model/print_layout.h"
#include "core/model/sketch.h"
#include "core/text/text_style.h"
#include "core/model/ui_metrics.h"
#include "core/model/walk.h"
#include "core/text/editor_platform.h"
#include "core/text/layout.h"
#include "core/text/layout_symbol.h"
#include "core/text/markup.h"
#include "core/text/merged_text.h"
#include "core/text/value_interface.h"
#include "core/values/measurements.h"

static constexpr int32_t kActivityMapsNoFonts = 3;
static constexpr int32_t kActivityToolReplay = 5;
// Marks a row whose slot count ValueSlotWords works out from the object's kind.
static constexpr uint16_t kSlotsChosenByObject = 65534;
static constexpr uint16_t kNoTextObject = 65535;
static constexpr int32_t kTextCategoryCaption = 1;

TextClassData* TextData(SketchObject* object)
{
    return ObjClassPart<TextClassData>(object);
}

const TextClassData* TextData(const SketchObject* object)
{
    return ObjClassPart<TextClassData>(object);
}

// Caption margins for class 0, value margins for the other text classes.
IntPoint TextObjectMargins(const SketchObject* object)
{
    if (object->objClass == kClassText)
        return {Clamp16(gUIMetrics.captionMarginX), Clamp16(gUIMetrics.captionMarginY)};
    return {Clamp16(gUIMetrics.valueMarginX), Clamp16(gUIMetrics.valueMarginY)};
}

// On failure the record is left as it was. On success the record holds the tree until
// TextObjectCreate moves it into an object.
int32_t TextInitRecordMake(TextInitRecord* record, const TextStyle& style, int32_t x, int32_t y)
{
    LayoutNode* root = LayNodeNew(kLayEmpty, nullptr, 0);
    if (!root)
        return 0;
    *record = {.root = root, .style = style, .x = x, .y = y};
    return 1;
}

// Moves the tree out of the init record into the class part and nulls the record's pointer, so
// freeing the record's tree afterwards cannot hit the object's. Without a record it makes an empty
// tree of its own.
int32_t TextObjectCreate(SketchObject* object, void* extra)
{
    auto* init = static_cast<TextInitRecord*>(extra);
    if (!object) {
        if (init) {
            LayNodeFree(init->root);
            init->root = nullptr;
        }
        return 0;
    }
    TextClassData* data = TextData(object);
    data->rebuilding = 0;
    // In a replay the given record keeps its tree, but its position and style are replaced by a
    // fresh placement and the object's current style.
    bool replay = init && object->objClass == kClassText && gCurrentSketch &&
                  gCurrentSketch->activity == kActivityToolReplay;
    TextInitRecord made{};
    if (!init || replay) {
        IntPoint at{};
        PlaceNewTextObject(&at, kClassText);
        if (init) {
            init->x = at.x;
            init->y = at.y;
            init->style = object->detail->style;
        } else if (TextInitRecordMake(&made, object->detail->style, at.x, at.y)) {
            init = &made;
        } else {
            return 0;
        }
    }
    data->root = init->root;
    init->root = nullptr;
    data->style = init->style;
    // The shift must be taken before the bounds are overwritten. Right and bottom move by it too,
    // so the size is kept: with left 10, right 50 and a new x of 30, dx is 20 and right becomes
    // 70.
    int16_t dx = Clamp16(init->x - object->bounds.left), dy = Clamp16(init->y - object->bounds.top);
    object->bounds = {Clamp16(init->x), Clamp16(init->y), Clamp16(object->bounds.right + dx),
                      Clamp16(object->bounds.bottom + dy)};
    RingObjectChanged(object);
    return TextObjectInitValueSlots(object);
}

void TextObjectDestroy(SketchObject* object)
{
    TextClassData* data = TextData(object);
    ListFree(&data->valueSlots);
    LayNodeFree(data->root);
    // Code that tests the root for null then finds no tree instead of a freed one.
    data->root = nullptr;
}

// Words of the value-slot list by the construction row.
static int32_t ValueSlotWords(SketchObject* object)
{
    // A row outside the table counts as having no slots; the range test also keeps a negative row
    // from indexing the table.
    uint16_t words = object->row >= 0 && object->row < kConstructionCount
                         ? kConstructionTable[object->row].valueSlotCount
                         : kNoTextObject;
    // For these two rows the references themselves are counted, and the table's figure is not
    // used.
    if (object->row == kConstructionMergedText || object->row == kConstructionCaptionOfObject)
        return CaptionCountValueRefs(object);
    if (words == kNoTextObject)
        return 0;
    if (words != kSlotsChosenByObject)
        return words;
    // Reached for the value 65534. The measurement kind is tested first: 6 slots for it, 1 for a
    // function, 0 for other kinds.
    if (KindIsA(object->kind, kKindMeasurement))
        return 6;
    return KindIsA(object->kind, kKindFunction) ? 1 : 0;
}

// Can be called again on a live object, since the old list is freed before a new one is made. A
// count of 0 leaves the object without a list and still answers 1; 0 means the list could not be
// allocated.
int32_t TextObjectInitValueSlots(SketchObject* object)
{
    TextClassData* data = TextData(object);
    ListFree(&data->valueSlots);
    int32_t n = ValueSlotWords(object);
    if (n > 0) {
        if (!ListNew(static_cast<uint32_t>(n), static_cast<uint32_t>(n), &data->valueSlots))
            return 0;
        // Each slot is 4 bytes and starts as zero, so no stale word can be read as a reference.
        std::memset(ListEntries(data->valueSlots), 0, 4u * static_cast<uint32_t>(n));
    }
    // The same two rows that count their references gather them at once; other objects start with
    // cleared ones.
    if (object->row == kConstructionMergedText || object->row == kConstructionCaptionOfObject)
        CaptionCollectValueRefs(object);
    else
        CaptionResetValueRefs(object);
    return 1;
}

void CaptionResetValueRefs(SketchObject* object)
{
    // Merged text in a caption has its own clearing routine, and its slot list is not wiped here.
    if (object->objClass == kClassText && object->kind == kKindMergedText) {
        CaptionClearNameRefs(object);
        return;
    }
    // A measurement keeps references in its own part as well as in the slot list, so both are
    // cleared.
    if (MeasClassData* m = MeasData(object))
        std::fill(std::begin(m->slots), std::end(m->slots), nullptr);
    ListHandle slots = TextData(object)->valueSlots;
    uint16_t count = 0;
    if (slots && ListCount(slots, &count) > 0)
        std::memset(ListEntries(slots), 0, 4u * count);
}

// ---- Drawing and fitting

// The tree laid out on the port with the object's style; the pen at the
// text's origin inside the bounds.
static LayDrawContext LaidOutContext(SketchObject* object, GraphicsPort* port)
{
    TextClassData* data = TextData(object);
    LayDrawContext ctx = {.port = port, .style = data->style, .x = 0, .y = 0};
    // A clean tree keeps its earlier measures. Whoever changes the style or the scale must
    // therefore mark the tree dirty first, as TextSetStyle and TextObjectRescale do.
    if (data->root && data->root->dirty)
        LayNodeLayout(data->root, &ctx);
    IntPoint margin = TextObjectMargins(object);
    ctx.x = Clamp16(object->bounds.left + margin.x);
    // The pen stands on the baseline, so this must follow the layout that sets the ascent: top 10,
    // margin 2 and ascent 12 give y 24.
    ctx.y = Clamp16(object->bounds.top + margin.y + (data->root ? data->root->ascent : 0));
    return ctx;
}

void LayDrawObjectText(GraphicsPort* port, SketchObject* object)
{
    LayoutNode* root = TextData(object)->root;
    if (!root)
        return;
    // The port obtained here may differ from the one passed in, so layout and drawing both use it,
    // and the release names both.
    GraphicsPort* got = GdiGetDrawDC(gCurrentSketch, port);
    LayDrawContext ctx = LaidOutContext(object, got);
    LayNodeDraw(root, &ctx);
    GdiReleaseDrawDC(gCurrentSketch, port, got);
}

// Gets the size by laying the tree out on a borrowed port; the returned context is dropped because
// the measures stay in the root. Left and top do not move, and an object without a tree keeps its
// bounds.
int32_t TextObjectFitBox(SketchObject* object)
{
    LayoutNode* root = TextData(object)->root;
    if (!root)
        return 0;
    GraphicsPort* got = GdiGetDrawDC(gCurrentSketch, nullptr);
    LaidOutContext(object, got);
    GdiReleaseDrawDC(gCurrentSketch, nullptr, got);
    IntPoint margin = TextObjectMargins(object);
    IntRect& b = object->bounds;
    // Summed in 64 bits so that Clamp16 sees the true value: left 10, margin 3, width 40 and
    // overhang 1 give 10 + 6 + 40 + 1 = 57.
    b.right = Clamp16(int64_t{b.left} + 2 * margin.x + root->width + root->overhang);
    b.bottom = Clamp16(int64_t{b.top} + 2 * margin.y + root->ascent + root->descent);
    // Reported after both edges are set, as in TextObjectCreate.
    RingObjectChanged(object);
    return 0;
}

// Shifts first, then scales and rounds halves up: c 10, offset 5 and scale 1.5 give 22.5, which
// becomes 23. The clamp comes before the cast because a double outside the 16-bit range has no
// defined conversion.
static int16_t PrintScaled(int16_t c, int16_t offset)
{
    double v = std::floor((c + offset) * gPrintScale + 0.5);
    return static_cast<int16_t>(std::clamp(v, -30000.0, 30000.0));
}

// Draws at print scale by lending the object print measures and print bounds for the length of one
// call, then undoing both.
void TextObjectScaledDraw(GraphicsPort* port, SketchObject* object)
{
    TextClassData* data = TextData(object);
    if (!data->root)
        return;
    // Forces new measures on the given port, since the tree may still hold clean ones from the
    // screen.
    LayMarkSubtreeDirty(data->root);
    LayDrawContext ctx = {.port = port, .style = data->style, .x = 0, .y = 0};
    LayNodeLayout(data->root, &ctx);
    IntRect saved = object->bounds;
    // The class's draw method takes only the object, so the bounds carry the print position to it,
    // as LayDrawObjectText shows by reading them. The saved rectangle must go back on every path
    // after this.
    object->bounds = {PrintScaled(saved.left, gPrintOffset.x), PrintScaled(saved.top, gPrintOffset.y),
                      PrintScaled(saved.right, gPrintOffset.x), PrintScaled(saved.bottom, gPrintOffset.y)};
    if (auto draw = kClassTable[object->objClass].draw)
        draw(port, object);
    object->bounds = saved;
    // The print-scale measures must not stay for the screen.
    LayMarkSubtreeDirty(data->root);
}

// The tree is marked before the relayout, because LaidOutContext would otherwise reuse the
// measures of the old scale.
void TextObjectRescale(SketchObject* object)
{
    if (LayoutNode* root = TextData(object)->root)
        LayMarkSubtreeDirty(root);
    ObjRelayoutText(object, false);
}

// ---- Text operations

TextStyle* TextStyleOf(SketchObject* object)
{
    return &TextData(object)->style;
}

// Runs the template writer with no buffer, so no text is stored and the answer is the length it
// would need, or 0 without a tree.
size_t TextCollectFonts(SketchObject* object, const LayWriteOptions* options)
{
    const LayoutNode* root = TextData(object)->root;
    return root ? LayNodeToTemplate(root, nullptr, options) : 0;
}

// Writes both copies of the style, which must stay equal, and marks the tree for a new layout. The
// bounds are not refitted here.
void TextSetStyle(SketchObject* object, const TextStyle& style)
{
    TextClassData* data = TextData(object);
    data->style = style;
    object->detail->style = style;
    if (data->root)
        LayMarkSubtreeDirty(data->root);
}

// True for an object whose givenIndex is set (not -1) or whose text is being rebuilt; the name
// operations leave both alone.
static bool Skipped(const SketchObject* object)
{
    return object->givenIndex != -1 || TextData(object)->rebuilding;
}

int32_t TextShowsNames(SketchObject* object, int32_t use)
{
    if (Skipped(object))
        return 0;
    // Such a measure answers 1 for use 1 and 0 for any other use. A function falls through to the
    // tests below.
    if (KindIsA(object->kind, kKindAnalyticMeasure) && !KindIsA(object->kind, kKindFunction))
        return use == 1;
    if (!KindIsA(object->kind, kKindMeasurement))
        return 1;
    // A measurement shows its parents' names only in its automatic name.
    const MeasClassData* m = MeasData(object);
    return use == 0 || (m && m->nameMode == kMeasNameAuto);
}

void TextRefreshNames(SketchObject* object)
{
    if (Skipped(object))
        return;
    // The references are dropped before the recompute, so the text is not rebuilt from the old
    // ones.
    CaptionResetValueRefs(object);
    if (object->givenIndex == -1)
        ObjRecomputeAndRedraw(object);
}

const TextOps kTextObjectOps = {
    .textStyle = TextStyleOf,
    .collectFonts = TextCollectFonts,
    .setTextStyle = TextSetStyle,
    .showsNames = TextShowsNames,
    .refreshNames = TextRefreshNames,
};

// ---- Value interface of class 0

static int32_t TextHasValue(const SketchObject*)
{
    return 1;
}

static int32_t TextPartCount(const SketchObject*)
{
    return 2;
}

static void TextPartFlags(const SketchObject*, int32_t, int32_t* changes, int32_t* showsNames)
{
    *changes = 1;
    *showsNames = 1;
}

// The choice node at the end of the shown alternative's first-child chain, or null.
static LayoutNode* InnerChoice(LayoutNode* root)
{
    int32_t shown = 0;
    LayoutNode* node = LayChoiceGetShown(root, &shown);
    // A choice that has a first child is walked through like any other node, so one counts only
    // when it ends the chain.
    while (node && node->firstChild)
        node = node->firstChild;
    return node && node->nodeClass == kLayChoice ? node : nullptr;
}

// Part 0 is asked for without font and size and with stacks as rows, other parts wrapped in the
// style. With fresh 0 the answer is the object's own tree, which the caller must not free; with
// fresh 1 it is a separate copy.
static LayoutNode* TextPartLayout(SketchObject* object, int32_t part, int32_t* dropFontAndSize,
                                  int32_t* stacksAsRows, int32_t* wrapInStyle, TextStyle* style, int32_t* fresh)
{
    *dropFontAndSize = *stacksAsRows = part == 0;
    *wrapInStyle = part != 0;
    *fresh = 0;
    if (style)
        *style = object->detail->style;
    LayoutNode* root = TextData(object)->root;
    // The kind is compared exactly, so kinds derived from the analytic measure get their own tree
    // back unchanged.
    if (object->kind != kKindAnalyticMeasure || !root || root->nodeClass != kLayChoice)
        return root;
    LayoutNode* label = InnerChoice(root);
    if (!label)
        return root;
    int32_t shown = 0;
    LayChoiceGetShown(label, &shown);
    // The copy has to be taken while alternative 0 of the label is selected, so the live tree is
    // switched for a moment.
    LayChoiceSelect(label, 0);
    LayoutNode* copy = LayCopyForValue(root, false, false);
    // Put back before the copy is tested, so a failed copy leaves the object showing what it did.
    // The caller then gets the live tree with fresh still 0.
    LayChoiceSelect(label, shown);
    if (!copy)
        return root;
    *fresh = 1;
    return copy;
}

const ValueInterface kTextValueInterface = {
    .hasValue = TextHasValue,
    .partCount = TextPartCount,
    .partFlags = TextPartFlags,
    .partLayout = TextPartLayout,
};

// ---- The stored chunk

// u16 n, the text, a zero byte, padded to even.
static uint32_t TextBlockSize(uint32_t n)
{
    // The count takes 2 bytes and the closing zero 1: n 5 gives 8, and n 6 gives 9, padded to 10.
    return TransferPadded(2 + n + 1, 2);
}

static uint32_t ChunkSizeFor(uint32_t n, bool raw)
{
    // For n 6 the block of 10 and the first part of 4 make 14, so 16 raw; with the 12-byte header
    // 26, so 28.
    return TransferPadded(TextBlockSize(n) + kTextChunkFirstPart + (raw ? 0 : kTransferChunkHeaderSize), 4);
}

static bool SideIsRaw(const TransferSide& side)
{
    return side.mode == kTransferImage && side.option == 1;
}

StatusCode TextChunkSize(std::span<const uint8_t> chunk, bool raw, uint32_t* size)
{
    *size = 0;
    if (raw) {
        // Six bytes are needed before the count at offset 4 may be read.
        if (chunk.size() < kTextChunkFirstPart + 2)
            return kStatusMalformed;
        // The raw form stores no length, so it is worked out from the count: 7 is the first part,
        // the count and the zero byte. For n 6 that is 13, padded to 16, the same as ChunkSizeFor
        // gives.
        uint32_t total = TransferPadded(7 + StreamGetU16(chunk.data() + kTextChunkFirstPart), 4);
        if (total > chunk.size())
            return kStatusMalformed;
        *size = total;
        return kStatusOk;
    }
    uint32_t total = 0;
    StatusCode status = TransferChunkLength(chunk, kTextChunkId, &total);
    // A failure of the length check, whatever its status, is reported as malformed.
    if (status != kStatusOk || total % 4 != 0)
        return kStatusMalformed;
    *size = total;
    return kStatusOk;
}

// Where a chunk's parts are, every length checked against the bytes given.
struct ChunkParts {
    int16_t left, top;
    // Points into the chunk's own bytes, so it lasts no longer than they do.
    const char* text;
    uint16_t n;
    // The whole chunk with header and padding, which the readers report as used.
    uint32_t size;
};

static StatusCode FindParts(std::span<const uint8_t> chunk, bool raw, ChunkParts* parts)
{
    StatusCode status = TextChunkSize(chunk, raw, &parts->size);
    if (status != kStatusOk)
        return status;
    const uint8_t* first = chunk.data();
    // These positions hold for the raw form; the headed form replaces all of them from the chunk
    // search below. The subtraction cannot wrap, as a raw size is at least 8.
    const uint8_t* block = first + kTextChunkFirstPart;
    uint32_t blockLength = parts->size - kTextChunkFirstPart;
    if (!raw) {
        uint32_t firstLength = 0;
        status = TransferFindChunk(chunk.first(parts->size), kTextChunkId, &first, &firstLength, &block,
                                   &blockLength);
        if (status != kStatusOk || firstLength < kTextChunkFirstPart)
            return kStatusMalformed;
    }
    if (blockLength < 2)
        return kStatusMalformed;
    // The cast restores the sign: a stored 0xFFFB reads as -5.
    parts->left = static_cast<int16_t>(StreamGetU16(first));
    parts->top = static_cast<int16_t>(StreamGetU16(first + 2));
    parts->n = StreamGetU16(block);
    parts->text = reinterpret_cast<const char*>(block + 2);
    // The count's 2 bytes and the zero byte make the 3, so n 5 needs a block of 8. The length test
    // comes first and keeps the look at text[n] inside the block.
    if (uint32_t{parts->n} + 3 > blockLength || parts->text[parts->n] != '\0')
        return kStatusMalformed;
    return kStatusOk;
}

StatusCode TextChunkRead(std::span<const uint8_t> chunk, bool raw, bool markup, TextInitRecord* record,
                         uint32_t* used)
{
    *record = {};
    *used = 0;
    // The record and the used count are already cleared, so every failure below hands back an
    // empty record. On success the caller owns the new tree.
    ChunkParts parts{};
    StatusCode status = FindParts(chunk, raw, &parts);
    if (status != kStatusOk)
        return status;
    LayoutNode* root = nullptr;
    if (markup) {
        LayoutContext context = {.fontMap = FontFromFileIndex, .placeholder = nullptr, .user = nullptr};
        int32_t parsed = LayParseTemplateN(&root, parts.text, parts.n, &context);
        // Tested before the fallback, so that running out of memory is not taken for text without
        // markup.
        if (parsed == kLayParseNoMemory)
            return kStatusNoMemory;
        // Earlier builds stored these texts plain at every format level: a
        // text that is no markup is taken as the plain text it then is.
        if (parsed > kLayParseWarning)
            markup = false;
    }
    if (!markup && !(root = LayNodeFromText(parts.text, parts.n, true)))
        return kStatusNoMemory;
    *record = {.root = root, .style = DefaultTextStyle(kTextCategoryCaption), .x = parts.left, .y = parts.top};
    *used = parts.size;
    return kStatusOk;
}

// Writes the chunk around an n-byte text block whose text the caller puts
// (or has put) at the returned address; the padding is zeroed.
static char* PutChunkFrame(uint8_t* at, bool raw, int16_t left, int16_t top, uint16_t n)
{
    uint32_t size = ChunkSizeFor(n, raw);
    // Clearing the whole chunk also supplies the closing zero byte, so callers write just the n
    // text bytes, and must do so after this call.
    std::memset(at, 0, size);
    // The call moves the address past the header, so the offsets below serve both forms. The
    // second part's length includes the chunk's own padding: for n 6 it is 28 - 12 - 4 = 12, not
    // 10.
    if (!raw)
        TransferBeginChunk(&at, kTextChunkId, kTextChunkFirstPart, size - kTransferChunkHeaderSize -
                                                                       kTextChunkFirstPart);
    StreamPutU16(at, static_cast<uint16_t>(left));
    StreamPutU16(at + 2, static_cast<uint16_t>(top));
    StreamPutU16(at + 4, n);
    return reinterpret_cast<char*>(at + 6);
}

// Without a current sketch fonts are mapped; only the two activities named here switch it off.
static bool MapsFonts()
{
    return !gCurrentSketch ||
           (gCurrentSketch->activity != kActivityToolReplay && gCurrentSketch->activity != kActivityMapsNoFonts);
}

// The measuring pass and the writing pass must both take their options from here, or the stored
// count would not match the text.
static LayWriteOptions ChunkWriteOptions(bool markup)
{
    return {.fontMap = MapsFonts() ? FontToFileIndex : nullptr, .nodeWriter = nullptr,
            .flags = static_cast<uint16_t>(markup ? 0 : kLayWritePlain)};
}

// The text's length in the chunk; false when it does not fit the 16-bit count.
static bool ChunkTextLength(const SketchObject* object, bool markup, uint16_t* n)
{
    const LayoutNode* root = TextData(object)->root;
    LayWriteOptions options = ChunkWriteOptions(markup);
    size_t length = root ? LayNodeToTemplate(root, nullptr, &options) : 0;
    *n = static_cast<uint16_t>(std::min<size_t>(length, 0xFFFF));
    return length <= 0xFFFF;
}

// Measures the text, checks the room, then lays down the frame and writes the text into it. The
// side's length is the room available on entry and the bytes written on success.
static StatusCode WriteChunk(const SketchObject* object, TransferSide* to)
{
    // Raw needs option 1, which is below 3, so a raw chunk written here holds plain text.
    bool markup = to->option >= 3, raw = SideIsRaw(*to);
    uint16_t n = 0;
    if (!ChunkTextLength(object, markup, &n))
        return kStatusInternal;
    uint32_t size = ChunkSizeFor(n, raw);
    if (!to->cursor || to->length < size)
        return kStatusInternal;
    char* text = PutChunkFrame(to->cursor, raw, object->bounds.left, object->bounds.top, n);
    if (const LayoutNode* root = TextData(object)->root) {
        LayWriteOptions options = ChunkWriteOptions(markup);
        LayNodeToTemplate(root, text, &options);
    }
    to->length = size;
    return kStatusOk;
}

// Changes the frame but not the text, which is copied byte for byte: n 5 goes from 12 bytes raw to
// 24 with a header. The two buffers must not overlap, because the destination is cleared before
// the text is copied.
static StatusCode CopyChunk(const TransferSide& from, TransferSide* to, uint32_t* used)
{
    ChunkParts parts{};
    StatusCode status = FindParts({from.cursor, from.length}, SideIsRaw(from), &parts);
    if (status != kStatusOk)
        return status;
    uint32_t size = ChunkSizeFor(parts.n, SideIsRaw(*to));
    if (!to->cursor || to->length < size)
        return kStatusInternal;
    char* text = PutChunkFrame(to->cursor, SideIsRaw(*to), parts.left, parts.top, parts.n);
    std::memcpy(text, parts.text, parts.n);
    *used = parts.size;
    to->length = size;
    return kStatusOk;
}

static StatusCode SizeQuery(TransferContext* context)
{
    TransferSide& from = context->source;
    TransferSide& to = context->destination;
    // An object on the receiving side is filled through an init record, so the record's size is
    // the answer.
    if (to.mode == kTransferObject) {
        to.length = sizeof(TextInitRecord);
        return kStatusOk;
    }
    if (from.mode == kTransferObject) {
        uint16_t n = 0;
        if (!ChunkTextLength(reinterpret_cast<const SketchObject*>(from.base), to.option >= 3, &n))
            return kStatusInternal;
        to.length = ChunkSizeFor(n, SideIsRaw(to));
        return kStatusOk;
    }
    return TextChunkSize({from.cursor, from.length}, SideIsRaw(from), &to.length);
}

int32_t TextObjectTransferText(TransferContext* context)
{
    if (context->operation == kTransferSize)
        return SizeQuery(context);
    if (context->operation != kTransferMove)
        return kStatusInternal;
    TransferSide& from = context->source;
    TransferSide& to = context->destination;
    // The writers put the bytes written into the length, so they get a copy; the context's own
    // sides change only after success and when advancing is asked for.
    TransferSide out = to;
    uint32_t used = 0;
    StatusCode status = kStatusOk;
    if (from.mode == kTransferObject) {
        // The used count stays 0 here, because an object is not a stream to step through.
        status = WriteChunk(reinterpret_cast<const SketchObject*>(from.base), &out);
    } else if (to.mode == kTransferObject) {
        auto* record = reinterpret_cast<TextInitRecord*>(to.base);
        status = TextChunkRead({from.cursor, from.length}, SideIsRaw(from), from.option > 2, record, &used);
        // The record is filled in place, so the destination does not advance.
        out.length = 0;
    } else {
        status = CopyChunk(from, &out, &used);
    }
    if (status != kStatusOk || !context->advance)
        return status;
    TransferAdvanceSide(&from, used);
    TransferAdvanceSide(&to, out.length);
    return status;
}

// Shortens the text in place. On 0 neither the chunk nor the length has changed; on 1 the length
// holds the final cut, which may be lower than asked.
int32_t TextChunkCutText(std::span<uint8_t> chunk, uint32_t* length)
{
    ChunkParts parts{};
    if (FindParts(chunk, false, &parts) != kStatusOk || *length >= parts.n)
        return 0;
    uint32_t cut = *length;
    // With the text "AB = 12" and length 5, the space, the '=' and the space before the cut go,
    // leaving "AB" and a cut of 2.
    while (cut > 0 && (parts.text[cut - 1] == ' ' || parts.text[cut - 1] == '='))
        --cut;
    uint8_t* block = chunk.data() + kTransferChunkHeaderSize + kTextChunkFirstPart;
    // Only the count and the closing zero change. The chunk keeps its total length, and the old
    // bytes after the zero are passed over, since FindParts accepts a block longer than its text.
    StreamPutU16(block, static_cast<uint16_t>(cut));
    block[2 + cut] = 0;
    *length = cut;
    return 1;
}
