// The Properties sheet and the runner of the sheets the core asks for.
#include "shell/prop_dlg.h"

#include <QTabWidget>

#include <array>
#include <cstring>

#include "core/base/strings.h"
#include "core/base/text.h"
#include "core/interaction/property_panes.h"
#include "core/text/labels.h"
#include "platform/qt/code_page.h"
#include "shell/pref_dlg.h"
#include "shell/prop_pages.h"

namespace {

struct PropPageRow {
    int32_t pane;
    int32_t helpTopic;
};

// The order in which the pages are added.
constexpr std::array<PropPageRow, kPropPaneCount> kPropPages = {{
    {kPaneObject, 7},
    {kPaneLabel, 8},
    {kPanePlot, 9},
    {kPaneValue, 10},
    {kPaneAnimate, 11},
    {kPaneHideShow, 12},
    {kPaneMove, 13},
    {kPanePresent, 16},
    {kPaneScroll, 14},
    {kPaneLink, 15},
    {kPaneIteration, 17},
    {kPaneParameter, 18},
    {kPaneTable, 19},
}};

constexpr uint16_t kListTitles = 3;
constexpr uint16_t kEntryPropertiesOf = 18;  // "Properties of ^A"
constexpr size_t kNameLonger = 30;
constexpr size_t kTitleAlone = 50;
constexpr size_t kNameMax = 256;

// Field 0 of the Object pane carries the edited object; a set without that pane gives null.
SketchObject* EditedObject(const PropertySet* set)
{
    const ControlField* object = set->panes[kPaneObject];
    return object ? static_cast<SketchObject*>(object[0].value.pointer) : nullptr;
}

// The index the page of the pane gets; the first page when the set has none.
int32_t PageIndexOfPane(const PropertySet* set, int32_t pane)
{
    // Counts just the panes the set holds, since the others get no page. With Object, Label and
    // Value present and Plot absent, Value is page 2.
    int32_t index = 0;
    for (const PropPageRow& row : kPropPages) {
        if (!set->panes[row.pane])
            continue;
        if (row.pane == pane)
            return index;
        ++index;
    }
    return 0;
}

}  // namespace

QString PropSheetTitle(SketchObject* object)
{
    if (!object)
        return QString();
    char name[kNameMax];
    LabelGetTypedName(object, 1, name, sizeof name, true);
    // A typed name of 30 characters is kept; from 31 on the bare label replaces it. strncpy writes
    // no terminator when the label fills the buffer, hence the explicit one.
    if (std::strlen(name) > kNameLonger) {
        std::strncpy(name, GetObjectLabel(object, 1, nullptr), sizeof name - 1);
        name[sizeof name - 1] = '\0';
    }
    if (std::strlen(name) >= kTitleAlone)
        return CodePageToQString(name);
    char title[kNameMax];
    GetListString256(kListTitles, kEntryPropertiesOf, title);
    const char* arguments[] = {name};
    TextExpandArgs(title, arguments, 1, sizeof title, false);
    return CodePageToQString(title);
}

CPropDlg::CPropDlg(PropertySet* set, bool pickAllowed, SheetApplyFn apply)
    : CVRKPropSheet("Properties", pickAllowed, set, apply, nullptr, PageIndexOfPane(set, set->activePane))
{
    // The pages come first, so that the reload handler starts from the index of the page already
    // shown.
    AddPages(false);
    SheetReloadPagesOnReturn(this);
}

CPropDlg::~CPropDlg()
{
    // Leaves the last used pane in the record, where the next sheet made on this set finds its
    // starting page.
    Record()->activePane = gLastExchangedPane;
    RemoveAllPages();
}

void CPropDlg::AddPages(bool remove)
{
    PropertySet* set = Record();
    if (remove) {
        set->activePane = gLastExchangedPane;
        RemoveAllPages();
        return;
    }
    SketchObject* object = EditedObject(set);
    for (const PropPageRow& row : kPropPages) {
        ControlField* fields = set->panes[row.pane];
        if (fields)
            AddPageWithHelp(PropMakePage(row.pane, fields, object), row.helpTopic);
    }
    SetActivePage(PageIndexOfPane(set, set->activePane));
    // Loads the page on show now; the others load when their tab is first opened.
    LoadOnce(Tabs()->currentIndex());
    setWindowTitle(PropSheetTitle(object));
}

void CPropDlg::SwitchObject(SketchObject* object)
{
    // If the page refuses its values, the switch is dropped and the sheet stays on the old object.
    VRKPropPage* page = ActivePage();
    if (page && !page->ExchangeFields(true))
        return;
    // The pages hold pointers into the record's fields, so they are removed before the record is
    // refreshed for another object.
    AddPages(true);
    // The choice is written to field 1, while AddPages reads the object from field 0.
    // PropDialogRefresh has to run between the two.
    Record()->panes[kPaneObject][1].value.pointer = object;
    PropDialogRefresh(Record());
    // Replaces the pane that AddPages(true) has just remembered: the new object opens on its
    // Object page.
    Record()->activePane = kPaneObject;
    AddPages(false);
}

VRKPropPage* CPropDlg::PageOfPane(int32_t pane) const
{
    for (int i = 0; i < PageCount(); ++i)
        if (Page(i)->PaneKey() == pane)
            return Page(i);
    return nullptr;
}

// ---- The runner

bool RunSheetDialog(int32_t kind, PropertySet* set, SheetApplyFn apply, int32_t, int32_t flag)
{
    if (!set)
        return false;
    if (kind == kDialogProperties) {
        // A set without the Object pane has nothing to edit, and the answer is the same as for a
        // cancelled sheet.
        if (!set->panes[kPaneObject])
            return false;
        CPropDlg sheet(set, flag != 0, apply);
        // The result is taken before the sheet's destructor runs, which then stores the active
        // pane in the set.
        return sheet.DoModal() == kIdOk;
    }
    if (kind == kDialogPreferences) {
        CPrefDlg sheet(set, apply);
        return sheet.DoModal() == kIdOk;
    }
    return false;
}
