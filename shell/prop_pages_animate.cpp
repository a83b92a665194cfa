// The Animate page: one sentence per animated object in a list; choosing an
// entry shows that object's motion settings, highlights it in the sketch and
// shows only the controls its motion has (the pane's control mask).
#include <QAbstractButton>
#include <QListWidget>
#include <QMenu>
#include <QShowEvent>

#include <array>

#include "core/base/list.h"
#include "core/interaction/motion_params.h"
#include "core/interaction/pick.h"
#include "core/interaction/property_panes.h"
#include "core/model/handles.h"
#include "platform/qt/code_page.h"
#include "shell/popup_button.h"
#include "shell/prop_pages.h"
#include "shell/smart_edit.h"

namespace {

constexpr uint16_t kListPanes = 17;
constexpr int32_t kSpeedFirstCommand = 1000;
constexpr int32_t kDirectionFirstCommand = 1010;
constexpr int32_t kSentenceMax = 100;
constexpr int kMargin = 14;

constexpr PageControlSpec kAnimateControls[] = {
    {PageCtl::kList, 1293, nullptr},
    {PageCtl::kLabel, 1329, "&Direction:"},
    {PageCtl::kPopup, 1330, nullptr, true},
    {PageCtl::kCheck, 1133, "Once Only", true},
    {PageCtl::kLabel, 1320, nullptr},
    {PageCtl::kLabel, 1321, "&Speed:", true},
    {PageCtl::kPopup, 1322, nullptr, true},
    {PageCtl::kNumber, 1323, nullptr, true},
    {PageCtl::kGroup, 1324, "Change Value"},
    {PageCtl::kLabel, 1309, "Randomly Within Domain"},
    {PageCtl::kRadio, 1310, "Continuously"},
    {PageCtl::kRadio, 1311, "Discretely", true},
    {PageCtl::kLabel, 1326, "To New Value Once Every"},
    {PageCtl::kLabel, 1312, "By:"},
    {PageCtl::kNumber, 1313, nullptr, true},
    {PageCtl::kLabel, 1314, "units per", true},
    {PageCtl::kLabel, 1327, "units each", true},
    {PageCtl::kNumber, 1315, nullptr, true},
    {PageCtl::kLabel, 1325, "sec", true},
    {PageCtl::kLabel, 1316, "Domain:"},
    {PageCtl::kNumber, 1317, nullptr, true},
    {PageCtl::kLabel, 1318, "to", true},
    {PageCtl::kNumber, 1319, nullptr, true},
    {PageCtl::kEndGroup, 0, nullptr},
    {PageCtl::kLabel, 1328, "A free point moves at random across the sketch."},
    {PageCtl::kLabel, 1331, "A point on a unit point's path moves along it."},
    {PageCtl::kLabel, 1332, "This point depends on others; it moves with the objects it is built from."},
};

struct MaskRow {
    int32_t id;
    uint32_t bits;
};

// Which mask bits show a control.
constexpr std::array<MaskRow, 18> kVisibility = {{
    {1330, kMaskForwardWords | kMaskClockWords | kMaskValueWords},
    {1329, kMaskForwardWords | kMaskClockWords | kMaskValueWords},
    {1133, kMaskOnce},
    {1324, kMaskDomain},
    {1312, kMaskAmountContinuous | kMaskAmountDiscrete},
    {1314, kMaskAmountContinuous | kMaskAmountDiscrete | kMaskDuration},
    {1327, kMaskAmountContinuous | kMaskAmountDiscrete | kMaskDuration},
    {1325, kMaskAmountContinuous | kMaskAmountDiscrete | kMaskDuration},
    {1326, kMaskDuration},
    {1316, kMaskDomain},
    {1318, kMaskDomain},
    {1320, kMaskSpeed},
    {1321, kMaskSpeed},
    {1309, kMaskDuration | kMaskNoDuration},
    {1328, kMaskNoteFree},
    {1331, kMaskNoteUnit},
    {1332, kMaskNoteDependent},
    {1322, kMaskSpeed},
}};

// First list 17 entry of the four direction words.
uint16_t DirectionWords(uint32_t mask)
{
    if (mask & kMaskForwardWords)
        return 8;
    return (mask & kMaskClockWords) ? 12 : 16;
}

int32_t TargetCount(const ControlField* fields)
{
    uint16_t count = 0;
    ListEntriesAndCount(static_cast<ListHandle>(fields[kAnimTargets].value.whole), &count);
    return count;
}

SketchObject* Target(const ControlField* fields, int32_t index)
{
    uint16_t count = 0;
    const uint32_t* entries = ListEntriesAndCount(static_cast<ListHandle>(fields[kAnimTargets].value.whole), &count);
    return index >= 1 && index <= count ? ObjFromHandle(entries[index - 1]) : nullptr;
}

}  // namespace

PropAnimationPage::PropAnimationPage(ControlField* fields, SketchObject* object)
    : PropPage(kPaneAnimate, fields, object)
{
    PageBuildControls(this, kAnimateControls);
    auto* speed = PageItem<CPopupMenuButton>(this, 1322);
    for (uint16_t i = 0; i < 4; ++i)
        speed->AddItem(CodePageFromQString(ListQString(kListPanes, i)));
    speed->SetFirstId(kSpeedFirstCommand);
    speed->onCommand = [this](int32_t id, CPopupMenuButton*) { ChooseSpeed(id - kSpeedFirstCommand); };
    PageItem<CPopupMenuButton>(this, 1330)->onCommand = [this](int32_t, CPopupMenuButton*) { OpenDirectionMenu(); };
    for (const int32_t id : {1313, 1315, 1317, 1319, 1323})
        PageItem<SmartEdit>(this, id)->onNumberChanged = [this] { Apply(); };
    for (const int32_t id : {1133, 1310, 1311})
        connect(PageItem<QAbstractButton>(this, id), &QAbstractButton::clicked, this, [this] { Apply(); });
    connect(PageItem<QListWidget>(this, 1293), &QListWidget::currentRowChanged, this, [this](int row) {
        if (m_refreshing || row < 0)
            return;
        Field(kAnimChooser).value.whole = row + 1;
        Apply();
    });
}

PropAnimationPage::~PropAnimationPage()
{
    PickSetHoverObject(nullptr);
}

bool PropAnimationPage::DoDataExchange(bool save)
{
    const bool ok = PropPage::DoDataExchange(save);
    if (!save)
        Refresh();
    return ok;
}

void PropAnimationPage::Apply()
{
    if (m_refreshing || !ExchangeFields(true))
        return;
    if (MotionParamsApplyDialog(Fields()))
        ExchangeFields(false);
    Refresh();
}

void PropAnimationPage::ChooseSpeed(int32_t index)
{
    Field(kAnimSpeedIndex).value.whole = index;
    Apply();
    if (index != 3)
        return;
    auto* typed = PageItem<SmartEdit>(this, 1323);
    typed->setFocus();
    typed->selectAll();
}

void PropAnimationPage::ChooseDirection(int32_t index)
{
    Field(kAnimMode).value.whole = index;
    Apply();
}

void PropAnimationPage::OpenDirectionMenu()
{
    const uint16_t first = DirectionWords(MotionParamsMask(Fields()));
    QMenu menu(this);
    for (uint16_t i = 0; i < 4; ++i)
        menu.addAction(ListQString(kListPanes, static_cast<uint16_t>(first + i)))->setData(static_cast<int>(i));
    const QAction* chosen = menu.exec(PageItem<QWidget>(this, 1330)->mapToGlobal(QPoint(0, 0)));
    if (chosen)
        ChooseDirection(chosen->data().toInt());
}

void PropAnimationPage::Refresh()
{
    m_refreshing = true;
    auto* list = PageItem<QListWidget>(this, 1293);
    list->clear();
    const int32_t count = TargetCount(Fields());
    for (int32_t i = 1; i <= count; ++i) {
        char sentence[kSentenceMax + 1] = {};
        MotionParamsDescribe(Fields(), i, sentence, sizeof sentence);
        list->addItem(CodePageToQString(sentence));
    }
    const int32_t chosen = Field(kAnimChooser).value.whole;
    list->setCurrentRow(chosen - 1);
    m_refreshing = false;
    PickSetHoverObject(Target(Fields(), chosen));
    const uint32_t mask = MotionParamsMask(Fields());
    if (mask & kMaskSpeed)
        PageSetText(this, 1322, ListQString(kListPanes, static_cast<uint16_t>(Field(kAnimSpeedIndex).value.whole)));
    PageSetText(this, 1330,
                ListQString(kListPanes, static_cast<uint16_t>(DirectionWords(mask) + Field(kAnimMode).value.whole)));
    ShowByMask(mask);
}

void PropAnimationPage::ShowByMask(uint32_t mask)
{
    for (const MaskRow& row : kVisibility)
        PageShow(this, row.id, (mask & row.bits) != 0);
    const bool choice = (Field(kAnimDiscrete).flags & kFieldShown) != 0;
    const bool discrete = PageChecked(this, 1311);
    if (!choice || discrete)
        PageShow(this, 1314, false);
    if (!choice || !discrete)
        PageShow(this, 1327, false);
}

// The sheet grows to the page's larger layout while it shows and gets its
// size back when the user leaves.
void PropAnimationPage::showEvent(QShowEvent* event)
{
    PropPage::showEvent(event);
    QWidget* sheet = window();
    const QSize needed = sheet->sizeHint().expandedTo(sheet->size()) - sheet->size();
    m_grownBy = QSize(std::max(needed.width(), 0) + (needed.width() > 0 ? kMargin : 0),
                      std::max(needed.height(), 0) + (needed.height() > 0 ? kMargin : 0));
    if (m_grownBy.width() > 0 || m_grownBy.height() > 0)
        sheet->resize(sheet->size() + m_grownBy);
}

void PropAnimationPage::hideEvent(QHideEvent* event)
{
    PickSetHoverObject(nullptr);
    if (m_grownBy.width() > 0 || m_grownBy.height() > 0)
        window()->resize(window()->size() - m_grownBy);
    m_grownBy = QSize();
    PropPage::hideEvent(event);
}
