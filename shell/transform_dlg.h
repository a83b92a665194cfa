// The Translate, Rotate and Dilate dialogs: thin views over the sketch's
// transform-dialog record. Typed values are SmartEdits, marked values are
// value buttons that show the marks' captions; a radio click saves, previews
// through the apply callback and lays the dialog out again; a click on an
// object in the sketch marks it (the base's picking) and reloads every value.
// The three share one remembered screen position.
#pragma once

#include <cstdint>

#include "core/geometry/transform_dialogs.h"
#include "shell/dialog_base.h"

class CValueButton;
class QAbstractButton;
class QButtonGroup;
class QLabel;
class SmartEdit;

// Control ids of the three dialogs.
enum : int32_t {
    kXfPolar = 1016,
    kXfRectangular = 1017,
    kXfMarked = 1018,
    kXfFirstDistance = 1019,
    kXfMarkedFirst = 1023,
    kXfHead = 1028,
    kXfTail = 1029,
    kXfSecondDistance = 1030,
    kXfMarkedSecond = 1031,
    kXfAngle = 1032,
    kXfMarkedAngle = 1033,
    kXfFixedFirst = 1041,
    kXfMarkFirst = 1042,
    kXfFixedSecond = 1043,
    kXfMarkSecond = 1044,
    kXfFirstUnit = 1045,
    kXfSecondUnit = 1046,
    kXfAngleUnit = 1047,
    kXfFixedAngle = 1048,
    kXfMarkAngle = 1049,
    kXfVertical = 1050,
    kXfAt = 1051,
    kXfFrom = 1053,
    kXfTo = 1054,
    kXfHorizontal = 1055,
    kXfBy = 1056,
    // Rotate
    kRotFixed = 1030,
    kRotMarked = 1031,
    kRotAngle = 1032,
    kRotUnit = 1033,
    kRotMarkedAngle = 1034,
    kXfCenter = 1035,
    // Dilate
    kDilFixed = 1036,
    kDilMarked = 1037,
    kDilNumerator = 1038,
    kDilMarkedRatio = 1039,
    kDilDenominator = 1042,
    kDilBar = 1283,
};

// The base of the three: the record, the shared position, the radio clicks.
class CTransformDlg : public CVRKDialog {
public:
    CTransformDlg(XformDialogState* state, DialogApplyFn apply, bool picking);

    bool RememberedPosition(bool store, QPoint* point) override;
    bool UpdateData(bool save) override;

protected:
    virtual bool SaveControls() = 0;
    ControlField* Fields() const;
    // A radio of the dialog: a click saves, previews and lays out again.
    QAbstractButton* AddRadio(QButtonGroup* group, int32_t id, const char* text);
    SmartEdit* AddEdit(int32_t id);
    CValueButton* AddValue(int32_t id, const char* text);
    // A unit word's label, wide enough for the longest word.
    QLabel* AddLabel(int32_t id, const char* longest);
    // Reads the edit into value while it counts; false when it refused.
    bool ReadEdit(SmartEdit* edit, bool markedChosen, double* value) const;
    // The caption of a marked parameter; whether there is one.
    bool ShowParam(CValueButton* button, int32_t type);
    // Whether the sketch's centre slot holds a point; the message otherwise.
    bool RequireCenter();

private:
    void OnRadio();
    // A save while the user types: a half-typed entry is no error yet, so it
    // previews nothing and shows no message.
    void LiveSave();

    bool m_liveSave = false;
};

class CTranslateDlg : public CTransformDlg {
public:
    CTranslateDlg(XformDialogState* state, DialogApplyFn apply, bool picking);
    void UpdateControls() override;

protected:
    bool SaveControls() override;

private:
    SmartEdit* m_first = nullptr;
    SmartEdit* m_second = nullptr;
    SmartEdit* m_angle = nullptr;
    CValueButton* m_head = nullptr;
    CValueButton* m_tail = nullptr;
    CValueButton* m_markedFirst = nullptr;
    CValueButton* m_markedSecond = nullptr;
    CValueButton* m_markedAngle = nullptr;
};

class CRotateDlg : public CTransformDlg {
public:
    CRotateDlg(XformDialogState* state, DialogApplyFn apply, bool picking);
    void UpdateControls() override;

protected:
    bool SaveControls() override;

private:
    SmartEdit* m_angle = nullptr;
    CValueButton* m_center = nullptr;
    CValueButton* m_markedAngle = nullptr;
};

class CDilateDlg : public CTransformDlg {
public:
    CDilateDlg(XformDialogState* state, DialogApplyFn apply, bool picking);
    void UpdateControls() override;

protected:
    bool SaveControls() override;

private:
    SmartEdit* m_numerator = nullptr;
    SmartEdit* m_denominator = nullptr;
    CValueButton* m_center = nullptr;
    CValueButton* m_markedRatio = nullptr;
};
