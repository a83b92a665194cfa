// The Preferences sheet over the core's Preferences PropertySet: Units, Color
// and Text always, Export, Sampling and System in the advanced form. The
// first three pages also say where OK puts the result ("This Sketch", "New
// Sketches" or both).
#pragma once

#include <cstdint>

#include "core/model/dialog_host.h"
#include "shell/prop_sheet.h"

class QComboBox;

// Control id of a field of a Preferences pane; 0 when it has no control.
int32_t PrefControlId(int32_t pane, int32_t field);

class CPrefDlg : public CVRKPropSheet {
public:
    CPrefDlg(PropertySet* set, SheetApplyFn apply);
    ~CPrefDlg() override;
    CPrefDlg(const CPrefDlg&) = delete;
    CPrefDlg& operator=(const CPrefDlg&) = delete;

    void AddPages(bool remove) override;
};

// Units, Color and Text: the "Apply To" pair after the generic exchange.
class PrefApplyToPage : public VRKPropPage {
public:
    PrefApplyToPage(int32_t pane, ControlField* fields);
    bool ExchangeFields(bool save) override;

protected:
    // Adds the pair below the page's own controls and wires it.
    void AddApplyTo();
};

class PrefUnitPage : public PrefApplyToPage {
public:
    explicit PrefUnitPage(ControlField* fields);
    bool ExchangeFields(bool save) override;
};

class PrefColorPage : public PrefApplyToPage {
public:
    explicit PrefColorPage(ControlField* fields);

private:
    void ChooseColor(int32_t field);
};

class PrefTextPage : public PrefApplyToPage {
public:
    explicit PrefTextPage(ControlField* fields);
};

class PrefExportPage : public VRKPropPage {
public:
    explicit PrefExportPage(ControlField* fields);
};

class PrefSamplePage : public VRKPropPage {
public:
    explicit PrefSamplePage(ControlField* fields);
};

class PrefSystemPage : public VRKPropPage {
public:
    explicit PrefSystemPage(ControlField* fields);
    bool ExchangeFields(bool save) override;
    // The font combo's entries from the installed-font table and its choice.
    static void FillFontCombo(QComboBox* combo, const char* stored);

private:
    void ResetAll();
    void EditColorMenu();
};
