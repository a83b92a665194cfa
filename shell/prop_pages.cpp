// The page builder, the control-id map of the Properties panes and the pages
// of the Object, Label, Plot, Value, Iteration, Parameter and Table panes.
#include "shell/prop_pages.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QTabWidget>
#include <QVBoxLayout>

#include <array>
#include <memory>
#include <charconv>
#include <string>

#include "core/base/list.h"
#include "core/base/strings.h"
#include "core/geometry/transform_dialogs.h"
#include "core/interaction/pick.h"
#include "core/interaction/property_panes.h"
#include "core/model/handles.h"
#include "core/model/sketch.h"
#include "core/text/labels.h"
#include "core/text/text_style_dialog.h"
#include "platform/qt/code_page.h"
#include "shell/popup_button.h"
#include "shell/prop_dlg.h"
#include "shell/smart_edit.h"
#include "shell/value_button.h"

// ---- Building pages

namespace {

// Makes the widget for one row of a page table, still without a parent; adding it to a layout
// gives it one. The result is null for kEndGroup, which PageBuildControls handles before it calls
// here.
QWidget* MakeControl(const PageControlSpec& spec)
{
    const QString text = spec.text ? CodePageToQString(spec.text) : QString();
    switch (spec.kind) {
    case PageCtl::kCheck:
        return new QCheckBox(text);
    case PageCtl::kRadio:
        return new QRadioButton(text);
    case PageCtl::kEdit:
        return new QLineEdit(text);
    case PageCtl::kNumber:
        // Here the table's text is handed to SmartEdit's constructor untouched, null included, and
        // is not a caption as it is for buttons and labels.
        return new SmartEdit(spec.text);
    case PageCtl::kCombo:
        return new QComboBox;
    case PageCtl::kLabel: {
        auto* label = new QLabel(text);
        label->setWordWrap(true);
        return label;
    }
    case PageCtl::kButton:
        return new QPushButton(text);
    case PageCtl::kPopup: {
        auto* button = new CPopupMenuButton;
        button->setText(text);
        button->Attach();
        return button;
    }
    case PageCtl::kSlider:
        return new QSlider(Qt::Horizontal);
    case PageCtl::kList:
        return new QListWidget;
    case PageCtl::kValue:
        return new CValueButton;
    case PageCtl::kGroup:
        return new QGroupBox(text);
    case PageCtl::kEndGroup:
        break;
    }
    return nullptr;
}

}  // namespace

// Turns a table into nested layouts in one pass. Column is where new rows go, the page itself or
// the open group box, and row is where a control marked sameRow joins its predecessor. The order
// of the table is therefore the order on screen, and the tab order follows it as well.
void PageBuildControls(QWidget* page, std::span<const PageControlSpec> specs)
{
    auto* outer = new QVBoxLayout(page);
    QVBoxLayout* column = outer;
    QHBoxLayout* row = nullptr;
    QLabel* caption = nullptr;  // takes the next control of its row as its buddy
    for (const PageControlSpec& spec : specs) {
        // Forgetting the row makes the next control start a new one on the page, even if it is
        // marked sameRow.
        if (spec.kind == PageCtl::kEndGroup) {
            column = outer;
            row = nullptr;
            continue;
        }
        QWidget* control = MakeControl(spec);
        // Pages address their controls by this id and not by pointer. Captions that no code needs
        // to reach carry 0, so 0 may occur many times on a page.
        control->setProperty(kControlIdProperty, spec.id);
        if (spec.kind == PageCtl::kGroup) {
            // A group box goes to the outer column even while another group is open, so groups do
            // not nest.
            outer->addWidget(control);
            column = new QVBoxLayout(control);
            row = nullptr;
            continue;
        }
        // The first control of a page or group gets a row of its own whatever its flag says. A
        // caption from the row above is dropped, so it cannot take a buddy from a different row.
        if (!spec.sameRow || !row) {
            row = new QHBoxLayout;
            column->addLayout(row);
            caption = nullptr;
        }
        // With "Label:" followed by edit 1064 on the same row, the edit becomes the caption's
        // buddy, and a mnemonic in a caption would move the focus there.
        if (caption && spec.kind != PageCtl::kLabel)
            caption->setBuddy(control);
        // A caption serves the control right after it: in "Domain:", edit, "to", edit, each edit
        // pairs with the label directly before it.
        caption = spec.kind == PageCtl::kLabel ? qobject_cast<QLabel*>(control) : nullptr;
        // Entry fields, sliders and lists share the spare width of the row, while buttons and
        // check boxes keep their natural size at the left.
        const bool grows = spec.kind == PageCtl::kEdit || spec.kind == PageCtl::kNumber || spec.kind == PageCtl::kCombo ||
                           spec.kind == PageCtl::kSlider || spec.kind == PageCtl::kList;
        row->addWidget(control, grows ? 1 : 0);
        if (!grows && spec.kind != PageCtl::kLabel)
            row->setAlignment(control, Qt::AlignLeft);
    }
    // Takes up the spare height, which keeps the rows together at the top of the page.
    outer->addStretch(1);
}

// An id that the page does not have is ignored, so a caller may name controls that exist in just
// one variant of the page.
void PageShow(QWidget* page, int32_t id, bool shown)
{
    if (QWidget* w = FindControlById(page, id))
        w->setVisible(shown);
}

void PageEnable(QWidget* page, int32_t id, bool enabled)
{
    if (QWidget* w = FindControlById(page, id))
        w->setEnabled(enabled);
}

// Tries label, button and group box in turn. A missing control falls through all three, as
// qobject_cast of null is null, and other kinds of widget are left alone.
void PageSetText(QWidget* page, int32_t id, const QString& text)
{
    QWidget* w = FindControlById(page, id);
    if (auto* label = qobject_cast<QLabel*>(w))
        label->setText(text);
    else if (auto* button = qobject_cast<QAbstractButton*>(w))
        button->setText(text);
    else if (auto* group = qobject_cast<QGroupBox*>(w))
        group->setTitle(text);
}

bool PageChecked(QWidget* page, int32_t id)
{
    // A missing id, or one that belongs to something other than a button, counts as unchecked.
    const auto* button = PageItem<QAbstractButton>(page, id);
    return button && button->isChecked();
}

QString ListQString(uint16_t list, uint16_t entry)
{
    char text[256];
    GetListString256(list, entry, text);
    return CodePageToQString(text);
}

void PageFillComboFromList(QComboBox* combo, uint16_t list, uint16_t first, int count)
{
    // Filled once: a second call would append the same items again and shift nothing into place,
    // so a combo that has items is left as it is.
    if (!combo || combo->count() > 0)
        return;
    for (int i = 0; i < count; ++i)
        combo->addItem(ListQString(list, static_cast<uint16_t>(first + i)));
}

void PageFillCombo(QComboBox* combo, std::span<const char* const> texts)
{
    if (!combo || combo->count() > 0)
        return;
    for (const char* text : texts)
        combo->addItem(CodePageToQString(text));
}

QString DoubledAmpersands(const QString& text)
{
    // Qt reads a single ampersand in a menu text as a mnemonic mark, so an object named "A&B" has
    // to be passed as "A&&B" to appear as typed.
    return QString(text).replace('&', "&&");
}

// True when the whole trimmed text is a number within the field's limits. With limits 1 to 50,
// "12" passes; "12a" fails because parsing stops before the end, "+5" because from_chars takes no
// plus sign, "60" by the limit, and an empty or overflowing text fails too.
bool PageWholeTextFits(const QLineEdit* edit, const ControlField& field)
{
    const std::string text = edit->text().trimmed().toStdString();
    int64_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    return !text.empty() && error == std::errc() && end == text.data() + text.size() && value >= field.lower &&
           value <= field.upper;
}

// Pushes the current entries through the whole sheet at once, without waiting for OK. A page that
// does not yet sit in a sheet finds none as its window, and the call does nothing.
void PageSaveLive(QWidget* page)
{
    if (auto* sheet = dynamic_cast<CVRKPropSheet*>(page->window()))
        sheet->ExchangeRecord(true);
}

void SheetReloadPagesOnReturn(CVRKPropSheet* sheet)
{
    // Connected after the sheet's own handler, which saves the page left and
    // loads a page the first time; a switch the left page refused comes back
    // here as the index shown before and reloads nothing.
    auto shown = std::make_shared<int>(sheet->Tabs()->currentIndex());
    // The last index is held by a shared pointer because the handler outlives this function; the
    // copies of the lambda all see the same value.
    QObject::connect(sheet->Tabs(), &QTabWidget::currentChanged, sheet, [sheet, shown](int index) {
        // The second test catches a stale signal: an earlier handler may have moved the tab back
        // already, and then the index passed here is no longer the current one.
        if (index == *shown || index != sheet->Tabs()->currentIndex())
            return;
        *shown = index;
        if (VRKPropPage* page = sheet->Page(index))
            page->DoDataExchange(false);
    });
}

// ---- The control-id map

namespace {

// By field; 0 where a field has no control.
constexpr int32_t kObjectIds[] = {0, 0, 1066, 0, 1015, 1016, 1159, 1071};
// The place in each array is the field number. Ids are unique within a page at most: 1266 and 1159
// appear in several panes, so an id means nothing without its pane.
constexpr int32_t kLabelIds[] = {1064, 1065, 1067, 1100, 0};
constexpr int32_t kPlotIds[] = {1075, 1073, 1125, 1126, 1127, 0};
constexpr int32_t kValueIds[] = {1078, 1266, 1252, 0};
constexpr int32_t kAnimateIds[] = {0, 0, 0, 0, 0, 1330, 1322, 1323, 1133, 1310, 1313, 1315, 1317, 1319};
constexpr int32_t kHideShowIds[] = {1266, 1129, 1159};
constexpr int32_t kMoveIds[] = {1130, 1266};
constexpr int32_t kScrollIds[] = {1145};
constexpr int32_t kLinkIds[] = {1203, 1213, 1214, 1153};
constexpr int32_t kPresentIds[] = {1305, 1160, 1159, 1161, 1266, 1252, 1253};
constexpr int32_t kIterationIds[] = {1281, 1266, 1294, 0};
constexpr int32_t kParameterIds[] = {1253, 1254, 1307, 1257, 1258, 1266};
constexpr int32_t kTableIds[] = {1159};

// Indexed by pane number, which is not the order of the tabs in the sheet. A row out of place
// would send a pane's fields to another pane's controls, and the size check catches that only when
// the lengths differ.
constexpr std::array<std::span<const int32_t>, kPropPaneCount> kPaneIds = {
    kObjectIds, kLabelIds, kPlotIds,     kValueIds,     kAnimateIds,   kHideShowIds, kMoveIds,
    kScrollIds, kLinkIds,  kPresentIds, kIterationIds, kParameterIds, kTableIds,
};

// The pane table's field counts, pane by pane.
constexpr std::array<size_t, kPropPaneCount> kFieldCounts = {8, 5, 6, 4, 14, 3, 2, 1, 4, 7, 4, 6, 1};
// Evaluated at compile time, so adding a field to a pane's count without an id for it, or the
// reverse, stops the build.
constexpr bool IdsCoverTheFields()
{
    for (size_t pane = 0; pane < kPaneIds.size(); ++pane)
        if (kPaneIds[pane].size() != kFieldCounts[pane])
            return false;
    return true;
}
static_assert(IdsCoverTheFields(), "one id per field of every pane");

}  // namespace

int32_t PropControlId(int32_t pane, int32_t field)
{
    // Both indexes are checked, and 0 answers for a bad pane, a bad field and a field without a
    // control alike.
    if (pane < 0 || pane >= kPropPaneCount)
        return 0;
    const std::span<const int32_t> ids = kPaneIds[static_cast<size_t>(pane)];
    return field >= 0 && field < static_cast<int32_t>(ids.size()) ? ids[static_cast<size_t>(field)] : 0;
}

PropPage::PropPage(int32_t pane, ControlField* fields, SketchObject* object)
    : VRKPropPage(fields, object, PropControlId, pane, PropPaneControlCount(pane),
                  CodePageToQString(kPropPaneTable[pane].caption))
{
}

// Chooses the page class by pane and returns a new page, or null for an unknown pane. The fields
// stay in the caller's record; the page works on them through the pointer, so the record has to
// outlive it.
PropPage* PropMakePage(int32_t pane, ControlField* fields, SketchObject* object)
{
    switch (pane) {
    case kPaneObject:
        return new PropObjectPage(fields, object);
    case kPaneLabel:
        return new PropLabelPage(fields, object);
    case kPanePlot:
        return new PropLocusPage(fields, object);
    case kPaneValue:
        return new PropMeasurePage(fields, object);
    case kPaneAnimate:
        return new PropAnimationPage(fields, object);
    case kPaneHideShow:
        return new PropHideShowButtonPage(fields, object);
    case kPaneMove:
        return new PropMoveButtonPage(fields, object);
    case kPaneScroll:
        return new PropButtonPage(fields, object);
    case kPaneLink:
        return new PropLinkButtonPage(fields, object);
    case kPanePresent:
        return new PropPresentButtonPage(fields, object);
    case kPaneIteration:
        return new PropIterationPage(fields, object);
    case kPaneParameter:
        return new PropParameterPage(fields, object);
    case kPaneTable:
        return new PropTablePage(fields, object);
    default:
        return nullptr;
    }
}

// ---- Object

namespace {

constexpr uint16_t kListPanes = 17;
// Menu items carry this number plus their index in the list of objects, while the heading and the
// separator carry no data at all. That is how the two kinds are told apart.
constexpr int32_t kRelativeFirstId = 4096;
constexpr int32_t kTypedNameMenuMax = 40;

// The captions of the two buttons are starting values; ExchangeFields replaces them on each load.
// Label 1071 gets its text from its field.
constexpr PageControlSpec kObjectControls[] = {
    {PageCtl::kLabel, 1071, nullptr},
    {PageCtl::kButton, 1015, "&Parents"},
    {PageCtl::kButton, 1016, "&Children", true},
    {PageCtl::kCheck, 1066, "&Hidden"},
    {PageCtl::kCheck, 1159, "&Arrow Selectable"},
};

QString TypedName(SketchObject* object, int32_t capacity)
{
    char name[256];
    // The capacity counts characters, so one byte is added for the terminator: 40 asks for 41
    // bytes, and the buffer's 256 is the ceiling.
    LabelGetTypedName(object, 1, name, std::min<int32_t>(capacity + 1, sizeof name), true);
    return CodePageToQString(name);
}

}  // namespace

PropObjectPage::PropObjectPage(ControlField* fields, SketchObject* object) : PropPage(kPaneObject, fields, object)
{
    PageBuildControls(this, kObjectControls);
    // Field 4 is the Parents button and field 5 the Children button; the same number later finds
    // the list of relatives in OpenRelatives.
    for (const int32_t field : {4, 5}) {
        auto* button = PageItem<QPushButton>(this, PropControlId(kPaneObject, field));
        connect(button, &QPushButton::clicked, this, [this, field] { OpenRelatives(field); });
    }
}

bool PropObjectPage::ExchangeFields(bool save)
{
    // A disabled field means an empty list, which the caption spells out. This comes before the
    // base exchange, and a save leaves the captions alone.
    if (!save) {
        PageSetText(this, 1015, (Field(4).flags & kFieldEnabled) ? "Parents" : "No Parents");
        PageSetText(this, 1016, (Field(5).flags & kFieldEnabled) ? "Children" : "No Children");
    }
    return PropPage::ExchangeFields(save);
}

// Shows the parents or children as a menu, marks the object under the mouse in the sketch
// meanwhile, and asks the sheet to switch to the one chosen. Closing the menu without a choice
// changes nothing.
void PropObjectPage::OpenRelatives(int32_t field)
{
    auto* button = PageItem<QPushButton>(this, PropControlId(kPaneObject, field));
    QMenu menu(this);
    menu.addAction(button->text())->setEnabled(false);
    menu.addSeparator();
    uint16_t count = 0;
    const uint32_t* entries = ListEntriesAndCount(static_cast<ListHandle>(Field(field).value.whole), &count);
    std::vector<SketchObject*> objects;
    for (uint16_t i = 0; i < count; ++i) {
        SketchObject* o = ObjFromHandle(entries[i]);
        // Skipped handles leave no gap, because items are numbered by the objects collected and
        // not by the list: if the second of three has no object, the items get 4096 and 4097.
        if (!o)
            continue;
        QAction* item = menu.addAction(DoubledAmpersands(TypedName(o, kTypedNameMenuMax)));
        item->setData(kRelativeFirstId + static_cast<int>(objects.size()));
        objects.push_back(o);
    }
    const bool hover = !PropInToolSketch();
    // The handler uses this function's locals by reference. That holds because the menu is local
    // too and exec does not return before it has closed.
    connect(&menu, &QMenu::hovered, this, [&](QAction* item) {
        // An item without data, such as the heading, gives -1 and clears the mark.
        const int index = item->data().isValid() ? item->data().toInt() - kRelativeFirstId : -1;
        if (hover)
            PickSetHoverObject(index >= 0 ? objects[static_cast<size_t>(index)] : nullptr);
    });
    const QAction* chosen = menu.exec(button->mapToGlobal(QPoint(0, 0)));
    // The last hovered object would stay marked after the menu closes, whether or not something
    // was chosen.
    if (hover)
        PickSetHoverObject(nullptr);
    if (!chosen || !chosen->data().isValid())
        return;
    // The pages are made anew, this one among them: not from inside its own click.
    auto* sheet = dynamic_cast<CPropDlg*>(window());
    SketchObject* object = objects[static_cast<size_t>(chosen->data().toInt() - kRelativeFirstId)];
    // The object pointer is copied into the call, as the vector is gone by the time it runs. Qt
    // drops the queued call if the sheet has been destroyed before then.
    if (sheet)
        QMetaObject::invokeMethod(sheet, [sheet, object] { sheet->SwitchObject(object); }, Qt::QueuedConnection);
}

// ---- Label

namespace {

constexpr PageControlSpec kLabelControls[] = {
    {PageCtl::kLabel, 0, "Label:"},
    {PageCtl::kEdit, 1064, nullptr, true},
    {PageCtl::kCheck, 1065, "&Show Label"},
    {PageCtl::kButton, 1067, "S&tyle..."},
    {PageCtl::kCheck, 1100, "&Use Label In Custom Tools"},
};

}  // namespace

PropLabelPage::PropLabelPage(ControlField* fields, SketchObject* object) : PropPage(kPaneLabel, fields, object)
{
    PageBuildControls(this, kLabelControls);
    // textEdited fires for typing but not for setText, so loading the page does not trigger a
    // save.
    connect(PageItem<QLineEdit>(this, 1064), &QLineEdit::textEdited, this, [this] { PageSaveLive(this); });
    // Saves this page's fields alone, whereas typing in the label goes through the sheet's record.
    connect(PageItem<QAbstractButton>(this, 1065), &QAbstractButton::clicked, this,
            [this] { ExchangeFields(true); });
    // The dialog edits a copy that replaces the pane's style on OK.
    connect(PageItem<QAbstractButton>(this, 1067), &QAbstractButton::clicked, this, [this] {
        if (auto* style = static_cast<TextStyle*>(Field(2).value.pointer))
            TextStyleDialogRun(style, nullptr);
    });
}

bool PropLabelPage::ExchangeFields(bool save)
{
    // Field 4 has no control of its own; its value is the list entry with the wording for check
    // box 1100.
    if (!save)
        PageSetText(this, 1100, ListQString(kListPanes, static_cast<uint16_t>(Field(4).value.whole)));
    return PropPage::ExchangeFields(save);
}

// ---- Plot

namespace {

// The id map names 1073 alone for the two radio buttons, and 1074 follows it as the next id. The
// other radio groups on these pages are numbered the same way and need consecutive ids.
constexpr PageControlSpec kLocusControls[] = {
    {PageCtl::kLabel, 0, "Number of Samples:"},
    {PageCtl::kNumber, 1075, "01234567890+-*", true},
    {PageCtl::kGroup, 1144, "Display As"},
    {PageCtl::kRadio, 1073, "&Continuous"},
    {PageCtl::kRadio, 1074, "&Discrete"},
    {PageCtl::kEndGroup, 0, nullptr},
};

// XformDefaultParam's caption of a plotted function's domain.
constexpr int32_t kPlotDomainCaption = 7;

constexpr PageControlSpec kFunctionPlotControls[] = {
    {PageCtl::kLabel, 1284, nullptr},
    {PageCtl::kNumber, 1126, nullptr, true},
    {PageCtl::kValue, 1285, nullptr, true},
    {PageCtl::kNumber, 1127, nullptr, true},
    {PageCtl::kLabel, 0, "Number of Samples:"},
    {PageCtl::kNumber, 1075, "01234567890+-*", true},
    {PageCtl::kGroup, 1144, "Display As"},
    {PageCtl::kRadio, 1073, "&Continuous"},
    {PageCtl::kRadio, 1074, "&Discrete"},
    {PageCtl::kEndGroup, 0, nullptr},
};

}  // namespace

// The Plot pane's field 2 (the plotted function) is enabled for a function plot.
PropLocusPage::PropLocusPage(ControlField* fields, SketchObject* object)
    : PropPage(kPanePlot, fields, object), m_function((fields[2].flags & kFieldEnabled) != 0)
{
    // The variant is settled at construction, which is enough because a switch to another object
    // builds new pages.
    if (!m_function) {
        PageBuildControls(this, kLocusControls);
        return;
    }
    PageBuildControls(this, kFunctionPlotControls);
    // The domain's edits on either side of the function's variable.
    PageItem<CValueButton>(this, 1285)->SetValue(XformDefaultParam(kPlotDomainCaption, Fields()));
}

bool PropLocusPage::ExchangeFields(bool save)
{
    const bool ok = PropPage::ExchangeFields(save);
    if (save)
        return ok;
    // Caption 1284 exists on the function variant alone, and its wording depends on the edited
    // object, so it is set on each load.
    if (m_function) {
        char caption[256];
        PropParamLabelText(caption, Edited());
        PageSetText(this, 1284, CodePageToQString(caption));
    }
    // The radio buttons are children of the group box, so hiding it hides them with its title.
    PageShow(this, 1144, (Field(1).flags & kFieldShown) != 0);
    return ok;
}

// ---- Value

namespace {

constexpr uint16_t kListUnits = 7;
// The item's index equals the decimal places it names: "units" is 0 and "hundredths" is 2.
// Reordering the texts would change what a choice means.
constexpr const char* kPrecisionItems[] = {"units",       "tenths",          "hundredths",
                                           "thousandths", "ten-thousandths", "hundred-thousandths"};

constexpr PageControlSpec kValueControls[] = {
    {PageCtl::kLabel, 1290, "Value:"},
    {PageCtl::kNumber, 1252, nullptr, true},
    {PageCtl::kLabel, 1289, nullptr, true},
    {PageCtl::kLabel, 1291, "Changing the value moves the objects that depend on it."},
    {PageCtl::kLabel, 0, "Precision:"},
    {PageCtl::kCombo, 1078, nullptr, true},
    {PageCtl::kGroup, 0, "Name"},
    {PageCtl::kRadio, 1266, "&Original Name"},
    {PageCtl::kRadio, 1267, "&No Name"},
    {PageCtl::kRadio, 1268, "&Current Label"},
    {PageCtl::kEndGroup, 0, nullptr},
};

// The name mode has four values and three buttons: a custom name (2) checks none.
int32_t NameModeToButtons(int32_t mode)
{
    // Mode 3, the current label, is the third button and becomes 2. Mode 2 becomes 4, beyond the
    // last button, so none is checked; 0 and 1 stay as they are.
    return mode == 3 ? 2 : mode == 2 ? 4 : mode;
}

int32_t NameModeFromButtons(int32_t value)
{
    // The inverse for modes 0 to 3: a custom name goes out as 4 and comes back as 2, and the third
    // button's 2 comes back as 3.
    return value == 2 ? 3 : value == 4 ? 2 : value;
}

// Gives the entry in the list of unit names for the sketch's preferences: 5 or 6 for kind 1, an
// angle, and 2, 3 or 4 for kind 2, a distance. The 0 for other kinds, or with no current sketch,
// makes the caller show an empty unit.
uint16_t UnitCaptionEntry(int32_t unitKind)
{
    if (!gCurrentSketch)
        return 0;
    if (unitKind == 1)
        return gCurrentSketch->prefs.angleUnit != 0 ? 6 : 5;
    if (unitKind == 2)
        return gCurrentSketch->prefs.distanceUnit == 0 ? 2 : gCurrentSketch->prefs.distanceUnit == 1 ? 3 : 4;
    return 0;
}

}  // namespace

PropMeasurePage::PropMeasurePage(ControlField* fields, SketchObject* object) : PropPage(kPaneValue, fields, object)
{
    PageBuildControls(this, kValueControls);
    // The items have to be there before the first load, which selects one of them by index.
    PageFillCombo(PageItem<QComboBox>(this, 1078), kPrecisionItems);
    for (const int32_t id : {1266, 1267, 1268})
        connect(PageItem<QAbstractButton>(this, id), &QAbstractButton::clicked, this, [this] { PageSaveLive(this); });
}

// Wraps the base exchange in a change of numbering for the name mode, whose stored values do not
// match the order of the buttons. The field holds button numbers just for the length of the base
// call.
bool PropMeasurePage::ExchangeFields(bool save)
{
    auto showOriginalName = [this] {
        char caption[256];
        bool enabled = true;
        PropMeasureLabelText(Edited(), caption, &enabled);
        PageSetText(this, 1266, CodePageToQString(caption));
        PageEnable(this, 1266, enabled);
    };
    if (!save)
        showOriginalName();
    ControlField& mode = Field(1);
    // The limit is lowered to the last of the three buttons for the exchange and put back to 3
    // afterwards, because the stored mode has four values.
    mode.upper = 2;
    mode.value.whole = NameModeToButtons(mode.value.whole);
    const bool ok = PropPage::ExchangeFields(save);
    // Undone before the result is looked at, so a refused save also leaves the field in its stored
    // form.
    mode.upper = 3;
    mode.value.whole = NameModeFromButtons(mode.value.whole);
    // Repeated after the exchange, so that caption and enabled state come from
    // PropMeasureLabelText last, on a save as well.
    showOriginalName();
    if (save)
        return ok;
    const uint16_t entry = UnitCaptionEntry(Field(3).value.whole);
    PageSetText(this, 1289, entry ? ListQString(kListUnits, entry) : QString());
    // Field 2, the value edit, is shown for a parameter. For other measurements its caption, unit
    // and note are hidden along with it.
    const bool parameter = (Field(2).flags & kFieldShown) != 0;
    for (const int32_t id : {1290, 1291, 1252, 1289})
        PageShow(this, id, parameter);
    return ok;
}

// ---- Iteration

namespace {

constexpr PageControlSpec kIterationControls[] = {
    {PageCtl::kLabel, 0, "Number of Iterations:"},
    {PageCtl::kEdit, 1281, nullptr, true},
    {PageCtl::kGroup, 0, "Display"},
    {PageCtl::kRadio, 1266, "Full &Orbit (All Iterations)"},
    {PageCtl::kRadio, 1267, "&Final Iteration Only"},
    {PageCtl::kEndGroup, 0, nullptr},
    {PageCtl::kGroup, 1296, "Map Points on Objects"},
    {PageCtl::kRadio, 1294, "To Same Locations Relative to Original"},
    {PageCtl::kRadio, 1295, "To Random Locations on Iterated Paths"},
    {PageCtl::kButton, 1297, "Randomize Now"},
    {PageCtl::kEndGroup, 0, nullptr},
};

}  // namespace

PropIterationPage::PropIterationPage(ControlField* fields, SketchObject* object)
    : PropPage(kPaneIteration, fields, object)
{
    PageBuildControls(this, kIterationControls);
    // Writes the field first and then saves through the sheet. The connections below copy this
    // lambda, as the local one is gone when the constructor returns.
    auto setRandom = [this](int32_t field, int32_t value) {
        Field(field).value.whole = value;
        PageSaveLive(this);
    };
    // Field 3 has no entry in the id map, so the button sets it directly to 1 as a request to
    // randomize.
    connect(PageItem<QAbstractButton>(this, 1297), &QAbstractButton::clicked, this, [=] { setRandom(3, 1); });
    // Field 2 is 0 for the same relative locations and 1 for random ones.
    connect(PageItem<QAbstractButton>(this, 1294), &QAbstractButton::clicked, this, [=] { setRandom(2, 0); });
    connect(PageItem<QAbstractButton>(this, 1295), &QAbstractButton::clicked, this, [=] { setRandom(2, 1); });
    for (const int32_t id : {1266, 1267})
        connect(PageItem<QAbstractButton>(this, id), &QAbstractButton::clicked, this, [this] { PageSaveLive(this); });
    auto* depth = PageItem<QLineEdit>(this, 1281);
    // Saves while the user types, but skips text that is no number within field 0's limits.
    // Clearing the box to enter a new depth therefore leaves the last fitting one in the record.
    connect(depth, &QLineEdit::textEdited, this, [this, depth] {
        if (PageWholeTextFits(depth, Field(0)))
            PageSaveLive(this);
    });
}

bool PropIterationPage::ExchangeFields(bool save)
{
    const bool ok = PropPage::ExchangeFields(save);
    // The group needs both fields shown, the choice of location and the randomize request. It is
    // worked out after saves as well as loads.
    const bool points = (Field(2).flags & kFieldShown) && (Field(3).flags & kFieldShown);
    PageShow(this, 1296, points);
    // Set one by one as well as through the group, so that a state the base exchange gave a single
    // control does not remain.
    for (const int32_t id : {1294, 1295, 1297})
        PageShow(this, id, points);
    // Randomizing has a meaning just for random locations, field 2 at 1.
    PageEnable(this, 1297, Field(2).value.whole == 1);
    return ok;
}

// ---- Parameter

namespace {

// Label 1308 stands between the step and the time, and its wording depends on the radio buttons
// above; the text here is the one for continuous animation.
constexpr PageControlSpec kParameterControls[] = {
    {PageCtl::kGroup, 0, "Animation"},
    {PageCtl::kLabel, 0, "Domain:"},
    {PageCtl::kNumber, 1253, nullptr, true},
    {PageCtl::kLabel, 0, "to", true},
    {PageCtl::kNumber, 1254, nullptr, true},
    {PageCtl::kRadio, 1266, "Continuously"},
    {PageCtl::kRadio, 1267, "Discretely", true},
    {PageCtl::kLabel, 0, "By:"},
    {PageCtl::kNumber, 1307, nullptr, true},
    {PageCtl::kLabel, 1308, "units per", true},
    {PageCtl::kNumber, 1257, nullptr, true},
    {PageCtl::kLabel, 0, "sec", true},
    {PageCtl::kEndGroup, 0, nullptr},
    {PageCtl::kLabel, 0, "Keyboard (+/-) Adjustments:"},
    {PageCtl::kNumber, 1258, nullptr, true},
};

}  // namespace

PropParameterPage::PropParameterPage(ControlField* fields, SketchObject* object)
    : PropPage(kPaneParameter, fields, object)
{
    PageBuildControls(this, kParameterControls);
    // Field 5 at 1 stands for "Discretely". The caption is taken from the record here, and from
    // then on it follows the clicks below.
    UpdateStepCaption(Field(5).value.whole == 1);
    connect(PageItem<QAbstractButton>(this, 1266), &QAbstractButton::clicked, this, [this] { UpdateStepCaption(false); });
    connect(PageItem<QAbstractButton>(this, 1267), &QAbstractButton::clicked, this, [this] { UpdateStepCaption(true); });
}

// With a step of 2 and a time of 1 the row reads "By: 2 units per 1 sec" when continuous and "By:
// 2 units each 1 sec" when discrete.
void PropParameterPage::UpdateStepCaption(bool discrete)
{
    PageSetText(this, 1308, discrete ? "units each" : "units per");
}

// ---- Table and Scroll

namespace {

// Id 1159 also serves the Object, Hide/Show and Present panes; it is looked up within one page, so
// the reuse does not clash.
constexpr PageControlSpec kTableControls[] = {{PageCtl::kCheck, 1159, "Track Changing Values In Last Row"}};
constexpr PageControlSpec kScrollControls[] = {
    {PageCtl::kLabel, 0, "Scroll the marked point to the:"},
    {PageCtl::kRadio, 1145, "&Top Left of Window"},
    {PageCtl::kRadio, 1146, "&Center of Window"},
};

}  // namespace

PropTablePage::PropTablePage(ControlField* fields, SketchObject* object) : PropPage(kPaneTable, fields, object)
{
    PageBuildControls(this, kTableControls);
}

// This is the page PropMakePage gives to the Scroll pane, in spite of its general name. Its two
// radio buttons belong to the pane's one field.
PropButtonPage::PropButtonPage(ControlField* fields, SketchObject* object) : PropPage(kPaneScroll, fields, object)
{
    PageBuildControls(this, kScrollControls);
}
