// The parametric colour dialogs: how the values of one parameter (a
// spectrum or a gray ramp over a domain) or of three (red, green and blue, or
// hue, saturation and value) colour the selected objects. The record is the
// core's four fields: the colour choice, the repeat mode, and the domain's
// start and end. Every change of a choice or of a domain field is saved into
// the record at once and handed to the change hook; a half-typed number
// brings up no message then, only on OK.
#pragma once

#include <QPushButton>

#include <array>
#include <cstdint>
#include <functional>

#include "core/model/dialog_host.h"
#include "shell/dialog_base.h"

class QGridLayout;
class QLabel;
class QRadioButton;
class SmartEdit;

enum : int32_t {
    kParamColorFromId = 1154,
    kParamColorChoiceId = 1168,  // and 1169
    kParamColorToId = 1170,
    kParamColorRepeatId = 1171,  // 1172, 1173
    kParamColorCaptionManyId = 1223,
    kParamColorCaptionOneId = 1224,
};

// Fields of the record.
enum : int32_t {
    kParamColorFieldChoice = 0,
    kParamColorFieldRepeat = 1,
    kParamColorFieldStart = 2,
    kParamColorFieldEnd = 3,
};

// What tells the two dialogs apart besides the ramps.
struct ParamColorTexts {
    const char* title;
    const char* captionOne;
    const char* captionMany;
    const char* choices[2];
    int32_t selectedForOne;  // selected objects when one object is coloured
};

// What both dialogs share: the choices, the domain and the live save.
class ParamColorDialog : public CVRKDialog {
public:
    ParamColorDialog(ControlField* record, DialogChangeFn onChange, bool picking, const ParamColorTexts& texts);

    // Loading shows the record; saving fails, with the field's message, when
    // either domain field is no number.
    bool UpdateData(bool save) override;
    void UpdateControls() override;
    // Saves the controls without messages and hands the record to the hook.
    void LiveApply();

protected:
    QGridLayout* RangeGrid() const { return m_rangeGrid; }
    QRadioButton* Choice(int index) const { return m_choice[static_cast<size_t>(index)]; }
    QRadioButton* Repeat(int mode) const { return m_repeat[static_cast<size_t>(mode)]; }
    bool ColorChosen() const;
    SmartEdit* From() const { return m_from; }
    SmartEdit* To() const { return m_to; }

private:
    ControlField* Fields() const { return static_cast<ControlField*>(Record()); }

    const ParamColorTexts& m_texts;
    DialogChangeFn m_onChange;
    QLabel* m_captions[2] = {};  // one object, more
    std::array<QRadioButton*, 2> m_choice = {};
    std::array<QRadioButton*, 3> m_repeat = {};
    SmartEdit* m_from = nullptr;
    SmartEdit* m_to = nullptr;
    QGridLayout* m_rangeGrid = nullptr;
};

// A colour ramp: the colours of one repeat mode as the parameter runs from
// before the domain's start to past its end, the domain's ends marked black.
class ColorRamp : public QPushButton {
public:
    // colored: whether the colour choice is checked (else grays).
    ColorRamp(int32_t repeat, std::function<bool()> colored);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int32_t m_repeat;
    std::function<bool()> m_colored;
};

// One parameter: with a ramp under each repeat mode and the domain's ends
// under each ramp.
class CParamColorDlg : public ParamColorDialog {
public:
    CParamColorDlg(ControlField* record, DialogChangeFn onChange, bool picking);

    void UpdateControls() override;

private:
    std::array<ColorRamp*, 3> m_ramps = {};
    std::array<QLabel*, 6> m_ends = {};  // start and end under each ramp
};

// Three parameters.
class CParamColor3Dlg : public ParamColorDialog {
public:
    CParamColor3Dlg(ControlField* record, DialogChangeFn onChange, bool picking);
};

// Dialog kinds 10 and 11 over the core's four fields; true for OK.
bool RunParamColorDlg(ControlField* record, DialogChangeFn onChange, int32_t helpTopic, int32_t picking);
bool RunParamColor3Dlg(ControlField* record, DialogChangeFn onChange, int32_t helpTopic, int32_t picking);
