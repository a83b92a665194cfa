// The Preferences sheet and its six pages.
#include "shell/pref_dlg.h"

#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>
#include <array>
#include <cstring>
#include <span>

#include "core/base/colors.h"
#include "core/interaction/preference_panes.h"
#include "platform/qt/code_page.h"
#include "platform/qt/font_table.h"
#include "shell/prop_pages.h"

namespace {

constexpr uint16_t kListUnits = 7;

// By field; 0 where a field has no control.
constexpr int32_t kUnitIds[] = {1110, 1108, 1111, 1112, 1115};
// Only the first three fields take part in the generic exchange. Fields 3 to 10 are the eight
// colours, which the buttons change in the record directly.
constexpr int32_t kColorIds[] = {1159, 1166, 1261, 0, 0, 0, 0, 0, 0, 0, 0, 0};
// Ids have to be distinct within one page only: 1159 is also used on the Color and Export pages,
// and 1280 on both Export and System.
constexpr int32_t kTextIds[] = {1105, 1106, 1159};
constexpr int32_t kExportIds[] = {1159, 1279, 1280};
constexpr int32_t kSampleIds[] = {1256, 1257, 1258, 1259};
constexpr int32_t kSystemIds[] = {1252, 1254, 1253, 1255, 1280, 0, 0};

// Indexed by pane number, so the rows must stay in the order of the pane constants.
constexpr std::array<std::span<const int32_t>, kPrefPaneCount> kPrefIds = {
    kUnitIds, kColorIds, kTextIds, kExportIds, kSampleIds, kSystemIds,
};

// A row of ids that gains or loses an entry must be matched here, or the build stops at the
// static_assert below. Without that check a shortened row would make PrefControlId return 0 for a
// field that has a control.
constexpr std::array<size_t, kPrefPaneCount> kFieldCounts = {5, 12, 3, 3, 4, 7};
constexpr bool IdsCoverTheFields()
{
    for (size_t pane = 0; pane < kPrefIds.size(); ++pane)
        if (kPrefIds[pane].size() != kFieldCounts[pane])
            return false;
    return true;
}
static_assert(IdsCoverTheFields(), "one id per field of every pane");

constexpr std::array<int32_t, kPrefPaneCount> kPrefHelp = {21, 22, 23, 24, 25, 26};

constexpr int32_t kThisSketch = 1263;
constexpr int32_t kNewSketches = 1264;

QString PrefCaption(int32_t pane)
{
    return CodePageToQString(kPrefPaneTable[pane].caption);
}

}  // namespace

// Both indexes are checked, and 0 answers a bad index as well as a field with no control. Pane 0,
// field 1 gives 1108; pane 1, field 3 gives 0. The page constructors hand this function to
// VRKPropPage.
int32_t PrefControlId(int32_t pane, int32_t field)
{
    if (pane < 0 || pane >= kPrefPaneCount)
        return 0;
    const std::span<const int32_t> ids = kPrefIds[static_cast<size_t>(pane)];
    return field >= 0 && field < static_cast<int32_t>(ids.size()) ? ids[static_cast<size_t>(field)] : 0;
}

// ---- Apply To

PrefApplyToPage::PrefApplyToPage(int32_t pane, ControlField* fields)
    : VRKPropPage(fields, nullptr, PrefControlId, pane, PrefPaneControlCount(pane), PrefCaption(pane))
{
}

// The page's own controls must be built first, because the pair goes into the vertical layout they
// sit in, just before its last item. With five items there, it is inserted at index 4.
void PrefApplyToPage::AddApplyTo()
{
    static constexpr PageControlSpec kApplyTo[] = {
        {PageCtl::kGroup, 0, "Apply To"},
        {PageCtl::kCheck, kThisSketch, "This Sketch"},
        {PageCtl::kCheck, kNewSketches, "New Sketches", true},
        {PageCtl::kEndGroup, 0, nullptr},
    };
    auto* pair = new QWidget;
    PageBuildControls(pair, kApplyTo);
    auto* layout = static_cast<QVBoxLayout*>(this->layout());
    layout->insertWidget(layout->count() - 1, pair);
    // Clearing one box while the other is clear checks the other.
    for (const auto& [id, other] : {std::pair{kThisSketch, kNewSketches}, std::pair{kNewSketches, kThisSketch}}) {
        // The clicked signal comes from the user and not from setChecked, so neither a load in
        // ExchangeFields nor the setChecked below sets off the other box's handler.
        connect(PageItem<QAbstractButton>(this, id), &QAbstractButton::clicked, this, [this, other](bool checked) {
            if (!checked && !PageChecked(this, other))
                PageItem<QAbstractButton>(this, other)->setChecked(true);
        });
    }
}

// The scope lives in the global gPrefApplyScope and not in a field, so the generic exchange cannot
// carry it. A save stores the scope even when the generic part returned false, and the result
// reports the generic part alone.
bool PrefApplyToPage::ExchangeFields(bool save)
{
    const bool ok = VRKPropPage::ExchangeFields(save);
    auto* thisSketch = PageItem<QAbstractButton>(this, kThisSketch);
    auto* newSketches = PageItem<QAbstractButton>(this, kNewSketches);
    if (!save) {
        // Each box is off only for the other box's single scope, so kPrefScopeBoth checks both.
        thisSketch->setChecked(gPrefApplyScope != kPrefScopeNewSketches);
        newSketches->setChecked(gPrefApplyScope != kPrefScopeSketch);
    } else if (!thisSketch->isChecked()) {
        gPrefApplyScope = kPrefScopeNewSketches;
    } else {
        gPrefApplyScope = newSketches->isChecked() ? kPrefScopeBoth : kPrefScopeSketch;
    }
    return ok;
}

// ---- Units

namespace {

constexpr const char* kPrecisionItems[] = {"Units",       "Tenths",          "Hundredths",
                                           "Thousandths", "Ten Thousandths", "Hundred Thousandths"};

constexpr PageControlSpec kUnitControls[] = {
    {PageCtl::kLabel, 0, "Units"},
    {PageCtl::kLabel, 0, "Precision", true},
    {PageCtl::kLabel, 0, "Angle:"},
    {PageCtl::kCombo, 1111, nullptr, true},
    {PageCtl::kCombo, 1112, nullptr, true},
    {PageCtl::kLabel, 0, "Distance:"},
    {PageCtl::kCombo, 1110, nullptr, true},
    {PageCtl::kCombo, 1108, nullptr, true},
    {PageCtl::kLabel, 0, "Other (Slope, Ratio, ...):"},
    {PageCtl::kCombo, 1115, nullptr, true},
};

}  // namespace

PrefUnitPage::PrefUnitPage(ControlField* fields) : PrefApplyToPage(kPrefUnits, fields)
{
    PageBuildControls(this, kUnitControls);
    // The precision entries are fixed and filled once. The two unit combos stay empty until
    // ExchangeFields loads the page.
    for (const int32_t id : {1112, 1108, 1115})
        PageFillCombo(PageItem<QComboBox>(this, id), kPrecisionItems);
    AddApplyTo();
}

// The unit lists are filled before the generic exchange so that the stored choice has entries to
// select. A save must not refill them, since that would drop the user's selection before it is
// read.
bool PrefUnitPage::ExchangeFields(bool save)
{
    if (!save) {
        PageFillComboFromList(PageItem<QComboBox>(this, 1110), kListUnits, 2, 3);
        PageFillComboFromList(PageItem<QComboBox>(this, 1111), kListUnits, 5, 3);
    }
    return PrefApplyToPage::ExchangeFields(save);
}

// ---- Color

namespace {

// The eight buttons take ids 1008 to 1015, which the offset maps to fields 3 to 10.
constexpr int32_t kColorButtonFirst = 1008;
constexpr int32_t kColorFieldOffset = 1005;  // button id - offset = field index

// A button showing one colour of the pane, outlined in black.
class ColorButton : public QPushButton {
public:
    // The button keeps a pointer into the field array, so the array has to outlive the page. The
    // colour is read at each paint, so a changed value needs only a repaint to show.
    explicit ColorButton(const ControlField* field) : m_field(field) { setMinimumSize(48, 20); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        // Red sits in the low byte: 0x00FF8000 gives red 0, green 128, blue 255.
        const auto c = static_cast<ColorRef>(m_field->value.whole);
        QPainter painter(this);
        painter.setPen(Qt::black);
        painter.setBrush(QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF));
        // With a one-pixel pen drawRect covers one pixel more than the given width and height, so
        // without the -1 the right and bottom edges would fall outside the button.
        painter.drawRect(rect().adjusted(0, 0, -1, -1));
    }

private:
    const ControlField* m_field;
};

constexpr const char* kColorLabels[] = {"Points:", "Lines:", "Circles:",   "Interiors:",
                                        "Plots:",  "Loci:",  "Selection:", "Background:"};

constexpr PageControlSpec kColorControls[] = {
    {PageCtl::kCheck, 1159, "Fade Traces Over Time:"},
    {PageCtl::kSlider, 1166, nullptr, true},
    {PageCtl::kCheck, 1261, "Update Automatically When Applying New Colors"},
};

}  // namespace

PrefColorPage::PrefColorPage(ControlField* fields) : PrefApplyToPage(kPrefColor, fields)
{
    PageBuildControls(this, kColorControls);
    auto* swatches = new QWidget;
    auto* grid = new QGridLayout(swatches);
    // Four pairs of label and button go to a row: i = 5 lands in row 1, columns 2 and 3, with id
    // 1013 and field 8.
    for (int i = 0; i < static_cast<int>(std::size(kColorLabels)); ++i) {
        const int32_t id = kColorButtonFirst + i;
        auto* button = new ColorButton(&fields[id - kColorFieldOffset]);
        button->setProperty(kControlIdProperty, id);
        auto* label = new QLabel(CodePageToQString(kColorLabels[i]));
        label->setBuddy(button);
        grid->addWidget(label, i / 4, (i % 4) * 2);
        grid->addWidget(button, i / 4, (i % 4) * 2 + 1);
        connect(button, &QPushButton::clicked, this, [this, id] { ChooseColor(id - kColorFieldOffset); });
    }
    static_cast<QVBoxLayout*>(layout())->insertWidget(0, swatches);
    AddApplyTo();
}

// The choice goes straight into the record, since the colour fields have id 0 in kColorIds and a
// later save does not pick them up from a control.
void PrefColorPage::ChooseColor(int32_t field)
{
    const auto c = static_cast<ColorRef>(Fields()[field].value.whole);
    const QColor chosen =
        QColorDialog::getColor(QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF), this, QString());
    // A cancelled dialog returns an invalid colour, and the field keeps its value.
    if (!chosen.isValid())
        return;
    Fields()[field].value.whole = chosen.red() | (chosen.green() << 8) | (chosen.blue() << 16);
    update();
}

// ---- Text, Export, Sampling

namespace {

constexpr PageControlSpec kTextControls[] = {
    {PageCtl::kLabel, 0, "Show Labels Automatically:"},
    {PageCtl::kCheck, 1105, "As Objects Are Measured"},
    {PageCtl::kCheck, 1106, "For All New Points"},
    {PageCtl::kCheck, 1159, "Show Text Palette When Editing Captions"},
};

constexpr PageControlSpec kExportControls[] = {
    {PageCtl::kCheck, 1159, "Include Arrowheads On Lines, Rays, ..."},
    {PageCtl::kLabel, 0, "Locus/Plot Export Quality"},
    {PageCtl::kCombo, 1279, nullptr, true},
    {PageCtl::kLabel, 0, "Clipboard Image Scale"},
    {PageCtl::kCombo, 1280, nullptr, true},
};
constexpr const char* kQualityItems[] = {"1x", "5x", "10x"};
constexpr const char* kScaleItems[] = {"100%", "200%", "400%", "800%"};

constexpr PageControlSpec kSampleControls[] = {
    {PageCtl::kLabel, 0, "Samples for New Point Loci:"},
    {PageCtl::kEdit, 1256, nullptr, true},
    {PageCtl::kLabel, 0, "Samples for New Function Plots:"},
    {PageCtl::kEdit, 1257, nullptr, true},
    {PageCtl::kLabel, 0, "Maximum Number of Locus/Plot Samples:"},
    {PageCtl::kEdit, 1258, nullptr, true},
    {PageCtl::kLabel, 0, "Maximum Number of Iteration Samples:"},
    {PageCtl::kEdit, 1259, nullptr, true},
};

}  // namespace

PrefTextPage::PrefTextPage(ControlField* fields) : PrefApplyToPage(kPrefText, fields)
{
    PageBuildControls(this, kTextControls);
    AddApplyTo();
}

// Deriving from VRKPropPage directly, this page has no "Apply To" pair and leaves gPrefApplyScope
// alone.
PrefExportPage::PrefExportPage(ControlField* fields)
    : VRKPropPage(fields, nullptr, PrefControlId, kPrefExport, PrefPaneControlCount(kPrefExport),
                  PrefCaption(kPrefExport))
{
    PageBuildControls(this, kExportControls);
    PageFillCombo(PageItem<QComboBox>(this, 1279), kQualityItems);
    PageFillCombo(PageItem<QComboBox>(this, 1280), kScaleItems);
}

PrefSamplePage::PrefSamplePage(ControlField* fields)
    : VRKPropPage(fields, nullptr, PrefControlId, kPrefSampling, PrefPaneControlCount(kPrefSampling),
                  PrefCaption(kPrefSampling))
{
    PageBuildControls(this, kSampleControls);
    // The sampling limits follow the maximum as it is typed. Only the maximum
    // is read: the other fields are checked against the limits when the page
    // is left, and a text that is no maximum yet waits for that check too.
    auto* maximum = PageItem<QLineEdit>(this, 1258);
    // The textEdited signal fires for the user's edits only, so a load that sets the text does not
    // run this. The sheet is looked up at each edit because the page is not yet in one while this
    // constructor runs.
    connect(maximum, &QLineEdit::textEdited, this, [this, maximum] {
        const auto* sheet = dynamic_cast<const CVRKPropSheet*>(window());
        if (!sheet || !sheet->ApplyCallback() || !PageWholeTextFits(maximum, Fields()[2]))
            return;
        // The field must be written before the callback runs, since the callback is given the
        // whole record. Field 2 is the one kSampleIds pairs with 1258.
        ExchangeControlField(this, 1258, &Fields()[2], false, true);
        sheet->ApplyCallback()(sheet->Record());
    });
}

// ---- System

namespace {

constexpr PageControlSpec kSystemControls[] = {
    {PageCtl::kLabel, 0, "Ideal Normal Speed:"},
    {PageCtl::kEdit, 1252, nullptr, true},
    {PageCtl::kLabel, 1254, nullptr, true},
    {PageCtl::kLabel, 0, "Screen Resolution:"},
    {PageCtl::kEdit, 1253, nullptr, true},
    {PageCtl::kLabel, 1255, nullptr, true},
    {PageCtl::kLabel, 0, "Math Symbol Font:"},
    {PageCtl::kCombo, 1280, nullptr, true},
    {PageCtl::kButton, 1262, "Edit Color Menu..."},
    {PageCtl::kButton, 1260, "Reset All Preferences", true},
};

constexpr char kSymbolFace[] = "Symbol";

}  // namespace

PrefSystemPage::PrefSystemPage(ControlField* fields)
    : VRKPropPage(fields, nullptr, PrefControlId, kPrefSystem, PrefPaneControlCount(kPrefSystem),
                  PrefCaption(kPrefSystem))
{
    // Buttons 1260 and 1262 have no entry in kSystemIds, so they work only through the handlers
    // connected here.
    PageBuildControls(this, kSystemControls);
    connect(PageItem<QPushButton>(this, 1260), &QPushButton::clicked, this, [this] { ResetAll(); });
    connect(PageItem<QPushButton>(this, 1262), &QPushButton::clicked, this, [this] { EditColorMenu(); });
}

void PrefSystemPage::FillFontCombo(QComboBox* combo, const char* stored)
{
    combo->clear();
    // Entry 0 is left out when the table has two or more, so combo positions and table indexes can
    // differ: with five fonts, entries 1 to 4 stand at positions 0 to 3. That is why positions are
    // taken from count().
    const size_t first = gFontTable.size() < 2 ? 0 : 1;
    int symbolNamed = -1, storedAt = -1, firstSymbol = -1;
    for (size_t i = first; i < gFontTable.size(); ++i) {
        const FontEntry& font = gFontTable[i];
        const int at = combo->count();
        combo->addItem(CodePageToQString(font.faceName));
        const bool symbol = FontDrawsSymbols(font);
        if (symbol && symbolNamed < 0 && std::strcmp(font.faceName, kSymbolFace) == 0)
            symbolNamed = at;
        if (storedAt < 0 && stored && std::strcmp(font.faceName, stored) == 0)
            storedAt = at;
        if (symbol && firstSymbol < 0)
            firstSymbol = at;
    }
    const int chosen = symbolNamed >= 0 ? symbolNamed : storedAt >= 0 ? storedAt : firstSymbol >= 0 ? firstSymbol : 0;
    // An empty table leaves nothing to select, and -1 is Qt's index for no selection.
    combo->setCurrentIndex(combo->count() > 0 ? chosen : -1);
}

// On load the fonts must be listed before the generic exchange runs. On save the chosen face is
// copied here, and only after the generic part has succeeded.
bool PrefSystemPage::ExchangeFields(bool save)
{
    auto* combo = PageItem<QComboBox>(this, 1280);
    ControlField& font = Fields()[4];
    if (!save)
        FillFontCombo(combo, font.value.text);
    const bool ok = VRKPropPage::ExchangeFields(save);
    if (save && ok && font.value.text && font.upper > 0 && combo->currentIndex() >= 0) {
        const std::string face = CodePageFromQString(combo->currentText());
        // One byte is kept for the terminator, which memcpy does not add: with an upper of 32, a
        // face of 40 bytes is cut to 31. The test for upper > 0 keeps the subtraction from
        // wrapping around.
        const size_t n = std::min(face.size(), static_cast<size_t>(font.upper) - 1);
        std::memcpy(font.value.text, face.data(), n);
        font.value.text[n] = '\0';
    }
    return ok;
}

// The whole record is reset, but only this page is reloaded from it here. The reload has to follow
// the reset, or the controls would show the old values.
void PrefSystemPage::ResetAll()
{
    auto* sheet = dynamic_cast<CVRKPropSheet*>(window());
    if (!sheet)
        return;
    PrefResetAll(sheet->Record());
    ExchangeFields(false);
    update();
}

// Field 5 carries a pointer to the table instead of a value. The colours travel through
// QColorDialog's custom colour slots, which are static and shared by the program's colour dialogs,
// so they are loaded from the table at each opening.
void PrefSystemPage::EditColorMenu()
{
    auto* table = static_cast<CustomColorTable*>(Fields()[5].value.pointer);
    if (!table)
        return;
    // A count outside 0 to kCustomColorCount is pulled into that range; a negative one makes both
    // loops empty.
    const int count = std::clamp(table->count, 0, kCustomColorCount);
    for (int i = 0; i < count; ++i) {
        const ColorRef c = table->colors[i];
        QColorDialog::setCustomColor(i, QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF));
    }
    QColorDialog dialog(this);
    // Qt's own dialog edits the slots that customColor reads back; a native one need not write to
    // them.
    dialog.setOption(QColorDialog::DontUseNativeDialog);
    // Cancelling leaves the table as it was, even if slots were changed in the dialog.
    if (dialog.exec() != QDialog::Accepted)
        return;
    for (int i = 0; i < count; ++i) {
        const QColor c = QColorDialog::customColor(i);
        table->colors[i] = static_cast<ColorRef>(c.red() | (c.green() << 8) | (c.blue() << 16));
    }
}

// ---- The sheet

namespace {

// Turns a pane number into a position among the pages that exist. With panes 0, 1, 2 and 4
// present, pane 4 gives 3. An absent pane gives 0, the first page.
int32_t PrefPageIndex(const PropertySet* set, int32_t pane)
{
    int32_t index = 0;
    for (int32_t p = 0; p < kPrefPaneCount; ++p) {
        if (!set->panes[p])
            continue;
        if (p == pane)
            return index;
        ++index;
    }
    return 0;
}

// An unnamed pane number falls through to the System page, so the caller must keep it in range, as
// the loop in AddPages does.
VRKPropPage* MakePrefPage(int32_t pane, ControlField* fields)
{
    switch (pane) {
    case kPrefUnits:
        return new PrefUnitPage(fields);
    case kPrefColor:
        return new PrefColorPage(fields);
    case kPrefText:
        return new PrefTextPage(fields);
    case kPrefExport:
        return new PrefExportPage(fields);
    case kPrefSampling:
        return new PrefSamplePage(fields);
    default:
        return new PrefSystemPage(fields);
    }
}

}  // namespace

CPrefDlg::CPrefDlg(PropertySet* set, SheetApplyFn apply)
    : CVRKPropSheet("Preferences", false, set, apply, nullptr, PrefPageIndex(set, set->activePane))
{
    // During construction this virtual call reaches CPrefDlg's own version, so the base
    // constructor could not have made these pages.
    AddPages(false);
    SheetReloadPagesOnReturn(this);
}

// The pages are removed here because a virtual call from the base destructor would no longer reach
// this class's AddPages.
CPrefDlg::~CPrefDlg()
{
    AddPages(true);
}

void CPrefDlg::AddPages(bool remove)
{
    PropertySet* set = Record();
    if (remove) {
        // Once the pages are gone a second removal must not overwrite the stored pane. It is kept
        // as a pane number, which PrefPageIndex turns back into a position when the sheet is next
        // built on this set.
        if (PageCount() > 0)
            set->activePane = gLastExchangedPane;
        RemoveAllPages();
        return;
    }
    for (int32_t pane = 0; pane < kPrefPaneCount && pane < set->paneCount; ++pane)
        if (set->panes[pane])
            AddPageWithHelp(MakePrefPage(pane, set->panes[pane]), kPrefHelp[static_cast<size_t>(pane)]);
    SetActivePage(PrefPageIndex(set, set->activePane));
}
