// Real objects made the way the program makes them (a caption from its text,
// measurements from their construction rows, calculations through the
// Calculator command, a table of measurements, an action button), drawn
// through their class's drawing slots on the installed test fonts. The ink
// of each must fill the box the layout engine measured, inside the object's
// bounds, with the fraction bar, the radical's rule and the raised exponent
// where the layout put them. Each image is written as a PNG into the build
// folder.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "../geometry/point_fixture.h"
#include "../values/expr_fixture.h"
#include "core/base/units.h"
#include "core/model/classes.h"
#include "core/files/preferences.h"
#include "core/interaction/buttons.h"
#include "core/text/text_style.h"
#include "core/model/undo.h"
#include "core/model/ui_metrics.h"
#include "core/text/font_lookup.h"
#include "core/text/labels.h"
#include "core/text/markup.h"
#include "core/text/tables.h"
#include "core/text/text_objects.h"
#include "core/values/calc_commands.h"
#include "core/values/calculator.h"
#include "core/values/measurements.h"
#include "fake_calculator.h"
#include "image_ink.h"
#include "platform/qt/draw_style.h"
#include "platform/qt/font_table.h"
#include "platform/qt/graphics_port.h"
#include "platform/qt/qt_dc.h"
#include "platform/qt/text_draw.h"
#include "core/model/constructions.h"

namespace {

constexpr ColorRef kSelectionBlue = 0xFF0000;
constexpr ColorRef kHighlightRed = 0x0000FF;

struct Box {
    int32_t left, top, right, bottom;
};

// A node's place: its left edge and baseline in the image.
struct Placed {
    const LayoutNode* node;
    int32_t x, y;
};

// The first node of the class in drawing order, placed from the root at (x, y).
bool FindNode(const LayoutNode* node, int32_t nodeClass, int32_t x, int32_t y, Placed* out)
{
    if (node->nodeClass == nodeClass) {
        *out = {node, x, y};
        return true;
    }
    for (const LayoutNode* c = node->firstChild; c; c = c->nextSibling)
        if (FindNode(c, nodeClass, x + c->x, y + c->y, out))
            return true;
    return false;
}

std::string PlainText(const LayoutNode* root)
{
    const LayWriteOptions options{.fontMap = nullptr, .nodeWriter = nullptr, .flags = kLayWritePlain};
    std::string out(LayNodeToTemplate(root, nullptr, &options), '\0');
    LayNodeToTemplate(root, out.data(), &options);
    return out;
}

class ObjectImagesTest : public PointFixture {
protected:
    void SetUp() override
    {
        PointFixture::SetUp();
        UndoInstallObjectItems();
        CalcInstallUndoItems();
        sketch->prefs.colors[6] = static_cast<int32_t>(kSelectionBlue);
        sketch->prefs.colors[7] = static_cast<int32_t>(kColorWhite);
        sketch->prefs.distanceUnit = kUnitCentimetres;
        for (int32_t& p : sketch->prefs.precisions)
            p = 2;
        ASSERT_TRUE(BuildFontTable());
        ChooseStartupFonts();
        gUIMetrics = kScreenUIMetrics;
        port_.highlightColor = kHighlightRed;
        port_.contrastColor = kColorBlack;
    }
    void TearDown() override
    {
        QtDcFree(dc_);
        FontTableTerm();
        PointFixture::TearDown();
    }

    static double Cm() { return gPreferences.unitFactors[kUnitCentimetres]; }

    // A style of the installed face at the pixel size.
    static TextStyle Style(const char* face, int16_t size)
    {
        TextStyle style{};
        style.font = static_cast<int16_t>(FindFontByName(face));
        style.size = size;
        EXPECT_GT(style.font, 1) << face;
        return style;
    }

    // The face and size chosen for the object as from the Text menu.
    static void GiveStyle(SketchObject* object, const char* face, int16_t size)
    {
        ObjApplyTextStyle(object, Style(face, size), 0);
    }

    // The distance between two new points, named A, B, ... as they come.
    SketchObject* Distance(RealPoint a, RealPoint b) { return Make(kRowDistance, {Free(a.x, a.y), Free(b.x, b.y)}); }

    // A calculation over the selected values, typed into the Calculator: each
    // word is a value of a selected object ("v0"), the square root ("sqrt("),
    // a closing parenthesis, or characters typed as they are.
    static SketchObject* Calculate(std::initializer_list<SketchObject*> values, std::initializer_list<const char*> words)
    {
        SelClear();
        for (SketchObject* v : values)
            SelAdd(v);
        FakeCalculatorScope calculator;
        calculator.script = [&] {
            for (const std::string w : words) {
                bool handled = false;
                if (w[0] == 'v' && w.size() == 2)
                    CalcEditInsertToken(static_cast<ExprToken>(kExprValue + (w[1] - '0')), nullptr);
                else if (w == "sqrt(")
                    CalcEditInsertToken(static_cast<ExprToken>(kExprFunction + 7), nullptr);
                else if (w == ")")
                    CalcEditInsertToken(kExprClose, nullptr);
                else
                    for (char c : w)
                        CalcEditTypeChar(c, nullptr, &handled);
            }
            return true;
        };
        EXPECT_EQ(EditCalculationCommand(0), 1);
        return gCurrentSketch->lastObject;
    }

    // Draws the object through its class's draw (or selection) slot on a new
    // white image and writes it as objects_<name>.png.
    void Draw(SketchObject* object, const char* name, bool selected = false)
    {
        QtDcFree(dc_);
        dc_ = WhiteImage(kWidth, kHeight);
        ASSERT_NE(dc_, nullptr);
        port_.dc = dc_;
        const ObjectClass& cls = ClassRow(object->objClass);
        (selected ? cls.drawSelection : cls.draw)(&port_, object);
        QtDcSavePng(dc_, (std::string("objects_") + name + ".png").c_str());
        EXPECT_EQ(dc_->state, DcDefaultState()) << name;
    }

    // The laid-out text's box: the bounds' top-left moved in by the margins,
    // as wide and tall as the root measured.
    static Box TextBox(const SketchObject* object)
    {
        const bool caption = object->objClass == kClassText;
        const int32_t mx = caption ? gUIMetrics.captionMarginX : gUIMetrics.valueMarginX;
        const int32_t my = caption ? gUIMetrics.captionMarginY : gUIMetrics.valueMarginY;
        const LayoutNode* root = TextData(object)->root;
        const int32_t left = object->bounds.left + mx, top = object->bounds.top + my;
        return {left, top, left + root->width + root->overhang, top + root->ascent + root->descent};
    }

    static int32_t Baseline(const SketchObject* object)
    {
        return TextBox(object).top + TextData(object)->root->ascent;
    }

    Ink InkAll() const { return InkIn(dc_, 0, 0, kWidth, kHeight); }
    Ink InkOf(const Box& b) const { return InkIn(dc_, b.left, b.top, b.right, b.bottom); }

    // The ink lies in the text box (pens of rules and signs may reach one
    // pixel past it) and in the bounds, and reaches every side of the box
    // within the given gaps.
    void ExpectInkFills(const SketchObject* object, const Box& gaps, const char* name) const
    {
        const Box box = TextBox(object);
        const IntRect& b = object->bounds;
        const Ink ink = InkAll();
        ASSERT_FALSE(ink.Empty()) << name;
        EXPECT_GE(ink.left, std::max<int32_t>(box.left - 1, b.left)) << name;
        EXPECT_GE(ink.top, std::max<int32_t>(box.top - 1, b.top)) << name;
        EXPECT_LE(ink.right, std::min<int32_t>(box.right + 1, b.right)) << name;
        EXPECT_LE(ink.bottom, std::min<int32_t>(box.bottom + 1, b.bottom)) << name;
        EXPECT_LE(ink.left - box.left, gaps.left) << name;
        EXPECT_LE(ink.top - box.top, gaps.top) << name;
        EXPECT_LE(box.right - ink.right, gaps.right) << name;
        EXPECT_LE(box.bottom - ink.bottom, gaps.bottom) << name;
    }

    static constexpr int32_t kWidth = 400;
    static constexpr int32_t kHeight = 160;
    Dc* dc_ = nullptr;
    GraphicsPort port_{};
};

// Where a fraction's bar and a radical's rule lie: rows of unbroken ink.
struct Rule {
    int32_t left, right, y;
};

// The fraction bar: on the fraction's baseline, inset at both ends by entry 1.
Rule FractionBar(const Placed& f)
{
    return {f.x + gUIMetrics.fractionSideMargin, f.x + f.node->width - gUIMetrics.fractionSideMargin, f.y};
}

// The radical's rule: t below the top of the node, from the sign's peak to t
// before the right edge, t = (content height + 40) / 80.
Rule RadicalRule(const Placed& r)
{
    const LayoutNode* content = r.node->firstChild;
    const int32_t h = content->ascent + content->descent;
    const int32_t t = std::max(1, (h + 40) / 80);
    const int32_t sign = (h + 2 * t) / 2;  // W = H / 2 with H the content height and both gaps
    return {r.x + t + sign, r.x + r.node->width - t, r.y - r.node->ascent + t};
}

TEST_F(ObjectImagesTest, MeasurementWithAFractionAndARadical)
{
    SketchObject* ab = Distance({0, 0}, {3 * Cm(), 0});
    SketchObject* cd = Distance({0, 40}, {Cm(), 40});
    SketchObject* m = Calculate({ab, cd}, {"sqrt(", "v0", "*", "v1", ")", "/2"});
    ASSERT_NE(m, nullptr);
    GiveStyle(m, "Liberation Serif", 24);
    Draw(m, "measurement");
    const LayoutNode* root = TextData(m)->root;
    EXPECT_EQ(PlainText(root), "(sqrt(CD?AB)/2) = 0.87 cm");  // ? stands for the product's dot
    Placed fraction{}, radical{};
    const Box box = TextBox(m);
    ASSERT_TRUE(FindNode(root, kLayFraction, box.left, Baseline(m), &fraction));
    ASSERT_TRUE(FindNode(root, kLayRadical, box.left, Baseline(m), &radical));
    EXPECT_EQ(fraction.y, Baseline(m));
    for (const Rule& rule : {FractionBar(fraction), RadicalRule(radical)}) {
        const Ink ink = InkIn(dc_, rule.left - 4, rule.y, rule.right + 4, rule.y + 1);
        EXPECT_LE(std::abs(ink.left - rule.left), 1) << rule.y;
        EXPECT_EQ(ink.right, rule.right) << rule.y;
        for (int32_t x = rule.left; x < rule.right; ++x)
            EXPECT_NE(QtDcPixel(dc_, x, rule.y), kColorWhite) << x << " " << rule.y;
        // Nothing drawn along the row just outside the rule's ends.
        EXPECT_TRUE(InkIn(dc_, rule.right, rule.y, rule.right + 3, rule.y + 1).Empty()) << rule.y;
    }
    // The radical's rule is the ink's top; the denominator's digit sits on its
    // baseline, so the ink ends there, above the box's descent.
    const LayoutNode* denominator = fraction.node->firstChild->nextSibling;
    const int32_t denominatorBaseline = fraction.y + denominator->y;
    const Ink ink = InkAll();
    EXPECT_EQ(ink.top, RadicalRule(radical).y);
    EXPECT_LE(std::abs(ink.bottom - denominatorBaseline), 1);
    ExpectInkFills(m, {2, 1, 1, box.bottom - denominatorBaseline + 1}, "measurement");
}

TEST_F(ObjectImagesTest, CalculationWithASuperscript)
{
    SketchObject* ab = Distance({0, 0}, {3 * Cm(), 0});
    SketchObject* square = Calculate({ab}, {"v0", "^2"});
    ASSERT_NE(square, nullptr);
    GiveStyle(square, "Liberation Sans", 24);
    Draw(square, "calculation");
    const LayoutNode* root = TextData(square)->root;
    EXPECT_EQ(PlainText(root), "(AB^2) = 9.00 (cm^2)");
    const Box box = TextBox(square);
    const int32_t baseline = Baseline(square);
    Placed power{};
    ASSERT_TRUE(FindNode(root, kLaySuperscript, box.left, baseline, &power));
    const LayoutNode* base = power.node->firstChild;
    const LayoutNode* exponent = base->nextSibling;
    // Capitals and digits stand on the baseline; the exponent's ink lies in
    // its own box, raised clear of the baseline.
    const Ink ink = InkAll();
    EXPECT_LE(std::abs(ink.bottom - baseline), 1);
    const Ink baseInk = InkIn(dc_, power.x, 0, power.x + base->width, kHeight);
    EXPECT_LE(std::abs(baseInk.bottom - baseline), 1);
    const int32_t raise = -exponent->y;
    const Ink raised = InkIn(dc_, power.x + exponent->x, 0, power.x + power.node->width, kHeight);
    ASSERT_FALSE(raised.Empty());
    EXPECT_GE(raised.top, baseline - raise - exponent->ascent);
    EXPECT_LE(raised.bottom, baseline - raise + exponent->descent);
    EXPECT_LE(std::abs(raised.bottom - (baseline - raise)), 1);  // the digit on its raised baseline
    EXPECT_GT(raise, 4);
    EXPECT_LT(exponent->ascent, base->ascent);  // one size smaller
    // Above the capitals only the font's room for accents is left.
    EXPECT_EQ(ink.top, std::min(baseInk.top, raised.top));
    EXPECT_LE(ink.top - box.top, 6);
    ExpectInkFills(square, {1, ink.top - box.top, 1, box.bottom - baseline + 1}, "calculation");
}

TEST_F(ObjectImagesTest, Caption)
{
    // A caption as a document holds it, its face, size and colour then chosen.
    const char markup[] = "<H<T6x\xC9tude,><SS2<T7x gently>>>";
    LayoutNode* tree = nullptr;
    ASSERT_EQ(LayParseTemplate(&tree, markup, nullptr), 0);
    TextInitRecord init = {.root = tree, .style = DefaultTextStyle(1), .x = 20, .y = 30};
    const CreationRecord record{.row = 0, .traced = 0, .visibility = 0, .objClass = kClassText, .lineStyle = 0,
                                .kind = 19, .color = 0};
    uint16_t status = 0;
    SketchObject* caption = CreateObjectWithStyle(record, &init, 0, 0, nullptr, &status, false);
    ASSERT_NE(caption, nullptr);
    caption->defined = 1;
    ObjRelayoutText(caption, false);
    const int32_t plainWidth = caption->bounds.right - caption->bounds.left;
    TextStyle change = Style("Liberation Sans", 28);
    StyleColorFromRGB(0x0000C0, &change);
    ObjApplyTextStyle(caption, change, 0);
    EXPECT_GT(caption->bounds.right - caption->bounds.left, plainWidth * 2);  // 28 pixels instead of 12
    Draw(caption, "caption");
    EXPECT_EQ(PlainText(TextData(caption)->root), "\xC9tude, gently");
    EXPECT_EQ(caption->bounds.left, 20);
    EXPECT_EQ(caption->bounds.top, 30);
    // The accent of the capital reaches the ascent and g and y the descent.
    ExpectInkFills(caption, {2, 2, 2, 2}, "caption");
    int32_t full = 0;  // the caption's colour inside the strokes
    for (int32_t y = 0; y < kHeight; ++y)
        for (int32_t x = 0; x < kWidth; ++x)
            full += QtDcPixel(dc_, x, y) == 0x0000C0;
    EXPECT_GT(full, 100);
}

// The frame, the shadow one pixel right of and below the bounds, and every
// cell's value inked inside its cell.
TEST_F(ObjectImagesTest, Table)
{
    SketchObject* ab = Distance({0, 0}, {3 * Cm(), 0});
    SketchObject* ac = Distance({0, 0}, {0, 2 * Cm()});
    SketchObject* table = Make(kRowMeasureTable, {ab, ac});
    ASSERT_NE(table, nullptr);
    table->bounds = {20, 20, 20, 20};
    ClassRow(table->objClass).textOps->setTextStyle(table, Style("Liberation Sans", 18));
    ASSERT_EQ(TableAddRowCommand(table), 1);
    ObjRelayoutText(table, false);
    Draw(table, "table_object");
    const IntRect& b = table->bounds;
    const Ink ink = InkAll();
    EXPECT_EQ(ink.left, b.left);
    EXPECT_EQ(ink.top, b.top);
    EXPECT_EQ(ink.right, b.right + 1);
    EXPECT_EQ(ink.bottom, b.bottom + 1);
    // Cells from left + 2g, top + 2g, each advancing by its size and a gap g;
    // the separators run along the first pixels of the next column and row.
    // Every cell's text ink is inside its cell and as wide as its layout.
    const int32_t g = 1;
    int32_t top = b.top + 2 * g;
    for (int32_t row = 1; row <= 2; ++row) {
        const int32_t height = TableCellAt(table, row, 0)->size;
        int32_t left = b.left + 2 * g;
        for (int32_t column = 1; column <= 2; ++column) {
            const int32_t width = TableCellAt(table, 0, column)->size;
            const Ink cell = InkIn(dc_, left + 1, top + 1, left + width, top + height);
            ASSERT_FALSE(cell.Empty()) << row << " " << column;
            const LayoutNode* node = TableCellAt(table, row, column)->node;
            ASSERT_NE(node, nullptr);
            EXPECT_LE(std::abs((cell.right - cell.left) - node->width), 3) << row << " " << column;
            EXPECT_GT(cell.bottom - cell.top, node->ascent / 2) << row << " " << column;
            left += width + g;
        }
        top += height + g;
    }
}

// The button's caption is its label; the button module lays its bounds out.
TEST_F(ObjectImagesTest, Button)
{
    SketchObject* button = Make(kRowButton, {Free(10, 10)});
    ASSERT_NE(button, nullptr);
    const char caption[] = "Animate Point";
    ASSERT_EQ(LabelSetUserText(button, caption, false), kStatusOk);
    button->detail->style = Style("DejaVu Sans", 16);
    button->color = static_cast<int32_t>(0x00A000);
    button->bounds = {30, 40, 30, 40};
    ButtonLayout(button);
    const UIMetrics& m = gUIMetrics;
    Draw(button, "button");
    const IntRect& b = button->bounds;
    // The caption's size as the module measured it.
    const int32_t w = b.right - m.buttonRightGap - b.left - m.buttonBoxWidth - 2 * m.buttonPadX - m.buttonFaceExtra;
    const int32_t h = b.bottom - m.buttonBottomGap - b.top - m.buttonFaceTop - 2 * m.buttonPadY - m.buttonFaceExtra;
    EXPECT_GT(w, 60);
    EXPECT_GT(h, 10);
    const Ink ink = InkAll();
    EXPECT_EQ(ink.left, b.left);
    EXPECT_EQ(ink.top, b.top);
    EXPECT_EQ(ink.right, b.right);
    EXPECT_EQ(ink.bottom, b.bottom);
    const int32_t face = b.left + m.buttonBoxWidth + 2;
    const int32_t middle = (b.top + b.bottom) / 2;
    EXPECT_EQ(QtDcPixel(dc_, b.left + 2, middle), 0x00A000u);  // the colour box
    EXPECT_EQ(QtDcPixel(dc_, face, middle), kColorWhite);       // the raised bevel
    EXPECT_EQ(QtDcPixel(dc_, b.right - 2, middle), kColorBlack);
    EXPECT_EQ(QtDcPixel(dc_, b.right - 1, middle), kColorBlack);  // the border
    EXPECT_EQ(QtDcPixel(dc_, b.right - 4, b.bottom - 4), 0xC0C0C0u);  // the face
    // The label's ink: dark pixels of the text, inside its line box and
    // about as wide as the caption measured.
    const int32_t labelX = b.left + m.buttonBoxWidth + m.buttonPadX + 1;
    const int32_t labelY = b.top + m.buttonFaceTop + m.buttonPadY - 1;
    const Ink label = InkWhere(dc_, face + 1, b.top + 2, b.right - 2, b.bottom - 2,
                               [](ColorRef c) { return c == kColorBlack; });
    ASSERT_FALSE(label.Empty());
    EXPECT_GE(label.left, labelX);
    EXPECT_LE(label.left - labelX, 2);
    EXPECT_LE(label.right, labelX + w);
    EXPECT_LE(labelX + w - label.right, 2);
    EXPECT_GE(label.top, labelY);
    EXPECT_LE(label.bottom, labelY + h);
}

// A selected value sits on a block of the selection colour inside a frame of
// the contrast colour, its text where the plain drawing put it.
TEST_F(ObjectImagesTest, SelectedMeasurement)
{
    SketchObject* ab = Distance({0, 0}, {3 * Cm(), 0});
    ASSERT_NE(ab, nullptr);
    GiveStyle(ab, "Liberation Serif", 24);
    ab->color = static_cast<int32_t>(kColorBlack);
    Draw(ab, "measurement_plain");
    const Ink plain = InkAll();
    const Box box = TextBox(ab);
    EXPECT_LE(std::abs(plain.bottom - Baseline(ab)), 1);  // nothing descends
    ExpectInkFills(ab, {2, 6, 1, box.bottom - Baseline(ab) + 1}, "distance");
    Draw(ab, "measurement_selected", true);
    const IntRect& b = ab->bounds;
    const Ink ink = InkAll();
    EXPECT_EQ(ink.left, b.left - 1);
    EXPECT_EQ(ink.top, b.top - 1);
    EXPECT_EQ(ink.right, b.right + 1);
    EXPECT_EQ(ink.bottom, b.bottom + 1);
    const int32_t middle = (b.top + b.bottom) / 2;
    EXPECT_EQ(QtDcPixel(dc_, b.left - 1, middle), kColorBlack);  // the frame
    EXPECT_EQ(QtDcPixel(dc_, b.right, middle), kColorBlack);
    EXPECT_EQ(QtDcPixel(dc_, b.left, middle), kColorWhite);  // the block's outline
    EXPECT_EQ(QtDcPixel(dc_, b.left + 1, b.top + 1), kSelectionBlue);
    EXPECT_EQ(QtDcPixel(dc_, b.right - 2, b.bottom - 2), kSelectionBlue);
    // Everything inside the block that is not the block's colour.
    const Ink text = InkWhere(dc_, b.left + 1, b.top + 1, b.right - 1, b.bottom - 1,
                              [](ColorRef c) { return c != kSelectionBlue; });
    EXPECT_EQ(text.left, plain.left);
    EXPECT_EQ(text.top, plain.top);
    EXPECT_EQ(text.right, plain.right);
    EXPECT_EQ(text.bottom, plain.bottom);
}

}  // namespace
