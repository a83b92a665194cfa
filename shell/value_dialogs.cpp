// The small value dialogs.
#include "shell/value_dialogs.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cstring>
#include <string>

#include "core/base/strings.h"
#include "core/geometry/graph_commands.h"
#include "core/interaction/command_host.h"
#include "core/model/sketch.h"
#include "platform/qt/code_page.h"
#include "platform/qt/window_services.h"
#include "shell/construction_dialogs.h"
#include "shell/prop_sheet.h"
#include "shell/resource_strings.h"
#include "shell/smart_edit.h"

namespace {

constexpr uint32_t kUnitWords = 7;
constexpr uint16_t kWordRadians = 5;
constexpr uint16_t kWordDegrees = 6;
constexpr uint16_t kWordPixels = 2;
constexpr uint16_t kWordCentimetres = 3;
constexpr uint16_t kWordInches = 4;
constexpr size_t kTitleMax = 255;

// One slot per dialog kind, with static storage, so a position outlasts the dialog object that
// stored it.
DialogPositionSlot gParameterPosition;
DialogPositionSlot gPlotPosition;
DialogPositionSlot gAddTablePosition;
DialogPositionSlot gRemoveTablePosition;

QString UnitWord(uint16_t entry)
{
    return CodePageToQString(ListString(kUnitWords, entry));
}

const Sketch* FrontSketch()
{
    // Can still be null when neither sketch exists; the caller has to test for that.
    return gFrontSketch ? gFrontSketch : gCurrentSketch;
}

bool ExchangeAll(QWidget* dialog, std::initializer_list<std::pair<int32_t, ControlField*>> fields, bool save)
{
    // Fields are exchanged in list order and the first refusal ends the run: earlier fields have
    // already been exchanged, later ones are untouched. The exchange call takes the opposite of
    // save.
    for (const auto& [id, field] : fields)
        if (!ExchangeControlField(dialog, id, field, !save, true))
            return false;
    return true;
}

}  // namespace

// ---- New Parameter

CNewParamDlg::CNewParamDlg(ControlField* fields, DialogApplyFn apply) : CVRKDialog(fields, apply, false)
{
    setWindowTitle("Parameter");
    auto* column = new QVBoxLayout(this);
    auto* grid = new QGridLayout;
    grid->addWidget(new QLabel("Name"), 0, 0);
    grid->addWidget(new QLabel("Value"), 0, 2);
    grid->addWidget(WithControlId(new QLineEdit, kParamNameId), 1, 0);
    grid->addWidget(new QLabel("="), 1, 1);
    m_value = WithControlId(new SmartEdit, kParamValueId);
    m_value->setFont(SymbolFont());
    grid->addWidget(m_value, 1, 2);
    m_unitWord = WithControlId(new QLabel, kParamUnitWordId);
    ReserveLabelWidth(m_unitWord, "radians");
    grid->addWidget(m_unitWord, 1, 3);
    column->addLayout(grid);

    const Sketch* sketch = FrontSketch();
    // Without a sketch both units fall back to 0, which gives radians and pixels below.
    const int32_t angleUnit = sketch ? sketch->prefs.angleUnit : 0;
    const int32_t distanceUnit = sketch ? sketch->prefs.distanceUnit : 0;
    auto* units = WithControlId(new QGroupBox("Units"), kParamUnitsBoxId);
    auto* radios = new QHBoxLayout(units);
    // Angle units 1 and 2 both read "degrees" here. A distance unit other than 0 or 1 reads as
    // inches.
    const std::pair<int32_t, QString> choices[] = {
        {kParamNoUnitId, "none"},
        {kParamAngleId, UnitWord(angleUnit == 0 ? kWordRadians : kWordDegrees)},
        {kParamDistanceId,
         UnitWord(distanceUnit == 0 ? kWordPixels : distanceUnit == 1 ? kWordCentimetres : kWordInches)},
    };
    for (const auto& [id, text] : choices) {
        auto* radio = WithControlId(new QRadioButton(text), id);
        // A click changes only the word beside the value; the choice reaches the record when
        // UpdateData saves.
        connect(radio, &QAbstractButton::clicked, this, [this, id] { ShowUnitWord(id); });
        radios->addWidget(radio);
    }
    column->addWidget(units);
    column->addWidget(DialogButtonRow(this, {{kIdOk, "OK"}, {kIdCancel, "Cancel"}, {kIdHelp, "&Help"}}));

    // The caller may pass a title in the fourth field; null keeps "Parameter". The length is
    // capped at 255 bytes, so the scan stops there even if no terminator turns up.
    const char* title = fields[3].value.text;
    if (title)
        SetTitle(CodePageToQString(std::string_view(title, strnlen(title, kTitleMax))));
    // When the unit field is not enabled the radios still exist but their box is hidden, and
    // showEvent moves the focus to the value.
    units->setVisible((fields[2].flags & kFieldEnabled) != 0);
}

bool CNewParamDlg::RememberedPosition(bool store, QPoint* point)
{
    return gParameterPosition.Remember(store, point);
}

bool CNewParamDlg::UpdateData(bool save)
{
    ControlField* f = Fields();
    // The value goes first, so when it is refused neither the name nor the unit is saved. The unit
    // field is tied to the first radio of its run.
    const bool ok =
        ExchangeAll(this, {{kParamValueId, &f[0]}, {kParamNameId, &f[1]}, {kParamNoUnitId, &f[2]}}, save);
    // Relies on the unit radios' ids running on from kParamNoUnitId. The clamp keeps a stored unit
    // such as 5 on the last radio, 2.
    if (!save)
        ShowUnitWord(kParamNoUnitId + std::clamp(f[2].value.whole, 0, 2));
    return ok;
}

void CNewParamDlg::ShowUnitWord(int32_t radio)
{
    // The word is copied from the radio's own text, so the two always agree. "none" and a missing
    // radio both leave it blank.
    const auto* button = qobject_cast<const QAbstractButton*>(FindControlById(this, radio));
    m_unitWord->setText(radio == kParamNoUnitId || !button ? QString() : button->text());
}

// Without a unit to choose, the value is what there is to edit.
void CNewParamDlg::showEvent(QShowEvent* event)
{
    // The base class goes first so that the focus set below is the one that stays.
    CVRKDialog::showEvent(event);
    if (Fields()[2].flags & kFieldEnabled)
        return;
    m_value->setFocus();
    m_value->selectAll();
}

// ---- Plot Points

CPlotPointsDlg::CPlotPointsDlg(ControlField* record, DialogApplyFn apply) : CVRKDialog(record, apply, false)
{
    setWindowTitle("Plot Points");
    auto* column = new QVBoxLayout(this);
    auto* form = new QGroupBox("Plot As");
    auto* radios = new QVBoxLayout(form);
    for (const auto& [id, text] : {std::pair{kPlotRectangularId, "&Rectangular (x, y)"}, {kPlotPolarId, "&Polar (r, theta)"}}) {
        auto* radio = WithControlId(new QRadioButton(text), id);
        connect(radio, &QAbstractButton::clicked, this, [this] { OnForm(); });
        radios->addWidget(radio);
    }
    column->addWidget(form);

    auto* row = new QHBoxLayout;
    m_first = WithControlId(new SmartEdit, kPlotFirstId);
    m_second = WithControlId(new SmartEdit, kPlotSecondId);
    row->addWidget(new QLabel("("));
    row->addWidget(m_first);
    row->addWidget(new QLabel(","));
    row->addWidget(m_second);
    auto* close = WithControlId(new QLabel(")"), kPlotCloseId);
    // UpdateData swaps this text with the form and the angle unit; the reserved width keeps the
    // edits from shifting when it does.
    ReserveLabelWidth(close, ResourceQString(kStrCloseRadians));
    row->addWidget(close);
    column->addLayout(row);
    for (SmartEdit* edit : {m_first, m_second}) {
        edit->setFont(SymbolFont());
        edit->onNumberChanged = [this] { RefreshPlotButton(); };
        // textChanged also fires when code clears or fills the edit, so the buttons follow those
        // changes as well as typing.
        connect(edit, &QLineEdit::textChanged, this, [this] { RefreshPlotButton(); });
    }

    auto* buttons = new QHBoxLayout;
    auto* help = WithControlId(new QPushButton("&Help"), kIdHelp);
    help->setAutoDefault(false);
    m_plot = WithControlId(new QPushButton("Plo&t"), kPlotPlotId);
    // Done carries the cancel id and simply rejects, because points go out through OnPlot and not
    // on closing.
    m_done = WithControlId(new QPushButton("&Done"), kIdCancel);
    connect(m_plot, &QPushButton::clicked, this, [this] { OnPlot(); });
    connect(m_done, &QPushButton::clicked, this, [this] { reject(); });
    buttons->addWidget(help);
    buttons->addStretch();
    buttons->addWidget(m_plot);
    buttons->addWidget(m_done);
    column->addLayout(buttons);
}

bool CPlotPointsDlg::RememberedPosition(bool store, QPoint* point)
{
    return gPlotPosition.Remember(store, point);
}

bool CPlotPointsDlg::UpdateData(bool save)
{
    ControlField* f = Fields();
    if (save) {
        // Stored as 1 for rectangular and 0 for polar, before the coordinates are checked. OnForm
        // needs that order: the new form must reach the record even when a coordinate is refused.
        f[kPlotFieldForm].value.whole = qobject_cast<QAbstractButton*>(FindControlById(this, kPlotRectangularId))
                                            ->isChecked();
        double first = 0;
        double second = 0;
        // Both numbers are read into locals first, so the record receives the pair or neither. A
        // refused first coordinate leaves the second unread.
        if (!m_first->GetValue(&first, true) || !m_second->GetValue(&second, true))
            return false;
        f[kPlotFieldFirst].value.real = first;
        f[kPlotFieldSecond].value.real = second;
        return true;
    }
    const bool rectangular = f[kPlotFieldForm].value.whole == 1;
    qobject_cast<QAbstractButton*>(FindControlById(this, rectangular ? kPlotRectangularId : kPlotPolarId))
        ->setChecked(true);
    // No sketch counts as radians; an angle unit other than 0 gets the degrees ending.
    const bool radians = !gCurrentSketch || gCurrentSketch->prefs.angleUnit == 0;
    const int32_t close = rectangular ? kStrCloseRectangular : radians ? kStrCloseRadians : kStrCloseDegrees;
    qobject_cast<QLabel*>(FindControlById(this, kPlotCloseId))->setText(ResourceQString(close));
    m_first->SetValue(f[kPlotFieldFirst].value.real);
    m_second->SetValue(f[kPlotFieldSecond].value.real);
    RefreshPlotButton();
    return true;
}

void CPlotPointsDlg::RefreshPlotButton()
{
    // Tests only that something was typed; whether it is a number is settled when the record is
    // saved.
    const bool both = !m_first->text().isEmpty() && !m_second->text().isEmpty();
    m_plot->setEnabled(both);
    // Enter follows the default button: it plots once both coordinates are filled and closes the
    // dialog otherwise. Auto-default has to move too, or a focused button could claim the default
    // back.
    m_plot->setAutoDefault(both);
    m_plot->setDefault(both);
    m_done->setAutoDefault(!both);
    m_done->setDefault(!both);
    m_plot->setText(Fields()[kPlotFieldPoint].value.pointer ? "&Edi&t" : "Plo&t");
}

// A refused coordinate plots nothing and keeps what was typed.
void CPlotPointsDlg::OnPlot()
{
    ControlField* f = Fields();
    // Set before the exchange so that it is already in the record when the record is applied. A
    // refusal takes it back, otherwise a later save from OnForm would carry a leftover request to
    // plot.
    f[kPlotFieldApplyNow].value.whole = 1;
    if (!ExchangeRecord(true)) {
        f[kPlotFieldApplyNow].value.whole = 0;
        return;
    }
    // The reload writes the record's numbers into the edits, so they can be cleared only after it.
    // The focus then returns to the first edit, ready for the next pair.
    ExchangeRecord(false);
    m_first->clear();
    m_second->clear();
    RefreshPlotButton();
    m_first->setFocus();
}

void CPlotPointsDlg::OnForm()
{
    // Saving stores the new form, and loading then changes the closing text to match it.
    ExchangeRecord(true);
    ExchangeRecord(false);
}

// ---- Add and Remove Table Data

CTableDataDlg::CTableDataDlg(ControlField* fields, DialogApplyFn apply, DialogPositionSlot* slot)
    : CVRKDialog(fields, apply, false), m_slot(slot)
{
}

bool CTableDataDlg::RememberedPosition(bool store, QPoint* point)
{
    // Only a pointer to the slot is kept, so the slot must outlive the dialog; both subclasses
    // pass one with static storage.
    return m_slot->Remember(store, point);
}

void CTableDataDlg::CheckChoice(int32_t id)
{
    // After a click the radio is already checked; setting it here lets the method work when called
    // directly too. setChecked emits no clicked, so this does not call itself.
    if (auto* radio = qobject_cast<QAbstractButton*>(FindControlById(this, id)))
        radio->setChecked(true);
    ExchangeRecord(true);
}

QAbstractButton* CTableDataDlg::AddChoice(int32_t id, const char* text)
{
    auto* radio = WithControlId(new QRadioButton(text), id);
    connect(radio, &QAbstractButton::clicked, this, [this, id] { CheckChoice(id); });
    return radio;
}

CAddTableDataDlg::CAddTableDataDlg(ControlField* fields, DialogApplyFn apply)
    : CTableDataDlg(fields, apply, &gAddTablePosition)
{
    setWindowTitle("Add Table Data");
    auto* column = new QVBoxLayout(this);
    column->addWidget(AddChoice(kTableAddOneId, "Add One Entry Now"));
    auto* many = new QHBoxLayout;
    // This radio sits in a nested layout, yet its parent is still the dialog, as for the one
    // above. That shared parent is what makes Qt keep the two exclusive.
    many->addWidget(AddChoice(kTableAddManyId, "Add"));
    // The count is whole, so its edit is given just the ten digits to accept.
    auto* entries = WithControlId(new SmartEdit("0123456789"), kTableEntriesId);
    entries->setFont(SymbolFont());
    many->addWidget(entries);
    many->addWidget(new QLabel("Entries As Values Change,"));
    column->addLayout(many);
    auto* every = new QHBoxLayout;
    every->addWidget(new QLabel("Adding 1 Entry Every"));
    auto* seconds = WithControlId(new SmartEdit, kTableSecondsId);
    seconds->setFont(SymbolFont());
    every->addWidget(seconds);
    every->addWidget(new QLabel("Second(s)"));
    column->addLayout(every);
    column->addWidget(new QLabel("Shortcut: To Add One Entry, double-click a table."));
    column->addWidget(DialogButtonRow(this, {{kIdOk, "OK"}, {kIdCancel, "Cancel"}, {kIdHelp, "&Help"}}));
}

bool CAddTableDataDlg::UpdateData(bool save)
{
    ControlField* f = Fields();
    if (!ExchangeAll(this, {{kTableAddOneId, &f[0]}, {kTableEntriesId, &f[1]}, {kTableSecondsId, &f[2]}}, save))
        return false;
    // Runs after saving as well as loading. Since a radio click saves through CheckChoice, the two
    // edits turn on or off at once. A refused exchange returns earlier and leaves them as they
    // were.
    const bool asValuesChange = f[0].value.whole == 1;
    EnableDlgItem(kTableEntriesId, asValuesChange);
    EnableDlgItem(kTableSecondsId, asValuesChange);
    return true;
}

CRemoveTableDataDlg::CRemoveTableDataDlg(ControlField* fields, DialogApplyFn apply)
    : CTableDataDlg(fields, apply, &gRemoveTablePosition)
{
    setWindowTitle("Remove Table Data");
    auto* column = new QVBoxLayout(this);
    column->addWidget(AddChoice(kTableRemoveLastId, "Remove Last Entry"));
    column->addWidget(AddChoice(kTableRemoveAllId, "Remove All Table Entries"));
    auto* shortcut =
        new QLabel("Shortcut: To Remove Last Entry, hold down the Shift key while double-clicking a table.");
    shortcut->setWordWrap(true);
    column->addWidget(shortcut);
    column->addWidget(DialogButtonRow(this, {{kIdOk, "OK"}, {kIdCancel, "Cancel"}, {kIdHelp, "&Help"}}));
}

bool CRemoveTableDataDlg::UpdateData(bool save)
{
    // One field serves both radios and is tied to the first of them.
    return ExchangeAll(this, {{kTableRemoveLastId, &Fields()[0]}}, save);
}

// ---- Create New Tool

CNewToolDlg::CNewToolDlg(QWidget* parent) : QDialog(parent)
{
    auto* column = new QVBoxLayout(this);
    m_promptLabel = WithControlId(new QLabel("Tool Name:"), kToolPromptId);
    m_nameEdit = WithControlId(new QLineEdit, kToolNameId);
    m_scriptView = WithControlId(new QCheckBox("&Show Script View"), kToolScriptViewId);
    // Takes effect at the click, not on OK, so cancelling the dialog does not turn it back.
    connect(m_scriptView, &QAbstractButton::clicked, this, [](bool on) { ShowScriptView(on ? 1 : 0); });
    column->addWidget(m_promptLabel);
    column->addWidget(m_nameEdit);
    column->addWidget(m_scriptView);
    column->addWidget(DialogButtonRow(this, {{kIdOk, "OK"}, {kIdCancel, "Cancel"}}));
}

int CNewToolDlg::DoModal()
{
    // The caller fills m_title, m_prompt and m_name beforehand. m_name changes only when the
    // dialog is accepted, so after a cancel it still holds the suggested name.
    setWindowTitle(m_title);
    m_promptLabel->setText(m_prompt);
    m_nameEdit->setText(m_name);
    m_nameEdit->selectAll();
    m_scriptView->setChecked(IsScriptViewVisible());
    if (exec() != QDialog::Accepted)
        return kIdCancel;
    m_name = m_nameEdit->text();
    return kIdOk;
}

bool NewToolPrompt(const char* caption, const char* label, char* text, int32_t capacity)
{
    // There must be room for at least the terminating zero.
    if (!text || capacity <= 0)
        return false;
    CNewToolDlg dialog(GetMainWindowHandle());
    dialog.m_title = CodePageToQString(caption ? caption : "");
    dialog.m_prompt = CodePageToQString(label ? label : "");
    // The buffer holds the suggested name on entry and the result on return. The scan stops at the
    // capacity, so a full buffer without a terminator is not overrun.
    dialog.m_name = CodePageToQString(std::string_view(text, strnlen(text, static_cast<size_t>(capacity))));
    if (dialog.DoModal() != kIdOk)
        return false;
    const std::string bytes = CodePageFromQString(dialog.m_name);
    // One byte is kept for the terminator: with capacity 8, a name of 10 bytes stores 7 and puts
    // the zero at index 7. The limit counts code page bytes, not characters.
    const size_t n = std::min(bytes.size(), static_cast<size_t>(capacity) - 1);
    std::memcpy(text, bytes.data(), n);
    text[n] = 0;
    return true;
}
