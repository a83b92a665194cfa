// The transform dialogs. Controls that share a place in the dialog share a
// grid cell; the group boxes of a row lie under a transparent block that
// holds the row's controls, so that whichever box is shown frames them.
#include "shell/transform_dlg.h"

#include <QButtonGroup>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QRadioButton>
#include <QVBoxLayout>

#include <algorithm>
#include <array>

#include "core/base/strings.h"
#include "core/geometry/marks.h"
#include "core/model/sketch.h"
#include "platform/qt/code_page.h"
#include "shell/construction_dialogs.h"
#include "shell/resource_strings.h"
#include "shell/smart_edit.h"
#include "shell/value_button.h"

namespace {

// All three unit captions come from this one string list. The offsets below pick neighbouring runs
// of three entries: 5 to 7 the plain angle words, 8 to 10 the distance suffixes, 11 to 13 the
// angle suffixes.
constexpr uint32_t kUnitWords = 7;
constexpr int32_t kDistanceSuffixes = 8;  // " pixels", " cm", " in."
constexpr int32_t kAngleSuffixes = 11;    // " radians", the degree sign twice
constexpr int32_t kAngleWords = 5;        // "radians", "degrees", "directed degrees"

// Which of a value button's captions XformDefaultParam makes.
enum : int32_t {
    // These values go through ShowParam to XformDefaultParam unchanged.
    kParamHead = 0,
    kParamTail = 1,
    kParamAngle = 2,
    kParamRatio = 3,
    kParamFirstDistance = 4,
    kParamSecondDistance = 5,
    kParamCenter = 6,
};

// The one place of the three dialogs.
DialogPositionSlot gTransformPosition;

QString UnitWord(int32_t entry)
{
    return CodePageToQString(ListString(kUnitWords, static_cast<uint16_t>(entry)));
}

const SketchDefaults& Units()
{
    return gCurrentSketch->prefs;
}

// Mode bits: polar 1, rectangular 2, marked 4. Flags: 1 hidden while the
// row's choice is not the current one, 2 enabled even then.
struct VisibilityRow {
    int32_t id;
    uint8_t modes;
    // One bit per radio choice: 0x01 fixed and 0x02 marked first distance, 0x04 fixed and 0x08
    // marked angle, 0x10 fixed and 0x20 marked second distance. A row is current when it shares a
    // bit with the choices UpdateControls puts together.
    uint8_t choices;
    uint8_t flags;
};

constexpr uint8_t kHideOther = 1;
constexpr uint8_t kEnableOther = 2;

// A frame lists both bits of its pair, such as 0x03, so it stays up whichever radio is chosen. The
// Mark radios have no flags: they stay visible when not chosen, and UpdateControls settles
// afterwards whether they are enabled. A new control that depends on the mode needs a row here, or
// the layout loop leaves it alone.
constexpr std::array kTranslateRows = {
    VisibilityRow{kXfFixedFirst, 3, 0x01, kEnableOther},
    VisibilityRow{kXfMarkFirst, 3, 0x02, 0},
    VisibilityRow{kXfFirstDistance, 3, 0x01, kHideOther},
    VisibilityRow{kXfFirstUnit, 3, 0x01, kHideOther},
    VisibilityRow{kXfMarkedFirst, 3, 0x02, kHideOther},
    VisibilityRow{kXfHorizontal, 2, 0x03, kHideOther},
    VisibilityRow{kXfBy, 1, 0x03, kHideOther},
    VisibilityRow{kXfFixedSecond, 2, 0x10, kEnableOther},
    VisibilityRow{kXfMarkSecond, 2, 0x20, 0},
    VisibilityRow{kXfSecondDistance, 2, 0x10, kHideOther},
    VisibilityRow{kXfSecondUnit, 2, 0x10, kHideOther},
    VisibilityRow{kXfMarkedSecond, 2, 0x20, kHideOther},
    VisibilityRow{kXfVertical, 2, 0x30, kHideOther},
    VisibilityRow{kXfFixedAngle, 1, 0x04, kEnableOther},
    VisibilityRow{kXfMarkAngle, 1, 0x08, 0},
    VisibilityRow{kXfAngle, 1, 0x04, kHideOther},
    VisibilityRow{kXfAngleUnit, 1, 0x04, kHideOther},
    VisibilityRow{kXfMarkedAngle, 1, 0x08, kHideOther},
    VisibilityRow{kXfAt, 1, 0x0C, kHideOther},
    VisibilityRow{kXfFrom, 4, 0xFF, kHideOther},
    VisibilityRow{kXfTo, 4, 0xFF, kHideOther},
    VisibilityRow{kXfTail, 4, 0xFF, kHideOther},
    VisibilityRow{kXfHead, 4, 0xFF, kHideOther},
};
static_assert(kTranslateRows.size() == 23);

bool Checked(QWidget* dialog, int32_t id)
{
    // A missing control, or one that is no button, counts as unchecked.
    const auto* button = qobject_cast<const QAbstractButton*>(FindControlById(dialog, id));
    return button && button->isChecked();
}

void Check(QWidget* dialog, int32_t id)
{
    // setChecked does not emit clicked, so loading the controls from the record never runs
    // OnRadio.
    if (auto* button = qobject_cast<QAbstractButton*>(FindControlById(dialog, id)))
        button->setChecked(true);
}

void Show(QWidget* dialog, int32_t id, bool shown)
{
    if (QWidget* w = FindControlById(dialog, id))
        w->setVisible(shown);
}

void SetText(QWidget* dialog, int32_t id, const QString& text)
{
    if (auto* label = qobject_cast<QLabel*>(FindControlById(dialog, id)))
        label->setText(text);
}

// The group boxes of one row, under the block that holds its controls.
QGridLayout* AddFramedRow(QVBoxLayout* column, std::initializer_list<std::pair<int32_t, const char*>> boxes)
{
    // The boxes and the block all go into cell (0, 0). The block is added last and so lies on top;
    // added earlier, it would be covered by the frames and its controls could not be clicked.
    auto* cell = new QGridLayout;
    for (const auto& [id, title] : boxes) {
        cell->addWidget(WithControlId(new QGroupBox(title), id), 0, 0);
    }
    auto* block = new QWidget;
    auto* grid = new QGridLayout(block);
    // The larger top margin keeps the controls below the title of the frame behind them.
    grid->setContentsMargins(12, 22, 12, 10);
    cell->addWidget(block, 0, 0);
    column->addLayout(cell);
    return grid;
}

// The fraction bar: one black line along its top edge.
class FractionBar : public QWidget {
public:
    FractionBar()
    {
        // The id lets CDilateDlg::UpdateControls hide the bar together with the two edits.
        WithControlId(this, kDilBar);
        setFixedHeight(3);
        setEnabled(false);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setPen(Qt::black);
        painter.drawLine(0, 0, width() - 1, 0);
    }
};

}  // namespace

// ---- CTransformDlg

CTransformDlg::CTransformDlg(XformDialogState* state, DialogApplyFn apply, bool picking)
    : CVRKDialog(state, apply, picking)
{
}

bool CTransformDlg::RememberedPosition(bool store, QPoint* point)
{
    return gTransformPosition.Remember(store, point);
}

bool CTransformDlg::UpdateData(bool save)
{
    // Only a save can be refused, by the dialog's SaveControls; loading reports success in every
    // case.
    if (save)
        return SaveControls();
    UpdateControls();
    return true;
}

ControlField* CTransformDlg::Fields() const
{
    // The cast holds because the constructor accepts nothing but an XformDialogState as the
    // record.
    return static_cast<XformDialogState*>(Record())->fields;
}

void CTransformDlg::OnRadio()
{
    // The record must take the new choice first, because UpdateControls sets the radios and the
    // visible controls from the record and would otherwise put the old choice back.
    ExchangeRecord(true);
    UpdateControls();
}

void CTransformDlg::LiveSave()
{
    // The flag covers just this one exchange. While it is set, ReadEdit asks the edit not to
    // report a bad entry and RequireCenter tests without a message. Left set, it would silence the
    // next radio click or OK as well.
    m_liveSave = true;
    ExchangeRecord(true);
    m_liveSave = false;
}

QAbstractButton* CTransformDlg::AddRadio(QButtonGroup* group, int32_t id, const char* text)
{
    auto* radio = WithControlId(new QRadioButton(text), id);
    group->addButton(radio);
    // Connected to clicked, not toggled: Check would fire toggled during every reload and start a
    // save in the middle of it.
    connect(radio, &QAbstractButton::clicked, this, [this] { OnRadio(); });
    return radio;
}

SmartEdit* CTransformDlg::AddEdit(int32_t id)
{
    auto* edit = WithControlId(new SmartEdit(nullptr, false), id);
    edit->setFont(SymbolFont());
    edit->setMinimumWidth(90);
    // Each change of the number goes into the record at once, through the quiet save.
    edit->onNumberChanged = [this] { LiveSave(); };
    return edit;
}

CValueButton* CTransformDlg::AddValue(int32_t id, const char* text)
{
    auto* button = WithControlId(new CValueButton, id);
    // The caption is drawn from a layout node and the button's own text stays empty, so this name
    // is what assistive tools have to go by.
    button->setAccessibleName(text);
    // With auto-default on, a focused value button would become the dialog's default and take the
    // Enter key.
    button->setAutoDefault(false);
    button->setMinimumSize(150, 26);
    return button;
}

QLabel* CTransformDlg::AddLabel(int32_t id, const char* longest)
{
    auto* label = WithControlId(new QLabel, id);
    // The label starts empty; UpdateControls fills in the word for the sketch's current unit.
    ReserveLabelWidth(label, longest);
    return label;
}

bool CTransformDlg::ReadEdit(SmartEdit* edit, bool markedChosen, double* value) const
{
    // An edit that does not count is accepted unread and the record keeps its old number, so
    // switching to the marked value and back loses nothing. isHidden is true only for an
    // explicitly hidden edit, whereas isVisible would also be false before the dialog itself is on
    // screen.
    if (markedChosen || edit->isHidden())
        return true;
    // Read into a local first, so that a refused entry leaves the record's number as it was.
    double read = 0;
    if (!edit->GetValue(&read, !m_liveSave))
        return false;
    *value = read;
    return true;
}

bool CTransformDlg::ShowParam(CValueButton* button, int32_t type)
{
    // The button takes over the new node and frees its old one. A null node leaves it blank and
    // returns false, which callers use to disable the matching Mark radio.
    return button->SetValue(XformDefaultParam(type, Fields()));
}

bool CTransformDlg::RequireCenter()
{
    const MarkSlot& centre = gCurrentSketch->marks[kMarkCenter];
    // The slot's object is used only while its state says present; in any other state the centre
    // counts as missing.
    const SketchObject* marked = centre.state == kMarkPresent ? centre.object : nullptr;
    return m_liveSave ? marked != nullptr : RequireOrFail(marked, kStrMarkCenter, true);
}

// ---- Translate

CTranslateDlg::CTranslateDlg(XformDialogState* state, DialogApplyFn apply, bool picking)
    : CTransformDlg(state, apply, picking)
{
    // The list ends with 0, so no real control id may be 0 here.
    static constexpr int32_t kPassThrough[] = {kXfPolar, kXfRectangular, kXfMarked, kXfMarkFirst, kXfMarkSecond, 0};
    SetPassThroughIds(kPassThrough);
    setWindowTitle("Translate");
    auto* column = new QVBoxLayout(this);

    auto* vector = new QGroupBox("Translation Vector:");
    auto* modes = new QHBoxLayout(vector);
    auto* modeGroup = new QButtonGroup(this);
    // The three ids are consecutive and in the order of the stored mode, 0 polar, 1 rectangular, 2
    // marked. Loading and saving both compute kXfPolar + mode, so neither the ids nor the mode
    // values can be renumbered alone.
    for (const auto& [id, text] : {std::pair{kXfPolar, "Polar"}, {kXfRectangular, "Rectangular"}, {kXfMarked, "Marked"}})
        modes->addWidget(AddRadio(modeGroup, id, text));
    column->addWidget(vector);

    m_first = AddEdit(kXfFirstDistance);
    m_markedFirst = AddValue(kXfMarkedFirst, "Marked Distance X");
    m_tail = AddValue(kXfTail, "Tail");
    QGridLayout* first = AddFramedRow(column, {{kXfHorizontal, "Horizontal:"}, {kXfBy, "By:"}, {kXfFrom, "From:"}});
    auto* firstGroup = new QButtonGroup(this);
    first->addWidget(AddRadio(firstGroup, kXfFixedFirst, "&Fixed Distance"), 0, 0);
    first->addWidget(AddRadio(firstGroup, kXfMarkFirst, "&Marked Distance"), 1, 0);
    first->addWidget(m_first, 0, 1);
    first->addWidget(AddLabel(kXfFirstUnit, " radians"), 0, 2);
    first->addWidget(m_markedFirst, 1, 1, 1, 2);
    // Covers the whole row. In marked mode it is the row's one visible control, as every other one
    // belongs to modes 1 and 2.
    first->addWidget(m_tail, 0, 0, 2, 3);

    m_second = AddEdit(kXfSecondDistance);
    m_angle = AddEdit(kXfAngle);
    m_markedSecond = AddValue(kXfMarkedSecond, "Marked Distance Y");
    m_markedAngle = AddValue(kXfMarkedAngle, "Marked Angle");
    m_head = AddValue(kXfHead, "Head");
    QGridLayout* second = AddFramedRow(column, {{kXfVertical, "Vertical:"}, {kXfAt, "At:"}, {kXfTo, "To:"}});
    // The distance pair and the angle pair share one parent widget. Without a group each, Qt would
    // treat all four radios as one exclusive set, and choosing an angle would uncheck the distance
    // choice.
    auto* secondGroup = new QButtonGroup(this);
    auto* angleGroup = new QButtonGroup(this);
    second->addWidget(AddRadio(secondGroup, kXfFixedSecond, "&Fixed Distance"), 0, 0);
    second->addWidget(AddRadio(secondGroup, kXfMarkSecond, "&Marked Distance"), 1, 0);
    // Shares its cell with the fixed distance radio; the table gives angles to polar mode and
    // second distances to rectangular mode, so the two never show together.
    second->addWidget(AddRadio(angleGroup, kXfFixedAngle, "&Fixed Angle"), 0, 0);
    second->addWidget(AddRadio(angleGroup, kXfMarkAngle, "&Marked Angle"), 1, 0);
    second->addWidget(m_second, 0, 1);
    second->addWidget(m_angle, 0, 1);
    second->addWidget(AddLabel(kXfSecondUnit, " radians"), 0, 2);
    second->addWidget(AddLabel(kXfAngleUnit, " radians"), 0, 2);
    second->addWidget(m_markedSecond, 1, 1, 1, 2);
    second->addWidget(m_markedAngle, 1, 1, 1, 2);
    second->addWidget(m_head, 0, 0, 2, 3);

    column->addWidget(DialogButtonRow(this, {{kIdOk, "&Translate"}, {kIdCancel, "&Cancel"}, {kIdHelp, "&Help"}}));
}

void CTranslateDlg::UpdateControls()
{
    const ControlField* f = Fields();
    // The clamp keeps a stored mode outside 0 to 2 from naming a control past the three radios or
    // shifting to a bit no table row knows.
    const int32_t mode = std::clamp(f[kXformTranslateMode].value.whole, 0, 2);
    Check(this, kXfPolar + mode);
    // For example, distance unit 1 picks entry 9, " cm".
    const QString distance = UnitWord(Units().distanceUnit + kDistanceSuffixes);
    SetText(this, kXfFirstUnit, distance);
    SetText(this, kXfSecondUnit, distance);
    SetText(this, kXfAngleUnit, UnitWord(Units().angleUnit + kAngleSuffixes));

    const int32_t modeBit = 1 << mode;
    const bool firstMarked = f[kXformDxMarked].value.whole != 0;
    const bool secondMarked = f[kXformDyMarked].value.whole != 0;
    const bool angleMarked = f[kXformAngleMarked].value.whole != 0;
    Check(this, firstMarked ? kXfMarkFirst : kXfFixedFirst);
    Check(this, secondMarked ? kXfMarkSecond : kXfFixedSecond);
    Check(this, angleMarked ? kXfMarkAngle : kXfFixedAngle);
    // Exactly one bit of each pair is set. A marked first distance with a fixed angle and a fixed
    // second distance gives 0x02 | 0x04 | 0x10 = 0x16.
    const int32_t choices = (firstMarked ? 0x02 : 0x01) | (angleMarked ? 0x08 : 0x04) | (secondMarked ? 0x20 : 0x10);
    for (const VisibilityRow& row : kTranslateRows) {
        QWidget* control = FindControlById(this, row.id);
        if (!control)
            continue;
        bool shown = false;
        bool enabled = false;
        // A control outside the current mode ends up hidden and disabled. Inside it, take polar
        // with choices 0x16: the first distance edit (0x01) is not current and hides, its marked
        // button (0x02) shows, and the Fixed radio (0x01) stays visible and enabled through
        // kEnableOther, so the user can switch back.
        if (row.modes & modeBit) {
            const bool current = (row.choices & choices) != 0;
            shown = current || !(row.flags & kHideOther);
            enabled = current || (row.flags & kEnableOther);
        }
        control->setEnabled(enabled);
        control->setVisible(shown);
    }

    m_first->SetValue(f[kXformDistance].value.real);
    m_second->SetValue(f[kXformVerticalDistance].value.real);
    m_angle->SetValue(f[kXformPolarAngle].value.real);
    ShowParam(m_head, kParamHead);
    ShowParam(m_tail, kParamTail);
    // Marked is mode 2, so it can be chosen only when the field's upper limit reaches 2.
    EnableDlgItem(kXfMarked, f[kXformTranslateMode].upper > 1);
    // These calls must follow the table loop, which sets the same radios' enabled state. The final
    // word is whether a marked value exists to choose.
    EnableDlgItem(kXfMarkFirst, ShowParam(m_markedFirst, kParamFirstDistance));
    EnableDlgItem(kXfMarkSecond, ShowParam(m_markedSecond, kParamSecondDistance));
    EnableDlgItem(kXfMarkAngle, ShowParam(m_markedAngle, kParamAngle));
}

bool CTranslateDlg::SaveControls()
{
    ControlField* f = Fields();
    // The mode is stored before any number is read, so a refused entry does not undo it. With no
    // radio checked the stored mode stays.
    for (int32_t mode = 0; mode < 3; ++mode)
        if (Checked(this, kXfPolar + mode))
            f[kXformTranslateMode].value.whole = mode;
    const bool firstMarked = Checked(this, kXfMarkFirst);
    const bool secondMarked = Checked(this, kXfMarkSecond);
    const bool angleMarked = Checked(this, kXfMarkAngle);
    // After the first refusal the remaining edits are not read, so the user gets at most one
    // complaint, while the three marked flags are stored regardless. Edits hidden by the mode pass
    // unread: in polar mode the vertical distance keeps its number.
    bool accepted = ReadEdit(m_first, firstMarked, &f[kXformDistance].value.real);
    f[kXformDxMarked].value.whole = firstMarked;
    accepted = accepted && ReadEdit(m_second, secondMarked, &f[kXformVerticalDistance].value.real);
    f[kXformDyMarked].value.whole = secondMarked;
    accepted = accepted && ReadEdit(m_angle, angleMarked, &f[kXformPolarAngle].value.real);
    f[kXformAngleMarked].value.whole = angleMarked;
    return accepted;
}

// ---- Rotate

CRotateDlg::CRotateDlg(XformDialogState* state, DialogApplyFn apply, bool picking)
    : CTransformDlg(state, apply, picking)
{
    static constexpr int32_t kPassThrough[] = {kRotMarked, 0};
    SetPassThroughIds(kPassThrough);
    setWindowTitle("Rotate");
    auto* column = new QVBoxLayout(this);
    // The number behind kRotAngle, 1032, is also Translate's kXfAngle. Ids need to be unique only
    // within one dialog, because lookups start from the dialog.
    m_angle = AddEdit(kRotAngle);
    m_markedAngle = AddValue(kRotMarkedAngle, "Marked Angle");
    m_center = AddValue(kXfCenter, "Center");
    // The frame is never hidden or looked up, so it gets 0 for an id.
    QGridLayout* by = AddFramedRow(column, {{0, "Rotate By:"}});
    auto* group = new QButtonGroup(this);
    by->addWidget(AddRadio(group, kRotFixed, "&Fixed Angle"), 0, 0);
    by->addWidget(AddRadio(group, kRotMarked, "&Marked Angle"), 1, 0);
    by->addWidget(m_angle, 2, 0);
    by->addWidget(AddLabel(kRotUnit, "directed degrees"), 2, 1);
    by->addWidget(m_markedAngle, 2, 0, 1, 2);
    column->addWidget(m_center);
    column->addWidget(DialogButtonRow(this, {{kIdOk, "&Rotate"}, {kIdCancel, "&Cancel"}, {kIdHelp, "&Help"}}));
}

void CRotateDlg::UpdateControls()
{
    const ControlField* f = Fields();
    // Zero means the typed angle, anything else the marked one. The edit with its unit and the
    // marked button share grid row 2, so one side must be hidden whenever the other shows.
    const bool fixed = f[kXformRotateMarked].value.whole == 0;
    Check(this, fixed ? kRotFixed : kRotMarked);
    Show(this, kRotAngle, fixed);
    Show(this, kRotUnit, fixed);
    Show(this, kRotMarkedAngle, !fixed);
    // These words have no leading space, unlike Translate's suffixes: angle unit 2 gives entry 7,
    // "directed degrees".
    SetText(this, kRotUnit, UnitWord(Units().angleUnit + kAngleWords));
    m_angle->SetValue(f[kXformRotateAngle].value.real);
    ShowParam(m_center, kParamCenter);
    EnableDlgItem(kRotFixed, true);
    // The marked angle's caption is refreshed even while hidden, since its presence decides
    // whether the radio can be chosen.
    EnableDlgItem(kRotMarked, ShowParam(m_markedAngle, kParamAngle));
}

bool CRotateDlg::SaveControls()
{
    // Checked before anything is stored: without a centre the record keeps both its old choice and
    // its old angle.
    if (!RequireCenter())
        return false;
    ControlField* f = Fields();
    const bool marked = Checked(this, kRotMarked);
    f[kXformRotateMarked].value.whole = marked;
    return ReadEdit(m_angle, marked, &f[kXformRotateAngle].value.real);
}

// ---- Dilate

CDilateDlg::CDilateDlg(XformDialogState* state, DialogApplyFn apply, bool picking)
    : CTransformDlg(state, apply, picking)
{
    static constexpr int32_t kPassThrough[] = {kDilMarked, 0};
    SetPassThroughIds(kPassThrough);
    setWindowTitle("Dilate");
    auto* column = new QVBoxLayout(this);
    m_numerator = AddEdit(kDilNumerator);
    m_denominator = AddEdit(kDilDenominator);
    // Spans the three grid rows of numerator, bar and denominator, so those three and this button
    // must never be visible together.
    m_markedRatio = AddValue(kDilMarkedRatio, "Marked Ratio");
    m_center = AddValue(kXfCenter, "Center");
    QGridLayout* by = AddFramedRow(column, {{0, "Dilate By:"}});
    auto* group = new QButtonGroup(this);
    by->addWidget(AddRadio(group, kDilFixed, "&Fixed Ratio"), 0, 0);
    by->addWidget(AddRadio(group, kDilMarked, "&Marked Ratio"), 1, 0);
    by->addWidget(m_numerator, 2, 0);
    by->addWidget(new FractionBar, 3, 0);
    by->addWidget(m_denominator, 4, 0);
    by->addWidget(m_markedRatio, 2, 0, 3, 1);
    column->addWidget(m_center);
    column->addWidget(DialogButtonRow(this, {{kIdOk, "&Dilate"}, {kIdCancel, "&Cancel"}, {kIdHelp, "&Help"}}));
}

void CDilateDlg::UpdateControls()
{
    const ControlField* f = Fields();
    const bool fixed = f[kXformRatioMarked].value.whole == 0;
    Check(this, fixed ? kDilFixed : kDilMarked);
    // The bar is part of the typed fraction and comes and goes with its two edits.
    for (const int32_t id : {kDilNumerator, kDilDenominator, kDilBar})
        Show(this, id, fixed);
    Show(this, kDilMarkedRatio, !fixed);
    m_numerator->SetValue(f[kXformNumerator].value.real);
    m_denominator->SetValue(f[kXformDenominator].value.real);
    ShowParam(m_center, kParamCenter);
    EnableDlgItem(kDilFixed, true);
    EnableDlgItem(kDilMarked, ShowParam(m_markedRatio, kParamRatio));
}

bool CDilateDlg::SaveControls()
{
    if (!RequireCenter())
        return false;
    ControlField* f = Fields();
    const bool marked = Checked(this, kDilMarked);
    f[kXformRatioMarked].value.whole = marked;
    // The numerator is read and stored first. If it is refused the denominator is not read; if
    // only the denominator is refused, the new numerator is already in the record.
    return ReadEdit(m_numerator, marked, &f[kXformNumerator].value.real) &&
           ReadEdit(m_denominator, marked, &f[kXformDenominator].value.real);
}
