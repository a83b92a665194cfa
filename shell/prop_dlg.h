// The Properties sheet: one page per pane the core's PropertySet holds for
// the edited object, the title made from the object's name, and picking or
// choosing another object, after which the pages are made anew for it.
#pragma once

#include <QString>

#include <cstdint>

#include "core/model/dialog_host.h"
#include "shell/prop_sheet.h"

struct SketchObject;

class CPropDlg : public CVRKPropSheet {
public:
    CPropDlg(PropertySet* set, bool pickAllowed, SheetApplyFn apply);
    ~CPropDlg() override;
    CPropDlg(const CPropDlg&) = delete;
    CPropDlg& operator=(const CPropDlg&) = delete;

    // False adds the set's pages on its active pane; true keeps the pane that
    // exchanged last as the active one and takes the pages away.
    void AddPages(bool remove) override;
    // An object chosen from the Parents or Children menu: the panes are
    // applied to the old object and the pages made for the new one.
    void SwitchObject(SketchObject* object);

    // The page of the pane; null when the sheet has none.
    VRKPropPage* PageOfPane(int32_t pane) const;
};

// The sheet's title for the object: "Properties of" its typed name, its label
// when the name is longer than 30 characters, or a label of 50 characters or
// more alone.
QString PropSheetTitle(SketchObject* object);
