// The pages of the action buttons' panes: Hide/Show, Move, Link and
// Presentation (Scroll has the generic exchange only).
#include <QAbstractButton>
#include <QComboBox>
#include <QCursor>
#include <QLineEdit>
#include <QMenu>
#include <QRadioButton>

#include <string>
#include <vector>

#include "core/interaction/pick.h"
#include "core/interaction/property_panes.h"
#include "core/model/classes.h"
#include "core/model/document.h"
#include "core/model/object.h"
#include "core/model/sketch.h"
#include "core/text/button_queries.h"
#include "core/text/labels.h"
#include "platform/qt/code_page.h"
#include "shell/popup_button.h"
#include "shell/prop_pages.h"

namespace {

// Builds four property pages from tables of control ids and captions, then keeps dependent
// controls in step with the current choice. The signals wired in the constructors and the
// ExchangeFields overrides lead to the same small update methods, so a user's click and a load
// from the fields end in the same state. The link page also holds two popup choosers whose picks
// go straight into the field values, and it turns the document in gCurrentDocument to the hovered
// page while a menu is open.
constexpr uint16_t kListPanes = 17;

// ---- Hide/Show

constexpr PageControlSpec kHideShowControls[] = {
    {PageCtl::kRadio, 1266, "Always &Show Objects"},
    {PageCtl::kRadio, 1267, "Always &Hide Objects"},
    {PageCtl::kRadio, 1268, "&Toggle Between Hide and Show"},
    {PageCtl::kCheck, 1129, "Select &Objects After Showing"},
    {PageCtl::kCheck, 1159, "&Fade Objects In or Out"},
};

}  // namespace

PropHideShowButtonPage::PropHideShowButtonPage(ControlField* fields, SketchObject* object)
    : PropPage(kPaneHideShow, fields, object)
{
    PageBuildControls(this, kHideShowControls);
    // The toggled signal also fires when code sets a radio, so the option follows a load as well
    // as a click.
    for (const int32_t id : {1266, 1267, 1268})
        connect(PageItem<QAbstractButton>(this, id), &QAbstractButton::toggled, this, [this] { UpdateSelectOption(); });
}

bool PropHideShowButtonPage::ExchangeFields(bool save)
{
    const bool ok = PropPage::ExchangeFields(save);
    // Repeated after the exchange because a load that leaves the radios unchanged emits no signal,
    // while the exchange by type sets enabled states from the field flags.
    UpdateSelectOption();
    return ok;
}

void PropHideShowButtonPage::UpdateSelectOption()
{
    // With 1267 chosen nothing gets shown, so there is nothing to select afterwards. A disabled
    // box is not read on save, so its field keeps the old value.
    PageEnable(this, 1129, PageChecked(this, 1266) || PageChecked(this, 1268));
}

// ---- Move

namespace {

constexpr PageControlSpec kMoveControls[] = {
    {PageCtl::kLabel, 0, "Speed:"},
    {PageCtl::kCombo, 1130, nullptr, true},
    {PageCtl::kRadio, 1266, "&Follow Moving Destination"},
    {PageCtl::kRadio, 1267, "&Move Toward Initial Destination"},
};
// Zero-based combo row, the fourth of the list. An instant move has no path, so following a moving
// destination has no meaning for it.
constexpr int32_t kInstant = 3;

}  // namespace

PropMoveButtonPage::PropMoveButtonPage(ControlField* fields, SketchObject* object)
    : PropPage(kPaneMove, fields, object)
{
    PageBuildControls(this, kMoveControls);
    auto* speed = PageItem<QComboBox>(this, 1130);
    PageFillComboFromList(speed, kListPanes, 4, 4);
    // Connected after the combo is filled, so filling it does not run the slot.
    connect(speed, &QComboBox::currentIndexChanged, this, [this] { UpdateFollowChoice(); });
}

bool PropMoveButtonPage::ExchangeFields(bool save)
{
    const bool ok = PropPage::ExchangeFields(save);
    UpdateFollowChoice();
    return ok;
}

void PropMoveButtonPage::UpdateFollowChoice()
{
    // An empty selection gives index -1, which counts as moving and leaves both radios enabled.
    const bool moving = PageItem<QComboBox>(this, 1130)->currentIndex() != kInstant;
    PageEnable(this, 1266, moving);
    PageEnable(this, 1267, moving);
}

// ---- Link

namespace {

constexpr PageControlSpec kLinkControls[] = {
    {PageCtl::kLabel, 1212, "This document has only one page."},
    {PageCtl::kRadio, 1203, "&Page:"},
    {PageCtl::kPopup, 1213, nullptr, true},
    {PageCtl::kLabel, 1364, "Button:"},
    {PageCtl::kPopup, 1214, "(None)", true},
    {PageCtl::kRadio, 1204, "&URL"},
    {PageCtl::kEdit, 1153, nullptr, true},
};
// Counted in code page bytes, before the conversion to QString.
constexpr int32_t kPageNameMax = 40;
constexpr int32_t kShownTextMax = 255;

Document* LinkDocument()
{
    return static_cast<Document*>(gCurrentDocument);
}

// A page by name (at most 40 characters) or "Page %d".
QString PageText(int32_t number)
{
    // Numbers count from 1 and GetPage from 0, so page 3 is index 2. Number 0 stands for a missing
    // page and asks for index -1.
    const Sketch* page = GetPage(LinkDocument(), number - 1);
    if (!page)
        return QStringLiteral("(Missing)");
    if (page->name && page->name[0])
        return CodePageToQString(std::string(page->name).substr(0, kPageNameMax));
    return QStringLiteral("Page %1").arg(number);
}

// The action buttons of the page that a link may target, in object order.
std::vector<SketchObject*> LinkableButtons(const Sketch* page)
{
    std::vector<SketchObject*> buttons;
    // A null page gives an empty list. The order matters: a link stores a button as its position
    // in this list plus one, so the caption and the menu must both use this same filter.
    for (SketchObject* o = page ? page->firstObject : nullptr; o; o = o->next) {
        const int32_t type = o->objClass == kClassButton ? ButtonGetType(o) : -1;
        if (o->objClass == kClassButton && type != 5 && type != 6)
            buttons.push_back(o);
    }
    return buttons;
}

QString ButtonText(Sketch* page, SketchObject* button)
{
    // Held until the return value is built, so the label is both made and converted under the
    // page's scope.
    SketchScope scope(page);
    return CodePageToQString(GetObjectLabel(button, 1, nullptr));
}

QString Shown(const QString& text)
{
    // Ampersands are doubled so that a control draws them instead of taking them as shortcut
    // marks. The cut comes last, so the limit counts the doubled characters.
    return DoubledAmpersands(text).left(kShownTextMax);
}

// Shows the page while the menu runs and puts the page that was current back.
class PageShownScope {
public:
    PageShownScope() : m_before(CurrentPageIndex(LinkDocument())) {}
    ~PageShownScope()
    {
        // Skipped when the page is unchanged, which avoids a needless page turn.
        if (CurrentPageIndex(LinkDocument()) != m_before)
            GoToPage(LinkDocument(), m_before);
    }
    // A copy would turn the page back a second time.
    PageShownScope(const PageShownScope&) = delete;
    PageShownScope& operator=(const PageShownScope&) = delete;
    static void Show(int32_t number)
    {
        // Takes a number counted from 1, while m_before is an index counted from 0. Numbers
        // outside the document, such as 0 for a missing page, change nothing.
        if (number >= 1 && number <= DocPageCount(LinkDocument()) && CurrentPageIndex(LinkDocument()) != number - 1)
            GoToPage(LinkDocument(), number - 1);
    }

private:
    int32_t m_before;
};

}  // namespace

PropLinkButtonPage::PropLinkButtonPage(ControlField* fields, SketchObject* object)
    : PropPage(kPaneLink, fields, object)
{
    PageBuildControls(this, kLinkControls);
    // In a document of one page the notice 1212 takes the place of the choosers, and the page
    // radio is disabled.
    const bool pages = DocPageCount(LinkDocument()) > 1;
    PageShow(this, 1212, !pages);
    for (const int32_t id : {1213, 1214, 1364})
        PageShow(this, id, pages);
    if (!pages)
        PageEnable(this, 1203, false);
    for (const int32_t id : {1213, 1214}) {
        // The popup reports its own opening as its id plus kPopupOwnerMenuOffset; other commands
        // are ignored.
        PageItem<CPopupMenuButton>(this, id)->onCommand = [this, id](int32_t command, CPopupMenuButton*) {
            if (command != id + kPopupOwnerMenuOffset)
                return;
            if (id == 1213)
                OpenPageMenu();
            else
                OpenButtonMenu();
        };
    }
    // The clicked signal comes from the user and not from setChecked, so a load does not pass here
    // and calls SetAddressMode itself.
    connect(PageItem<QAbstractButton>(this, 1204), &QAbstractButton::clicked, this, [this] { SetAddressMode(true); });
    connect(PageItem<QAbstractButton>(this, 1203), &QAbstractButton::clicked, this, [this] { SetAddressMode(false); });
    // The textEdited signal is not sent by setText, so loading the URL does not start a save.
    // Checking the radio in code sends no clicked either, hence the direct call to SetAddressMode.
    connect(PageItem<QLineEdit>(this, 1153), &QLineEdit::textEdited, this, [this] {
        PageItem<QRadioButton>(this, 1204)->setChecked(true);
        SetAddressMode(true);
        ExchangeFields(true);
    });
}

void PropLinkButtonPage::SetAddressMode(bool address)
{
    PageEnable(this, 1153, address);
    PageEnable(this, 1213, !address);
    PageEnable(this, 1214, !address);
}

bool PropLinkButtonPage::ExchangeFields(bool save)
{
    if (save) {
        // The choosers are menus, not fields: what they chose is kept.
        const int32_t page = LinkPage();
        const int32_t button = LinkButton();
        const bool ok = PropPage::ExchangeFields(true);
        // LinkPage and LinkButton return references into the fields, so these lines write the
        // values back, also after a refused exchange.
        LinkPage() = page;
        LinkButton() = button;
        return ok;
    }
    const bool ok = PropPage::ExchangeFields(false);
    // The captions and enabled states come after the base exchange, which could otherwise
    // overwrite them.
    ShowPageText();
    ShowButtonText();
    SetAddressMode(Field(0).value.whole == 1);
    return ok;
}

void PropLinkButtonPage::ShowPageText()
{
    PageSetText(this, 1213, Shown(PageText(LinkPage())));
}

void PropLinkButtonPage::ShowButtonText()
{
    Sketch* page = GetPage(LinkDocument(), LinkPage() - 1);
    const std::vector<SketchObject*> buttons = LinkableButtons(page);
    // Positions count from 1. With three buttons, 3 picks buttons[2], while 0 or 4 shows "(None)"
    // and leaves the stored value alone.
    const bool chosen = LinkButton() >= 1 && LinkButton() <= static_cast<int32_t>(buttons.size());
    PageSetText(this, 1214, chosen ? Shown(ButtonText(page, buttons[static_cast<size_t>(LinkButton() - 1)])) : "(None)");
}

void PropLinkButtonPage::ChoosePage(int32_t pageNumber)
{
    if (pageNumber == kLinkNone)
        return;
    PropLinkChoosePage(Fields(), pageNumber);
    ShowPageText();
    // The button list depends on the page, so a new page needs both captions redrawn.
    ShowButtonText();
}

void PropLinkButtonPage::ChooseButton(int32_t position)
{
    // The menu's kLinkNone is stored as 0, the value that ShowButtonText shows as "(None)".
    LinkButton() = position == kLinkNone ? 0 : position;
    ShowButtonText();
}

void PropLinkButtonPage::OpenPageMenu()
{
    Document* document = LinkDocument();
    // Read before the preview below turns the page, since the menu leaves out the page the user is
    // on.
    const int32_t current = CurrentPageIndex(document) + 1;
    QMenu menu(this);
    if (LinkPage() == 0)
        menu.addAction("(Missing)")->setEnabled(false);
    for (int32_t number = 1; number <= DocPageCount(document); ++number)
        if (number != current)
            menu.addAction(DoubledAmpersands(PageText(number)))->setData(number);
    // Created before the first turn so that it records the user's page; it turns back when the
    // function returns, after the choice is stored.
    PageShownScope shown;
    PageShownScope::Show(LinkPage());
    connect(&menu, &QMenu::hovered, this, [](QAction* item) {
        if (item->data().isValid())
            PageShownScope::Show(item->data().toInt());
    });
    auto* button = PageItem<QWidget>(this, 1213);
    const QAction* chosen = menu.exec(QPoint(QCursor::pos().x() - 10, button->mapToGlobal(QPoint(0, 0)).y()));
    // A dismissed menu returns null, and the link stays as it was.
    if (chosen && chosen->data().isValid())
        ChoosePage(chosen->data().toInt());
}

void PropLinkButtonPage::OpenButtonMenu()
{
    Sketch* page = GetPage(LinkDocument(), LinkPage() - 1);
    QMenu menu(this);
    menu.addAction("(None)")->setData(kLinkNone);
    const std::vector<SketchObject*> buttons = LinkableButtons(page);
    for (size_t i = 0; i < buttons.size(); ++i)
        menu.addAction(DoubledAmpersands(ButtonText(page, buttons[i])))->setData(static_cast<int>(i + 1));
    PageShownScope shown;
    PageShownScope::Show(LinkPage());
    // The highlighted button is marked on its page while the menu is open.
    auto mark = [page](SketchObject* button) {
        SketchScope scope(page);
        PickSetHoverObject(button);
    };
    // Capturing locals by reference works because exec returns before they go out of scope, and
    // the menu with its connection ends with this function.
    connect(&menu, &QMenu::hovered, this, [&](QAction* item) {
        const int position = item->data().toInt();
        mark(position >= 1 && position <= static_cast<int>(buttons.size()) ? buttons[static_cast<size_t>(position - 1)]
                                                                          : nullptr);
    });
    const QAction* chosen = menu.exec(PageItem<QWidget>(this, 1214)->mapToGlobal(QPoint(0, 0)));
    // Clears the last mark whether or not an entry was chosen; without a page there is no scope to
    // enter.
    if (page)
        mark(nullptr);
    if (chosen)
        ChooseButton(chosen->data().toInt());
}

// ---- Presentation

namespace {

constexpr PageControlSpec kPresentControls[] = {
    {PageCtl::kLabel, 1337, "This button presents a single action."},
    {PageCtl::kRadio, 1305, "Simultaneously"},
    {PageCtl::kRadio, 1306, "Sequentially", true},
    {PageCtl::kCheck, 1160, "Deselect All Objects"},
    {PageCtl::kCheck, 1159, "Stop Any Motions"},
    {PageCtl::kCheck, 1161, "Erase Any Traces"},
    {PageCtl::kLabel, 1333, "Pause Between Actions:"},
    {PageCtl::kNumber, 1253, nullptr, true},
    {PageCtl::kLabel, 1334, "seconds", true},
    {PageCtl::kGroup, 1335, "Stop"},
    {PageCtl::kRadio, 1266, "Last Action Stops"},
    {PageCtl::kRadio, 1267, "First Action Stops"},
    {PageCtl::kRadio, 1268, "Elapsed Time"},
    {PageCtl::kNumber, 1252, nullptr, true},
    {PageCtl::kLabel, 1336, "seconds", true},
    {PageCtl::kEndGroup, 0, nullptr},
};

}  // namespace

PropPresentButtonPage::PropPresentButtonPage(ControlField* fields, SketchObject* object)
    : PropPage(kPanePresent, fields, object)
{
    PageBuildControls(this, kPresentControls);
    for (const int32_t id : {1305, 1306, 1266, 1267, 1268}) {
        connect(PageItem<QAbstractButton>(this, id), &QAbstractButton::clicked, this, [this] {
            // Saving and then loading redraws the dependent controls. A refused save skips the
            // load, which would overwrite what the user still has to correct. The load sends no
            // clicked signal, so this does not loop.
            if (ExchangeFields(true))
                ExchangeFields(false);
        });
    }
}

bool PropPresentButtonPage::ExchangeFields(bool save)
{
    const bool ok = PropPage::ExchangeFields(save);
    if (save)
        return ok;
    const bool sequential = Field(0).value.whole == 1;
    for (const int32_t id : {1333, 1253, 1334})
        PageShow(this, id, sequential);
    for (const int32_t id : {1335, 1266, 1267, 1268})
        PageShow(this, id, !sequential);
    // Choice i sits on the radio with the group's first id plus i: value 2 is 1268, the elapsed
    // time, and the seconds box appears for that choice alone.
    const bool elapsed = !sequential && Field(4).value.whole == 2;
    PageShow(this, 1252, elapsed);
    PageShow(this, 1336, elapsed);
    // A cleared kFieldShown flag on the first field marks a button with a single action, which
    // gets the notice 1337.
    const bool choice = (Field(0).flags & kFieldShown) != 0;
    // Must follow the base exchange, since ApplyState leaves the checked radio of a disabled group
    // enabled on a load.
    PageEnable(this, 1266, choice);
    PageShow(this, 1337, !choice);
    return ok;
}
