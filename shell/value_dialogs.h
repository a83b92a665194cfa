// The small value dialogs: New Parameter, Plot Points, Add and Remove Table
// Data over the core's ControlField records, and Create New Tool, the text
// prompt behind the new tool's name. Each keeps a screen position of its own.
#pragma once

#include <QDialog>

#include <cstdint>

#include "core/model/dialog_host.h"
#include "shell/dialog_base.h"

class QAbstractButton;
class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class SmartEdit;
struct DialogPositionSlot;

// Dialog kinds of the table commands.
inline constexpr int32_t kDialogKindAddTableData = 14;
inline constexpr int32_t kDialogKindRemoveTableData = 15;

enum : int32_t {
    // New Parameter
    kParamValueId = 1252,
    kParamNameId = 1255,
    kParamNoUnitId = 1266,
    kParamAngleId = 1267,
    kParamDistanceId = 1268,
    kParamUnitsBoxId = 1305,
    kParamUnitWordId = 1306,
    // Plot Points
    kPlotPlotId = 10,
    kPlotRectangularId = 1139,
    kPlotPolarId = 1140,
    kPlotFirstId = 1141,
    kPlotSecondId = 1142,
    kPlotCloseId = 1143,
    // Add and Remove Table Data
    kTableAddOneId = 1266,
    kTableAddManyId = 1267,
    kTableEntriesId = 1252,
    kTableSecondsId = 1253,
    kTableRemoveLastId = 1366,
    kTableRemoveAllId = 1367,
    // Create New Tool
    kToolNameId = 1059,
    kToolPromptId = 1060,
    kToolScriptViewId = 1362,
};

class CNewParamDlg : public CVRKDialog {
public:
    CNewParamDlg(ControlField* fields, DialogApplyFn apply);

    bool UpdateData(bool save) override;
    bool RememberedPosition(bool store, QPoint* point) override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    ControlField* Fields() const { return static_cast<ControlField*>(Record()); }
    void ShowUnitWord(int32_t radio);

    SmartEdit* m_value;
    QLabel* m_unitWord;
};

class CPlotPointsDlg : public CVRKDialog {
public:
    CPlotPointsDlg(ControlField* record, DialogApplyFn apply);

    bool UpdateData(bool save) override;
    bool RememberedPosition(bool store, QPoint* point) override;
    // The dialog never ends with OK: Plot plots, Done closes.
    void accept() override {}

private:
    ControlField* Fields() const { return static_cast<ControlField*>(Record()); }
    // Plot is enabled, and the default, while both coordinates hold text.
    void RefreshPlotButton();
    void OnPlot();
    void OnForm();

    SmartEdit* m_first;
    SmartEdit* m_second;
    QPushButton* m_plot;
    QPushButton* m_done;
};

// Add and Remove Table Data: a choice of radios, saved as soon as it changes.
class CTableDataDlg : public CVRKDialog {
public:
    // slot: the class's own remembered position.
    CTableDataDlg(ControlField* fields, DialogApplyFn apply, DialogPositionSlot* slot);

    bool RememberedPosition(bool store, QPoint* point) override;
    // Checks the radio in its group and saves.
    virtual void CheckChoice(int32_t id);

protected:
    ControlField* Fields() const { return static_cast<ControlField*>(Record()); }
    QAbstractButton* AddChoice(int32_t id, const char* text);

private:
    DialogPositionSlot* m_slot;
};

class CAddTableDataDlg : public CTableDataDlg {
public:
    CAddTableDataDlg(ControlField* fields, DialogApplyFn apply);
    bool UpdateData(bool save) override;
};

class CRemoveTableDataDlg : public CTableDataDlg {
public:
    CRemoveTableDataDlg(ControlField* fields, DialogApplyFn apply);
    bool UpdateData(bool save) override;
};

class CNewToolDlg : public QDialog {
public:
    explicit CNewToolDlg(QWidget* parent);

    QString m_name;
    QString m_prompt;
    QString m_title;

    int DoModal();

private:
    QLabel* m_promptLabel;
    QLineEdit* m_nameEdit;
    QCheckBox* m_scriptView;
};

// The host's text prompt: the caption, the label and the text edited in
// place within capacity bytes (terminator included); true on OK.
bool NewToolPrompt(const char* caption, const char* label, char* text, int32_t capacity);
