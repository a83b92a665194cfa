// The pages of the Properties sheet, one per pane of the core's PropertySet,
// and the small builder the Properties and Preferences pages share.
//
// A page is laid out from a table of controls, each carrying the numeric id
// the pane's control-id map names, so the generic field exchange finds it.
// What a page adds to the exchange (captions that depend on the object, popup
// choosers, controls shown in groups, live apply while typing) sits in its
// ExchangeFields override and its signal handlers.
#pragma once

#include <QString>

#include <cstdint>
#include <span>

#include "core/model/dialog_host.h"
#include "shell/prop_sheet.h"

class QComboBox;
class QLineEdit;
struct SketchObject;

// ---- Building pages

enum class PageCtl : uint8_t {
    kCheck,
    kRadio,
    kEdit,    // QLineEdit
    kNumber,  // SmartEdit
    kCombo,
    kLabel,
    kButton,
    kPopup,   // CPopupMenuButton
    kSlider,
    kList,
    kValue,   // CValueButton
    kGroup,   // a titled frame: the controls after it, up to the next group or kEndGroup, sit in it
    kEndGroup,
};

struct PageControlSpec {
    PageCtl kind;
    int32_t id;
    const char* text;  // Windows-1252, may be null; for kNumber the characters it accepts
    bool sameRow = false;  // joins the previous control's row
};

// Lays the controls out in rows, top to bottom, with a stretch below.
void PageBuildControls(QWidget* page, std::span<const PageControlSpec> specs);
// The control of the id among the page's children, cast; null when absent.
template <typename W>
W* PageItem(QWidget* page, int32_t id)
{
    return dynamic_cast<W*>(FindControlById(page, id));
}
void PageShow(QWidget* page, int32_t id, bool shown);
void PageEnable(QWidget* page, int32_t id, bool enabled);
void PageSetText(QWidget* page, int32_t id, const QString& text);
bool PageChecked(QWidget* page, int32_t id);
// Entry of a built-in string list, as Qt text.
QString ListQString(uint16_t list, uint16_t entry);
// Fills an empty combo with count entries of the list from first on.
void PageFillComboFromList(QComboBox* combo, uint16_t list, uint16_t first, int count);
void PageFillCombo(QComboBox* combo, std::span<const char* const> texts);
// Text shown on a button or menu item: every '&' doubled.
QString DoubledAmpersands(const QString& text);
// A whole-number field's text is a number within the field's limits: a live
// save would not stop the user with a message while they type.
bool PageWholeTextFits(const QLineEdit* edit, const ControlField& field);
// The sheet's live save after a page control changed (ExchangeRecord(true)).
void PageSaveLive(QWidget* page);
// Pages loaded once already load again when the user comes back to them, so
// they show what the other pages' live saves changed.
void SheetReloadPagesOnReturn(CVRKPropSheet* sheet);

// ---- The Properties pages

// Control id of a field of a pane; 0 when the field has no control.
int32_t PropControlId(int32_t pane, int32_t field);

// A Properties page: built for its pane, over the edited object.
class PropPage : public VRKPropPage {
public:
    PropPage(int32_t pane, ControlField* fields, SketchObject* object);

protected:
    SketchObject* Edited() const { return static_cast<SketchObject*>(Object()); }
    ControlField& Field(int32_t i) const { return Fields()[i]; }
};

// Makes the page of the pane (0 to 12) over its fields; null for another pane.
PropPage* PropMakePage(int32_t pane, ControlField* fields, SketchObject* object);

class PropObjectPage : public PropPage {
public:
    PropObjectPage(ControlField* fields, SketchObject* object);
    bool ExchangeFields(bool save) override;
    // The popup of parents (field 4) or children (field 5); the chosen object
    // becomes the edited one.
    void OpenRelatives(int32_t field);
};

class PropLabelPage : public PropPage {
public:
    PropLabelPage(ControlField* fields, SketchObject* object);
    bool ExchangeFields(bool save) override;
};

class PropLocusPage : public PropPage {
public:
    PropLocusPage(ControlField* fields, SketchObject* object);
    bool ExchangeFields(bool save) override;

private:
    bool m_function;
};

class PropMeasurePage : public PropPage {
public:
    PropMeasurePage(ControlField* fields, SketchObject* object);
    bool ExchangeFields(bool save) override;
};

class PropHideShowButtonPage : public PropPage {
public:
    PropHideShowButtonPage(ControlField* fields, SketchObject* object);
    bool ExchangeFields(bool save) override;

private:
    void UpdateSelectOption();
};

class PropMoveButtonPage : public PropPage {
public:
    PropMoveButtonPage(ControlField* fields, SketchObject* object);
    bool ExchangeFields(bool save) override;

private:
    void UpdateFollowChoice();
};

// Scroll and Table: the generic exchange only.
class PropButtonPage : public PropPage {
public:
    PropButtonPage(ControlField* fields, SketchObject* object);
};

class PropTablePage : public PropPage {
public:
    PropTablePage(ControlField* fields, SketchObject* object);
};

class PropLinkButtonPage : public PropPage {
public:
    PropLinkButtonPage(ControlField* fields, SketchObject* object);
    bool ExchangeFields(bool save) override;
    // The choosers' menus; the item ids are page numbers or button positions,
    // kLinkNone for "(Missing)" and "(None)".
    void ChoosePage(int32_t pageNumber);
    void ChooseButton(int32_t position);

    static constexpr int32_t kLinkNone = 9999;

private:
    void OpenPageMenu();
    void OpenButtonMenu();
    void ShowPageText();
    void ShowButtonText();
    void SetAddressMode(bool address);
    // The chosen page (1-based, 0 missing) and button (0 none) live in the
    // pane's fields 1 and 2.
    int32_t& LinkPage() const { return Field(1).value.whole; }
    int32_t& LinkButton() const { return Field(2).value.whole; }
};

class PropPresentButtonPage : public PropPage {
public:
    PropPresentButtonPage(ControlField* fields, SketchObject* object);
    bool ExchangeFields(bool save) override;
};

class PropIterationPage : public PropPage {
public:
    PropIterationPage(ControlField* fields, SketchObject* object);
    bool ExchangeFields(bool save) override;
};

class PropParameterPage : public PropPage {
public:
    PropParameterPage(ControlField* fields, SketchObject* object);

private:
    void UpdateStepCaption(bool discrete);
};

// The Animate page over the button's motion records (prop_pages_animate.cpp).
class PropAnimationPage : public PropPage {
public:
    PropAnimationPage(ControlField* fields, SketchObject* object);
    ~PropAnimationPage() override;
    PropAnimationPage(const PropAnimationPage&) = delete;
    PropAnimationPage& operator=(const PropAnimationPage&) = delete;

    bool DoDataExchange(bool save) override;
    // Reads the controls into the fields and hands them to the motion records.
    void Apply();
    // The list, the popups' texts and the controls the mask shows.
    void Refresh();
    // Speed items 0..3, direction items 0..3.
    void ChooseSpeed(int32_t index);
    void ChooseDirection(int32_t index);

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void OpenDirectionMenu();
    void ShowByMask(uint32_t mask);

    QSize m_grownBy;
    bool m_refreshing = false;
};
