// Copying a selection in one document and pasting the private type into
// another builds the same objects there. Through the Edit menu's items: the
// plot of the function example copies with the function and the coordinate
// system it is drawn from, and an object of every construction row and every
// class, copied alone, pastes into its own document and into a new one.
#include <gtest/gtest.h>

#include <QClipboard>
#include <QImage>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMimeData>

#include <cmath>
#include <string>
#include <vector>

#include "../files/every_row_sketch.h"
#include "core/data/constructions.h"
#include "core/files/document_file.h"
#include "core/geometry/coord_system.h"
#include "core/geometry/path.h"
#include "core/interaction/clipboard_commands.h"
#include "core/model/kind_table.h"
#include "core/model/selection.h"
#include "core/values/measurements.h"
#include "platform/qt/clipboard.h"
#include "scenario_fixture_b.h"
#include "shell_fixture.h"

namespace {

std::vector<int32_t> Kinds(CVellumoxDoc* doc)
{
    std::vector<int32_t> kinds;
    for (SketchObject* o = doc->CurrentPage()->firstObject; o; o = o->next)
        kinds.push_back(o->kind);
    return kinds;
}

TEST_F(ShellTest, ASelectionCopiedInOneDocumentPastesIntoAnother)
{
    CVellumoxDoc* from = Open(path);
    ASSERT_NE(from, nullptr);
    {
        SketchScope scope(from->CurrentPage());
        SelClear();
        for (int i = 0; i < 3; ++i)
            SelAdd(Object(from, i));
        CopyCommand();
    }
    const QMimeData* data = QApplication::clipboard()->mimeData();
    ASSERT_NE(data, nullptr);
    EXPECT_TRUE(data->hasFormat(kMimeSketch) || data->hasFormat(kMimeScript)) << data->formats().join(',').toStdString();
    CVellumoxDoc* to = frame->OnFileNew();
    ASSERT_NE(to, nullptr);
    ASSERT_TRUE(Kinds(to).empty());
    {
        SketchScope scope(to->CurrentPage());
        PasteCommand();
    }
    EXPECT_EQ(Kinds(to), Kinds(from));
    ASSERT_EQ(Kinds(to).size(), 3u);
    SketchScope scope(to->CurrentPage());
    SketchObject* segment = Object(to, 2);
    EXPECT_EQ(ObjParent(segment, 0), Object(to, 0));
    EXPECT_EQ(ObjParent(segment, 1), Object(to, 1));
}

// An object of every construction row, each built from parents of the kinds
// its row asks; an object that can be defined is. Stored parameter blocks
// are made for the rows that take one.
struct CopyRowsBuilder : EveryRowBuilder {
    static constexpr double kUnitPixels = 40;

    static ListHandle Reals(std::initializer_list<double> values)
    {
        ListHandle list = 0;
        for (double v : values) {
            uint32_t words[2];
            std::memcpy(words, &v, sizeof v);
            EXPECT_TRUE(ListAppend(&list, words[0]) && ListAppend(&list, words[1]));
        }
        return list;
    }

    ListHandle Params(int32_t row, ListHandle parents)
    {
        if (row == kRowPointOnPath) {
            SketchObject* path = ObjFromHandle(ListGet(parents, 0));
            const PathInterface* ops = PathInterfaceOf(path->kind);
            if (!ops || !ops->randomParam)
                return 0;
            PathParam param{};
            RealPoint at{};
            ops->randomParam(path, false, nullptr, &param, &at);
            ListHandle list = 0;
            for (int32_t i = 0; i < ops->paramWords; ++i)
                EXPECT_TRUE(ListAppend(&list, reinterpret_cast<const uint32_t*>(&param)[i]));
            return list;
        }
        if (kConstructionTable[row].streamParams == RealParamsStream8)
            return Reals({kUnitPixels});
        if (kConstructionTable[row].streamParams == RealParamsStream16)
            return Reals({1.5, -0.75});
        return RowParams(row);
    }

    // An object of the row from distinct parents, defined when asked; null
    // when none could be made.
    SketchObject* Make(int32_t row, bool mustBeDefined)
    {
        for (int attempt = 0; attempt < 500; ++attempt) {
            ListHandle parents = RandomParents(row);
            if (!parents)
                continue;
            uint16_t count = 0;
            const uint32_t* entries = ListEntriesAndCount(parents, &count);
            // A locus is driven by a point on a path, as the Locus command asks.
            const bool driven = row != kRowLocus || ObjFromHandle(entries[0])->kind == kKindPointOnPath;
            if (!driven || !CheckDistinctParents(row, entries, count)) {
                ListFree(&parents);
                continue;
            }
            CalcRecord calc{};
            const bool defined = kConstructionTable[row].resultClass == kCalcClass && row != kDerivativeRow;
            if (defined && !FillDefinition(&calc, row == kCalcRow ? kExprCalculation : static_cast<int32_t>(Next() % 4),
                                           parents)) {
                ListFree(&parents);
                continue;
            }
            const ListHandle params = Params(row, parents);
            uint16_t status = 0;
            SketchObject* o =
                CreateObject(row, defined ? &calc : RowExtra(row), parents, params, true, false, &status);
            CalcApplyRecord(nullptr, &calc);
            // An object the sketch had already is no new object of the row.
            if (!o || (status & kCreateReused))
                continue;
            if (row == kDerivativeRow && DerivRedefine(o, true, nullptr) != kStatusOk)
                DerivRedefine(o, false, nullptr);
            RecomputeObject(o, nullptr, true);
            if (o->defined || !mustBeDefined)
                return o;
            DeleteObject(o, true, true);
        }
        return nullptr;
    }

    // Points, segments and a parameter of their own, then the rows in passes,
    // so that rows whose parents are later rows are built too, defined where
    // they can be. Pictures come from the clipboard, not from here. Answers
    // the rows not built.
    std::string Build()
    {
        for (int32_t i = 0; i < 6; ++i)
            pool.push_back(BuilderPoint(60.0 * i + 30, 40.0 * (i % 3) + 11 * i + 30));
        // Two segments, for the rows that take the ratio of two.
        for (int32_t i = 0; i < 2; ++i)
            pool.push_back(BuilderMake(kBuilderRowSegment, {pool[2 * i], pool[2 * i + 1]}));
        pool.push_back(Parameter());
        std::vector<bool> built(kConstructionCount, false);
        for (int32_t row = 1; row < kConstructionCount; ++row)
            built[row] = kConstructionTable[row].resultClass == kClassPicture;
        for (bool mustBeDefined : {true, false})
            for (bool more = true; more;) {
                more = false;
                for (int32_t row = 1; row < kConstructionCount; ++row)
                    if (!built[row])
                        if (SketchObject* o = Make(row, mustBeDefined)) {
                            pool.push_back(o);
                            built[row] = more = true;
                        }
            }
        std::string missing;
        for (int32_t row = 1; row < kConstructionCount; ++row)
            if (!built[row])
                missing += " " + std::to_string(row);
        return missing;
    }
};

class CopyPaste : public ScenarioTest {
public:
    // The window of the document comes to the front, as a click on it brings it.
    void Activate(CVellumoxDoc* document)
    {
        for (CChildFrame* child : frame->Children())
            if (child->isAncestorOf(View(document)))
                frame->findChild<QMdiArea*>()->setActiveSubWindow(qobject_cast<QMdiSubWindow*>(child->parentWidget()));
        QCoreApplication::processEvents();
        doc = document;
        ASSERT_EQ(frame->ActiveDocument(), document);
    }
    static int Count(CVellumoxDoc* document)
    {
        int n = 0;
        for (const SketchObject* o = document->CurrentPage()->firstObject; o; o = o->next)
            ++n;
        return n;
    }
    // The alerts shown since the last look, joined.
    static std::string Alerts()
    {
        std::string texts;
        for (const ShownBox& box : ShellBoxes())
            texts += box.caption + ": " + box.text + "\n";
        ShellBoxesClear();
        return texts;
    }
};

TEST_F(CopyPaste, TheFunctionExamplesPlotCopiesWithWhatItIsDrawnFrom)
{
    const QDir examples(QStringLiteral(PLANIMOND_EXAMPLES_SOURCE));
    doc = Open(examples.filePath("function-derivative.vrk"));
    ASSERT_NE(doc, nullptr);
    TheView()->resize(640, 480);
    Activate(doc);
    // The derivative's plot, 3x^2/8 - 1, where it passes (2, 0.5).
    SketchObject* system = NewestOfClass(kClassCoordSystem);
    SketchObject* plot = NewestOfClass(kClassCurve);
    ASSERT_NE(system, nullptr);
    ASSERT_NE(plot, nullptr);
    const CoordSystemClassData* c = CoordData(system);
    SelectByClicks({ClientOf({c->origin.x + 2 * c->xUnit, c->origin.y - 0.5 * c->yUnit})});
    ASSERT_TRUE(SelIsSelected(plot));
    ASSERT_EQ(plot->detail->nextSelected, nullptr);
    ASSERT_TRUE(Choose(CMD_COPY));
    EXPECT_EQ(Alerts(), "");
    const QMimeData* data = QApplication::clipboard()->mimeData();
    ASSERT_NE(data, nullptr);
    EXPECT_TRUE(data->hasFormat(kMimeScript)) << data->formats().join(',').toStdString();

    ASSERT_TRUE(Choose(CMD_NEW_SKETCH));
    QCoreApplication::processEvents();
    doc = frame->ActiveDocument();
    TheView()->resize(640, 480);
    ASSERT_TRUE(Choose(CMD_PASTE));
    EXPECT_EQ(Alerts(), "");
    Shot("copy_paste_plot");
    // Free copies of the origin and of the function f first, then the unit
    // points, axes and coordinate system, f' and its plot.
    std::vector<std::pair<int32_t, int16_t>> made;
    for (const SketchObject* o = doc->CurrentPage()->firstObject; o; o = o->next)
        made.emplace_back(o->objClass, o->row);
    const std::vector<std::pair<int32_t, int16_t>> want = {
        {kClassPoint, 0},       {kClassCalculation, 0}, {kClassPoint, 56},       {kClassAxis, 62},  {kClassPoint, 58},
        {kClassAxis, 62},       {kClassCoordSystem, 65}, {kClassCalculation, 80}, {kClassCurve, 76}};
    EXPECT_EQ(made, want);
    SketchObject* pasted = Last();
    EXPECT_TRUE(pasted->defined);
    EXPECT_TRUE(SelIsSelected(pasted));
}

TEST_F(CopyPaste, AnObjectOfEveryRowAndClassCopiedAlonePastesHereAndInANewDocument)
{
    Document* document = nullptr;
    ASSERT_EQ(NewDocument(&document, nullptr), kStatusOk);
    std::string missing;
    BuilderPage(document, [&](Sketch*) { missing = CopyRowsBuilder().Build(); });
    EXPECT_EQ(missing, "");
    const QString file = ShellTempPath("every_row.vrk");
    ASSERT_EQ(DocFileSave(QFile::encodeName(file).constData(), document, false), kStatusOk);
    FreeDocument(document);

    CVellumoxDoc* source = Open(file);
    ASSERT_NE(source, nullptr);
    doc = source;
    // A picture pasted free, one at a point and one between two points.
    QImage image(24, 16, QImage::Format_RGB32);
    image.fill(Qt::red);
    QApplication::clipboard()->setImage(image);
    QCoreApplication::processEvents();
    for (int anchors = 0; anchors < 3; ++anchors) {
        {
            SketchScope scope(source->CurrentPage());
            SelClear();
            for (int i = 0; i < anchors; ++i)
                SelAdd(Object(source, i));
        }
        ASSERT_TRUE(Choose(CMD_PASTE));
        EXPECT_EQ(Last()->objClass, kClassPicture);
        EXPECT_EQ(Last()->row, anchors == 0 ? 0 : anchors == 1 ? 86 : 87);
    }
    ASSERT_EQ(Alerts(), "");
    ASSERT_TRUE(Choose(CMD_NEW_SKETCH));
    QCoreApplication::processEvents();
    CVellumoxDoc* target = frame->ActiveDocument();
    ASSERT_NE(target, source);
    View(target)->resize(kViewWidth, kViewHeight);
    Activate(source);
    Shot("copy_paste_every_row");

    std::vector<bool> rows(kConstructionCount, false);
    std::vector<bool> classes(kClassCount, false);
    const int objects = Count(source);
    for (int i = 0; i < objects; ++i) {
        SketchObject* o = Object(source, i);
        SCOPED_TRACE("object " + std::to_string(i) + " of row " + std::to_string(o->row) + ", class " +
                     std::to_string(o->objClass));
        rows[static_cast<size_t>(o->row)] = true;
        classes[static_cast<size_t>(o->objClass)] = true;
        double value = 0;
        bool valued = false;
        {
            SketchScope scope(source->CurrentPage());
            valued = MeasGetValue(o, &value);
        }
        Activate(source);
        {
            SketchScope scope(source->CurrentPage());
            SelClear();
            SelAdd(o);
        }
        ASSERT_TRUE(Choose(CMD_COPY));
        EXPECT_EQ(Alerts(), "");
        int pasted = 0;
        for (CVellumoxDoc* into : {source, target}) {
            SCOPED_TRACE(into == source ? "into its own document" : "into a new document");
            Activate(into);
            const int before = Count(into);
            ASSERT_TRUE(Choose(CMD_PASTE));
            EXPECT_EQ(Alerts(), "");
            // The copy of the object comes last, after the ancestors it takes along.
            ASSERT_GT(Count(into), before);
            pasted = pasted ? pasted : Count(into) - before;
            EXPECT_EQ(Count(into) - before, pasted);
            {
                SketchScope scope(into->CurrentPage());
                SketchObject* copy = Last();
                EXPECT_EQ(copy->objClass, o->objClass);
                EXPECT_EQ(copy->kind, o->kind);
                EXPECT_TRUE(copy->row == o->row || copy->row == 0) << copy->row;
                EXPECT_EQ(copy->defined, o->defined);
                double copied = 0;
                EXPECT_EQ(MeasGetValue(copy, &copied), valued);
                // A value rebuilt from its ancestors' copies is the value copied.
                const bool rebuilt = valued && copy->row == o->row;
                if (rebuilt && std::isfinite(value)) {
                    EXPECT_NEAR(copied, value, 1e-6 * (1 + std::fabs(value)));
                } else if (rebuilt) {
                    EXPECT_EQ(copied, value);
                }
            }
            // Undo takes the paste back whole.
            ASSERT_TRUE(Choose(CMD_UNDO));
            EXPECT_EQ(Count(into), before);
        }
    }
    for (int32_t row = 0; row < kConstructionCount; ++row)
        EXPECT_TRUE(rows[static_cast<size_t>(row)]) << "row " << row;
    for (int32_t c = 0; c < kClassCount; ++c)
        EXPECT_TRUE(classes[static_cast<size_t>(c)]) << "class " << c;
}

}  // namespace
