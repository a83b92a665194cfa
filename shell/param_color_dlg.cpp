/*
 * Shows and edits the four fields of a colour record in two modal dialogs built on one base, which
 * lays out the choices, the domain fields and the repeat modes. Loading goes from the record to
 * the controls through UpdateControls; UpdateData(true) takes them back and may refuse. A click on
 * a radio button or a number change runs LiveApply, which saves quietly and then calls the hook,
 * so the hook can run many times before the dialog closes. The one-parameter dialog adds clickable
 * ramps that ask the base for the checked choice each time they paint.
 */
#include "shell/param_color_dlg.h"

#include <QButtonGroup>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QRadioButton>
#include <QVBoxLayout>

#include <cmath>

#include "core/base/colors.h"
#include "core/model/object.h"
#include "core/model/sketch.h"
#include "core/values/param_color.h"
#include "platform/dc.h"
#include "platform/qt/font_table.h"
#include "platform/qt/qt_dc.h"
#include "shell/smart_edit.h"

namespace {

constexpr ParamColorTexts kOneValueTexts = {
    .title = "Parametric Color",
    .captionOne = "Show Object In:",
    .captionMany = "Show Objects In:",
    .choices = {"&Color", "&Grayscale"},
    .selectedForOne = 2,
};
// The count for one object includes the parameters selected with it: one object and three
// parameters make 4, as one object and one parameter make 2 above.
constexpr ParamColorTexts kThreeValueTexts = {
    .title = "Parametric Color",
    .captionOne = "Show Object Using:",
    .captionMany = "Show Objects Using:",
    .choices = {"&Red, Green, Blue", "&Hue, Saturation, Value"},
    .selectedForOne = 4,
};
constexpr const char* kRepeatTexts[] = {"&Don't Repeat", "Repeat &One-Way", "Repeat &Bidirectionally"};

// Ramps under the three repeat modes, and the start and end labels under each.
constexpr int32_t kRampIds[] = {1218, 1217, 1216};
// Indexed by repeat mode, as are kRampIds and kEndLabelIds, so the three tables must keep the same
// order.
constexpr int32_t kStartLabelIds[] = {1225, 1221, 1219};
constexpr int32_t kEndLabelIds[] = {1226, 1222, 1220};
constexpr int kRampHeight = 16;

// Hands back the same pointer with its own type, so a control can be created, numbered and stored
// in one expression.
template <typename T>
T* WithId(T* control, int32_t id)
{
    control->setProperty(kControlIdProperty, id);
    return control;
}

// Walks the linked selection of the current sketch; with no sketch the count is 0.
int32_t SelectedCount()
{
    int32_t n = 0;
    for (const SketchObject* o = gCurrentSketch ? gCurrentSketch->selection : nullptr; o; o = o->detail->nextSelected)
        ++n;
    return n;
}

// The position of the checked button. With none checked the caller's value comes back, so a record
// field saved through here keeps what it had.
int32_t CheckedIndex(std::span<QRadioButton* const> radios, int32_t unchanged)
{
    for (size_t i = 0; i < radios.size(); ++i)
        if (radios[i]->isChecked())
            return static_cast<int32_t>(i);
    return unchanged;
}

}  // namespace

// ---- What both share

ParamColorDialog::ParamColorDialog(ControlField* record, DialogChangeFn onChange, bool picking,
                                   const ParamColorTexts& texts)
    : CVRKDialog(record, nullptr, picking), m_texts(texts), m_onChange(onChange)
{
    setWindowTitle(texts.title);
    // Both captions go into the row; UpdateControls then shows just one of them.
    m_captions[0] = WithId(new QLabel(texts.captionOne), kParamColorCaptionOneId);
    m_captions[1] = WithId(new QLabel(texts.captionMany), kParamColorCaptionManyId);
    auto* choiceRow = new QHBoxLayout;
    choiceRow->addWidget(m_captions[0]);
    choiceRow->addWidget(m_captions[1]);
    auto* choices = new QButtonGroup(this);
    for (size_t i = 0; i < m_choice.size(); ++i) {
        m_choice[i] = WithId(new QRadioButton(texts.choices[i]), kParamColorChoiceId + static_cast<int32_t>(i));
        choices->addButton(m_choice[i]);
        choiceRow->addWidget(m_choice[i]);
        // clicked comes from the user or from click(), not from setChecked, so loading the record
        // in UpdateControls does not start a live save.
        connect(m_choice[i], &QRadioButton::clicked, this, [this] { LiveApply(); });
    }

    m_from = WithId(new SmartEdit, kParamColorFromId);
    m_to = WithId(new SmartEdit, kParamColorToId);
    auto* domain = new QGroupBox("Parameter Domain");
    auto* domainRow = new QHBoxLayout(domain);
    for (auto [text, edit] : {std::pair{"&From:", m_from}, std::pair{"&To:", m_to}}) {
        auto* label = new QLabel(text);
        // The buddy is what lets the label's mnemonic move the focus to the field.
        label->setBuddy(edit);
        domainRow->addWidget(label);
        domainRow->addWidget(edit);
        edit->setFont(SymbolFont());
        edit->onNumberChanged = [this] { LiveApply(); };
    }

    auto* range = new QGroupBox("Color Range");
    m_rangeGrid = new QGridLayout(range);
    auto* repeats = new QButtonGroup(this);
    for (size_t i = 0; i < m_repeat.size(); ++i) {
        m_repeat[i] = WithId(new QRadioButton(kRepeatTexts[i]), kParamColorRepeatId + static_cast<int32_t>(i));
        repeats->addButton(m_repeat[i]);
        // Each repeat mode takes two grid columns, starting at 0, 2 and 4, so that a start and an
        // end label can stand side by side below it. Rows 1 and 2 are left to the derived dialog.
        m_rangeGrid->addWidget(m_repeat[i], 0, static_cast<int>(i) * 2, 1, 2);
        connect(m_repeat[i], &QRadioButton::clicked, this, [this] { LiveApply(); });
    }

    auto* help = WithId(new QPushButton("&Help"), kIdHelp);
    auto* cancel = WithId(new QPushButton("Cancel"), kIdCancel);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    auto* ok = WithId(new QPushButton("OK"), kIdOk);
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(help);
    buttons->addStretch();
    buttons->addWidget(cancel);
    buttons->addWidget(ok);

    // Installing the layout on the dialog makes the dialog the parent of the widgets created above
    // without one, and so their owner.
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(choiceRow);
    layout->addWidget(domain);
    layout->addWidget(range);
    layout->addLayout(buttons);
}

bool ParamColorDialog::ColorChosen() const
{
    return m_choice[0]->isChecked();
}

void ParamColorDialog::UpdateControls()
{
    // With selectedForOne at 2, a selection of 2 gives the singular caption; 3, or an empty
    // selection, gives the plural one.
    const bool one = SelectedCount() == m_texts.selectedForOne;
    m_captions[0]->setVisible(one);
    m_captions[1]->setVisible(!one);
    ControlField* f = Fields();
    // The value 1 checks the second choice and any other value the first, so a stray number cannot
    // index past the array. The repeat mode is clamped instead: 7 checks mode 2 and -1 checks mode
    // 0.
    m_choice[static_cast<size_t>(f[kParamColorFieldChoice].value.whole == 1 ? 1 : 0)]->setChecked(true);
    m_repeat[static_cast<size_t>(std::clamp(f[kParamColorFieldRepeat].value.whole, 0, 2))]->setChecked(true);
    m_from->SetValue(f[kParamColorFieldStart].value.real);
    m_to->SetValue(f[kParamColorFieldEnd].value.real);
}

bool ParamColorDialog::UpdateData(bool save)
{
    if (!save) {
        UpdateControls();
        return true;
    }
    ControlField* f = Fields();
    // The radio choices are stored before the domain is read, so they stay in the record even when
    // a domain field then fails.
    f[kParamColorFieldChoice].value.whole = CheckedIndex(m_choice, f[kParamColorFieldChoice].value.whole);
    f[kParamColorFieldRepeat].value.whole = CheckedIndex(m_repeat, f[kParamColorFieldRepeat].value.whole);
    // Both ends must be numbers: an end left unread would keep its old value.
    double start = f[kParamColorFieldStart].value.real;
    double end = f[kParamColorFieldEnd].value.real;
    // Both ends are read into locals and stored together below, so a good start with an unreadable
    // end changes neither. A failing start ends the test at once, and the end field is not read.
    if (!m_from->GetValue(&start, true) || !m_to->GetValue(&end, true))
        return false;
    f[kParamColorFieldStart].value.real = start;
    f[kParamColorFieldEnd].value.real = end;
    return true;
}

// Quiet mode must cover the whole save and be lifted afterwards, or OK would no longer report a
// bad number. The hook runs after that, and not at all when the save failed, so it is not handed a
// half-typed domain.
void ParamColorDialog::LiveApply()
{
    m_from->SetQuiet(true);
    m_to->SetQuiet(true);
    const bool saved = ExchangeRecord(true) != 0;
    m_from->SetQuiet(false);
    m_to->SetQuiet(false);
    if (saved && m_onChange)
        m_onChange(Fields());
}

// ---- The ramps

ColorRamp::ColorRamp(int32_t repeat, std::function<bool()> colored) : m_repeat(repeat), m_colored(std::move(colored))
{
    setMinimumHeight(kRampHeight);
    // Keeps the ramp out of the tab order; the radio button above it is the keyboard's way to the
    // same choice.
    setFocusPolicy(Qt::NoFocus);
}

// Replaces the button's own painting entirely. The picture is built in an off-screen context and
// copied to the widget at the end. A width of 2 or less is turned away because the step below
// divides by w - 2.
void ColorRamp::paintEvent(QPaintEvent*)
{
    const int w = width();
    const int h = height();
    Dc* dc = w > 2 && h > 0 ? QtDcCreate(w, h) : nullptr;
    if (!dc)
        return;
    // The w - 2 inner columns cover 2.8 units of the parameter, from -0.9 to about 1.9. At a width
    // of 282 the step is 0.01, which puts the marks at columns 90 and 191, where t is about -0.01
    // and 1.
    const double dt = 2.8 / (w - 2);
    // Where the parameter passes 0 and 1, the domain's ends.
    const auto column = [](double x) { return static_cast<int>(std::clamp(std::floor(x), -30000.0, 30000.0)); };
    const int x0 = column(0.9 / dt + 0.5);
    const int x1 = column(1.9 / dt + 1.5);
    const bool colored = m_colored();
    DcFillRect(dc, {0, 0, w, h}, DcSolidBrush(0xFFFFFF));
    double t = -0.9;
    // Columns 0 and w - 1 are left for the frame. t advances in the loop header, so the marked
    // columns use up their step too and the colours after them do not shift.
    for (int x = 1; x <= w - 2; ++x, t += dt) {
        ColorRef color = 0;
        if (x != x0 && x != x1) {
            uint8_t rgb[3] = {};
            ParamColorSpectrum(t, 0, 1, m_repeat, colored, rgb);
            ColorFromBytes(&color, rgb);
        }
        DcSelectPen(dc, DcSolidPen(color));
        DcMoveTo(dc, x, 1);
        DcLineTo(dc, x, h - 1);
    }
    DcSelectPen(dc, DcSolidPen(0));
    // Without the null brush the frame's rectangle would be filled over the ramp.
    DcSelectBrush(dc, DcNullBrush());
    DcRectangle(dc, 0, 0, w, h);
    QPainter painter(this);
    painter.drawImage(0, 0, *QtDcImage(dc));
    // The image is reached through the context, so the context is freed only after the copy.
    QtDcFree(dc);
}

// ---- One parameter

CParamColorDlg::CParamColorDlg(ControlField* record, DialogChangeFn onChange, bool picking)
    : ParamColorDialog(record, onChange, picking, kOneValueTexts)
{
    TextStyle labelStyle{};
    labelStyle.font = 1;
    labelStyle.size = 12;
    const QFont labelFont = CreateTextStyleFont(labelStyle);
    for (int32_t mode = 0; mode < 3; ++mode) {
        auto* ramp = WithId(new ColorRamp(mode, [this] { return ColorChosen(); }), kRampIds[mode]);
        m_ramps[static_cast<size_t>(mode)] = ramp;
        RangeGrid()->addWidget(ramp, 1, mode * 2, 1, 2);
        // A click on the ramp is passed on as a click of its radio button, which checks it and
        // runs LiveApply; setChecked would do only the first.
        connect(ramp, &QPushButton::clicked, this, [this, mode] { Repeat(mode)->click(); });
        for (int side = 0; side < 2; ++side) {
            auto* label = WithId(new QLabel, side == 0 ? kStartLabelIds[mode] : kEndLabelIds[mode]);
            label->setFont(labelFont);
            label->setAlignment(side == 0 ? Qt::AlignLeft : Qt::AlignRight);
            // Start and end alternate: mode 2's end label is entry 5, and it sits in grid column 5
            // as well.
            m_ends[static_cast<size_t>(mode * 2 + side)] = label;
            RangeGrid()->addWidget(label, 2, mode * 2 + side);
        }
    }
    // The domain's ends under every ramp follow the fields as they are typed.
    for (int side = 0; side < 2; ++side)
        connect(side == 0 ? From() : To(), &QLineEdit::textChanged, this, [this, side](const QString& text) {
            // The text is copied as it stands, half-typed or not. textChanged also fires when the
            // text is set by code, not just by typing.
            for (int mode = 0; mode < 3; ++mode)
                m_ends[static_cast<size_t>(mode * 2 + side)]->setText(text);
        });
    for (int i = 0; i < 2; ++i)
        connect(Choice(i), &QRadioButton::toggled, this, [this] {
            // A switch toggles both buttons and gets here twice, but update() only schedules a
            // repaint and the requests are merged.
            for (ColorRamp* ramp : m_ramps)
                ramp->update();
        });
}

void CParamColorDlg::UpdateControls()
{
    // The base goes first, so that the ramps repaint with the choice just loaded.
    ParamColorDialog::UpdateControls();
    for (ColorRamp* ramp : m_ramps)
        ramp->update();
}

// ---- Three parameters

CParamColor3Dlg::CParamColor3Dlg(ControlField* record, DialogChangeFn onChange, bool picking)
    : ParamColorDialog(record, onChange, picking, kThreeValueTexts)
{
}

// ---- Runners

namespace {

// The dialog lives on the stack for the length of the modal loop. A null record returns false
// before anything is shown, and so does any ending other than OK.
template <typename Dialog>
bool RunColorDialog(ControlField* record, DialogChangeFn onChange, int32_t helpTopic, int32_t picking)
{
    if (!record)
        return false;
    Dialog dialog(record, onChange, picking != 0);
    dialog.SetHelpTopic(helpTopic);
    return dialog.DoModal() == kIdOk;
}

}  // namespace

bool RunParamColorDlg(ControlField* record, DialogChangeFn onChange, int32_t helpTopic, int32_t picking)
{
    return RunColorDialog<CParamColorDlg>(record, onChange, helpTopic, picking);
}

bool RunParamColor3Dlg(ControlField* record, DialogChangeFn onChange, int32_t helpTopic, int32_t picking)
{
    return RunColorDialog<CParamColor3Dlg>(record, onChange, helpTopic, picking);
}
