// The small value dialogs opened by their commands on the two-point document:
// a new parameter and its editing, plotting points one after another, adding
// and removing table data, and the new tool's name with the Script View box.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QPushButton>

#include "core/geometry/graph_commands.h"
#include "core/geometry/point.h"
#include "core/interaction/command_host.h"
#include "core/model/constructions.h"
#include "core/model/kinds.h"
#include "core/text/labels.h"
#include "core/text/tables.h"
#include "core/values/parameters.h"
#include "platform/qt/host_registry.h"
#include "platform/qt/window_services.h"
#include "shell/value_dialogs.h"
#include "construction_dialog_fixture.h"

namespace {

// Drives each value dialog the way a user would and checks what it leaves on the page. A test
// first hands WhenShown a handler, then runs the command or function that opens the dialog; the
// handler types, clicks and checks while the dialog is up, and finishes by closing it. The handler
// has to be registered before the opening call, because the test goes on to its own checks only
// once that call has returned. The class's helpers find the results by scanning the page's
// objects, and build the table that the two table tests start from.
class ValueDialogs : public ConstructionDialogTest {
public:
    // Parameters share kClassCalculation with other objects, so the class alone does not pick them
    // out and ParamIsParameter has to filter the scan.
    std::vector<SketchObject*> Parameters() const
    {
        std::vector<SketchObject*> found;
        SketchScope scope(Page());
        for (SketchObject* o : ObjectsOfClass(kClassCalculation))
            if (ParamIsParameter(o))
                found.push_back(o);
        return found;
    }
    // Counts the points made by one construction row. The row is what tells a point plotted by
    // rectangular coordinates from a polar one, since both have kClassPoint.
    int PointsOfRow(int32_t row) const
    {
        int count = 0;
        for (SketchObject* o : ObjectsOfClass(kClassPoint))
            count += o->row == row;
        return count;
    }
    // A table of the distance between the two points, selected.
    SketchObject* MakeTable()
    {
        // Each command works on the selection left by the step before: two points give a distance,
        // and the distance gives a table. front() is the new object only while the page held none
        // of that class before, so call this once per test. A command that fails or makes nothing
        // gives null, which callers must check.
        Select({Object(doc, 0), Object(doc, 1)});
        if (!RunCommand(CMD_MEASURE_DISTANCE) || ObjectsOfClass(kClassMeasurement).empty())
            return nullptr;
        Select({ObjectsOfClass(kClassMeasurement).front()});
        if (!RunCommand(CMD_TABULATE) || ObjectsOfClass(kClassDataTable).empty())
            return nullptr;
        SketchObject* table = ObjectsOfClass(kClassDataTable).front();
        Select({table});
        return table;
    }
    // Being the default is a property of QPushButton alone, while Checked below takes
    // QAbstractButton so that it serves radio buttons and check boxes alike.
    static bool IsDefault(QWidget* dialog, int32_t id) { return Control<QPushButton>(dialog, id)->isDefault(); }
    static bool Checked(QWidget* dialog, int32_t id) { return Control<QAbstractButton>(dialog, id)->isChecked(); }
};

TEST_F(ValueDialogs, ANewParameterTakesTheTypedNameAndValue)
{
    WhenShown<CNewParamDlg>([](CNewParamDlg* dialog) {
        EXPECT_TRUE(Shown(dialog, kParamUnitsBoxId));
        EXPECT_TRUE(Checked(dialog, kParamNoUnitId));
        EXPECT_TRUE(Text(dialog, kParamUnitWordId).isEmpty());
        Type(dialog, kParamNameId, "speed");
        // The field takes an expression, not just a plain number: 5/2 becomes the value 2.5
        // checked below.
        Type(dialog, kParamValueId, "5/2");
        Screenshot(dialog, "new_parameter");
        Click(dialog, kIdOk);
    });
    ASSERT_TRUE(RunCommand(CMD_NEW_PARAMETER));
    const std::vector<SketchObject*> parameters = Parameters();
    ASSERT_EQ(parameters.size(), 1u);
    SketchScope scope(Page());
    EXPECT_DOUBLE_EQ(ParamGetValue(parameters[0]), 2.5);
    int32_t length = 0;
    const char* label = GetObjectLabel(parameters[0], 6, &length);
    // The label is built from pointer and length, so the check does not rely on a terminating
    // zero.
    EXPECT_EQ(std::string(label, static_cast<size_t>(length)), "speed");
}

TEST_F(ValueDialogs, TheChosenUnitShowsItsWordBesideTheValue)
{
    // Set before the command runs, because the dialog takes the words on its unit buttons from
    // these preferences: here "degrees" and "cm".
    Page()->prefs.angleUnit = 1;
    Page()->prefs.distanceUnit = 1;
    WhenShown<CNewParamDlg>([](CNewParamDlg* dialog) {
        EXPECT_EQ(Text(dialog, kParamAngleId), "degrees");
        EXPECT_EQ(Text(dialog, kParamDistanceId), "cm");
        Click(dialog, kParamAngleId);
        EXPECT_EQ(Text(dialog, kParamUnitWordId), "degrees");
        Click(dialog, kParamDistanceId);
        EXPECT_EQ(Text(dialog, kParamUnitWordId), "cm");
        // Name and value are left untouched, so this also shows that what the dialog proposes is
        // accepted as it stands.
        Click(dialog, kIdOk);
    });
    ASSERT_TRUE(RunCommand(CMD_NEW_PARAMETER));
    const std::vector<SketchObject*> parameters = Parameters();
    ASSERT_EQ(parameters.size(), 1u);
    // The last unit clicked decides the kind: angle was chosen first, then distance.
    EXPECT_TRUE(KindIsA(parameters[0]->kind, kKindDistanceParameter));
}

TEST_F(ValueDialogs, EditingAParameterOffersNoUnitAndStartsOnTheValue)
{
    // Filled by the first handler through its reference. The second handler copies it, which works
    // because that lambda is created only after the first dialog has closed.
    int newHeight = 0;
    WhenShown<CNewParamDlg>([&newHeight](CNewParamDlg* dialog) {
        newHeight = dialog->height();
        Click(dialog, kIdOk);
    });
    ASSERT_TRUE(RunCommand(CMD_NEW_PARAMETER));
    ASSERT_EQ(Parameters().size(), 1u);
    SketchObject* parameter = Parameters()[0];
    WhenShown<CNewParamDlg>([newHeight](CNewParamDlg* dialog) {
        EXPECT_LT(dialog->height(), newHeight);
        EXPECT_FALSE(Shown(dialog, kParamUnitsBoxId));
        EXPECT_FALSE(Shown(dialog, kParamAngleId));
        auto* value = Control<QLineEdit>(dialog, kParamValueId);
        // The whole value is selected at the start, so a user's typing replaces it.
        EXPECT_EQ(value->selectedText(), value->text());
        Screenshot(dialog, "edit_parameter");
        Type(dialog, kParamValueId, "7");
        Click(dialog, kIdOk);
    });
    // ParamEditDialog is called directly here instead of through a command, so the test makes the
    // page current itself.
    SketchScope scope(Page());
    ASSERT_TRUE(ParamEditDialog(parameter, nullptr, nullptr, 0));
    EXPECT_DOUBLE_EQ(ParamGetValue(parameter), 7);
}

TEST_F(ValueDialogs, PlotPointsPlotsOnePointAfterAnother)
{
    Page()->prefs.angleUnit = 1;  // degrees
    WhenShown<CPlotPointsDlg>([this](CPlotPointsDlg* dialog) {
        EXPECT_TRUE(Checked(dialog, kPlotRectangularId));
        // The text after the second field follows the coordinate kind: a bare bracket for
        // rectangular, a degree sign before it for polar with this angle unit.
        EXPECT_EQ(Text(dialog, kPlotCloseId), ")");
        Type(dialog, kPlotFirstId, "3");
        Type(dialog, kPlotSecondId, "4");
        EXPECT_TRUE(IsDefault(dialog, kPlotPlotId));
        Click(dialog, kPlotPlotId);
        // The point exists while the dialog is still open; Plot does not wait for the dialog to
        // close.
        EXPECT_EQ(PointsOfRow(kRowPlotRectangular), 1);
        // Emptied, so Plot is off and Enter would close.
        EXPECT_TRUE(Control<QLineEdit>(dialog, kPlotFirstId)->text().isEmpty());
        EXPECT_FALSE(Enabled(dialog, kPlotPlotId));
        EXPECT_TRUE(IsDefault(dialog, kIdCancel));

        Click(dialog, kPlotPolarId);
        EXPECT_EQ(Text(dialog, kPlotCloseId), QString::fromUtf8("\u00B0 )"));
        Type(dialog, kPlotFirstId, "2");
        Type(dialog, kPlotSecondId, "90");
        Screenshot(dialog, "plot_points_polar");
        // Return presses the default button. With both fields filled that is Plot, so the polar
        // point is made and the dialog stays open.
        QTest::keyClick(Control(dialog, kPlotSecondId), Qt::Key_Return);
        EXPECT_TRUE(dialog->isVisible());
        EXPECT_EQ(PointsOfRow(kRowPlotPolar), 1);

        Type(dialog, kPlotFirstId, "5");  // the second stays empty
        // With one field empty Cancel is the default, so the same key now closes the dialog. The
        // counts after the command show that the lone 5 plotted nothing.
        QTest::keyClick(Control(dialog, kPlotFirstId), Qt::Key_Return);
        EXPECT_FALSE(dialog->isVisible());
    });
    ASSERT_TRUE(RunCommand(CMD_PLOT_POINTS));
    EXPECT_EQ(PointsOfRow(kRowPlotRectangular), 1);
    EXPECT_EQ(PointsOfRow(kRowPlotPolar), 1);
}

TEST_F(ValueDialogs, EditingAPlottedPointChangesItInPlace)
{
    WhenShown<CPlotPointsDlg>([](CPlotPointsDlg* dialog) {
        Type(dialog, kPlotFirstId, "3");
        Type(dialog, kPlotSecondId, "4");
        Click(dialog, kPlotPlotId);
        // Cancel only closes the dialog; the point already plotted stays.
        Click(dialog, kIdCancel);
    });
    ASSERT_TRUE(RunCommand(CMD_PLOT_POINTS));
    std::vector<SketchObject*> plotted;
    for (SketchObject* o : ObjectsOfClass(kClassPoint))
        if (o->row == kRowPlotRectangular)
            plotted.push_back(o);
    ASSERT_EQ(plotted.size(), 1u);
    Select({plotted[0]});
    WhenShown<CPlotPointsDlg>([](CPlotPointsDlg* dialog) {
        EXPECT_EQ(Text(dialog, kPlotPlotId), "&Edi&t");
        Type(dialog, kPlotSecondId, "-2");
        Click(dialog, kPlotPlotId);
        EXPECT_EQ(Text(dialog, kPlotPlotId), "Plo&t");  // the next one is a new point
        Click(dialog, kIdCancel);
    });
    SketchScope scope(Page());
    PlotPointsCommand(1);
    // Still one point of this row: the edit changed the selected point and did not add a second.
    EXPECT_EQ(PointsOfRow(kRowPlotRectangular), 1);
    double values[2] = {};
    ASSERT_TRUE(PointLoadParams(plotted[0], values, 4));
    EXPECT_EQ(values[0], 3);  // shown and left as it was
    EXPECT_EQ(values[1], -2);
}

TEST_F(ValueDialogs, AddTableDataAddsOneEntryNowOrEntriesAsValuesChange)
{
    SketchObject* table = MakeTable();
    ASSERT_NE(table, nullptr);
    // Read first, so the check does not depend on how many rows a new table starts with.
    const int32_t rows = TableData(table)->rows;
    WhenShown<CAddTableDataDlg>([](CAddTableDataDlg* dialog) {
        EXPECT_TRUE(Checked(dialog, kTableAddOneId));
        EXPECT_FALSE(Enabled(dialog, kTableEntriesId));
        EXPECT_FALSE(Enabled(dialog, kTableSecondsId));
        Click(dialog, kTableAddManyId);
        EXPECT_TRUE(Enabled(dialog, kTableEntriesId));
        EXPECT_TRUE(Enabled(dialog, kTableSecondsId));
        Click(dialog, kTableAddOneId);
        EXPECT_FALSE(Enabled(dialog, kTableEntriesId));
        Click(dialog, kIdOk);
    });
    ASSERT_TRUE(RunCommand(CMD_ADD_TABLE_DATA));
    EXPECT_EQ(TableData(table)->rows, rows + 1);

    WhenShown<CAddTableDataDlg>([](CAddTableDataDlg* dialog) {
        Click(dialog, kTableAddManyId);
        Type(dialog, kTableEntriesId, "5x");  // the letter is refused
        // Half a second is stored as an interval of 500, so the field is in seconds and the table
        // keeps milliseconds.
        Type(dialog, kTableSecondsId, "1/2");
        EXPECT_EQ(Control<QLineEdit>(dialog, kTableEntriesId)->text(), "5");
        Screenshot(dialog, "add_table_data");
        Click(dialog, kIdOk);
    });
    ASSERT_TRUE(RunCommand(CMD_ADD_TABLE_DATA));
    // Only the pending request is checked: five rows still to add, not rows already added.
    EXPECT_EQ(TableData(table)->rowsToAdd, 5);
    EXPECT_EQ(TableData(table)->interval, 500);
}

TEST_F(ValueDialogs, RemoveTableDataRemovesTheLastEntryOrAll)
{
    SketchObject* table = MakeTable();
    ASSERT_NE(table, nullptr);
    {
        SketchScope scope(Page());
        // Gives the table several rows, so that removing the last one leaves data for the second
        // dialog to clear.
        for (int i = 0; i < 3; ++i)
            TableAddRowCommand(table);
    }
    const int32_t rows = TableData(table)->rows;
    WhenShown<CRemoveTableDataDlg>([](CRemoveTableDataDlg* dialog) {
        EXPECT_TRUE(Checked(dialog, kTableRemoveLastId));
        Click(dialog, kIdOk);
    });
    ASSERT_TRUE(RunCommand(CMD_REMOVE_TABLE_DATA));
    EXPECT_EQ(TableData(table)->rows, rows - 1);

    WhenShown<CRemoveTableDataDlg>([](CRemoveTableDataDlg* dialog) {
        Click(dialog, kTableRemoveAllId);
        EXPECT_TRUE(Checked(dialog, kTableRemoveAllId));
        Screenshot(dialog, "remove_table_data");
        Click(dialog, kIdOk);
    });
    ASSERT_TRUE(RunCommand(CMD_REMOVE_TABLE_DATA));
    EXPECT_EQ(TableHasData(table), 0);
}

// The Script View bar as the host services see it.
QWidget* gScriptViewBar = nullptr;

TEST_F(ValueDialogs, TheNewToolsScriptViewBoxShowsAndHidesTheBarAtOnce)
{
    // gHostShell is shared by the whole program, so it is put back at the end. The checks in this
    // test are EXPECTs, which let it run on to that point after a failure.
    const HostShellServices saved = gHostShell;
    QWidget bar;
    // The hook below captures nothing and so reaches the local bar through this global, which must
    // be cleared before bar goes out of scope.
    gScriptViewBar = &bar;
    gHostShell.bar = [](HostBar which) { return which == kBarScriptView ? gScriptViewBar : nullptr; };
    // The bar is visible before the dialog opens, and the box is expected to start checked to
    // match.
    bar.show();
    WhenShown<CNewToolDlg>([&bar](CNewToolDlg* dialog) {
        EXPECT_EQ(dialog->windowTitle(), "New Tool");
        EXPECT_EQ(Text(dialog, kToolPromptId), "Tool Name:");
        EXPECT_EQ(Control<QLineEdit>(dialog, kToolNameId)->text(), "Tool #1");
        EXPECT_TRUE(Control<QCheckBox>(dialog, kToolScriptViewId)->isChecked());
        Click(dialog, kToolScriptViewId);
        // The bar is already hidden before OK is clicked.
        EXPECT_FALSE(bar.isVisible());
        EXPECT_TRUE(dialog->isVisible());
        Type(dialog, kToolNameId, "Squares");
        Screenshot(dialog, "new_tool");
        Click(dialog, kIdOk);
    });
    // The buffer works both ways: it supplies the proposed name and receives the typed one.
    char name[32] = "Tool #1";
    EXPECT_TRUE(HostPromptText("New Tool", "Tool Name:", name, sizeof name));
    EXPECT_STREQ(name, "Squares");
    EXPECT_FALSE(IsScriptViewVisible());
    gHostShell = saved;
    gScriptViewBar = nullptr;
}

}  // namespace
