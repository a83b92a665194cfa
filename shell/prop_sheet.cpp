// The field exchange by type, the page and the sheet.
#include "shell/prop_sheet.h"

#include <QAbstractSlider>
#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <array>
#include <charconv>
#include <cstring>
#include <string>

#include "core/base/host.h"
#include "core/base/memory.h"
#include "core/base/text.h"
#include "core/interaction/help_topics.h"
#include "core/values/expr.h"
#include "platform/qt/code_page.h"
#include "platform/qt/window_services.h"
#include "shell/app.h"
#include "shell/resource_strings.h"
#include "shell/smart_edit.h"

// Moves values between typed fields and dialog controls, and runs the tabbed dialog around that
// exchange. A page walks its fields in order through ExchangeControlField, which picks a handler
// by field type, and stops at the first refusal. The sheet loads a page when it is first shown and
// saves it when the user leaves its tab or accepts; a refused save keeps the user on the page.
// After a good save the apply callback may answer nonzero, which loads the page again. Pages and
// the sheet pass a save flag, while the field functions take the opposite, load.
int32_t gLastExchangedPane = 0;

namespace {

constexpr int32_t kRadioButtonsMax = 64;  // guards a group against a wild upper limit
// Serves both as the buffer size for formatting a real and as the number of bytes read back from
// its edit.
constexpr size_t kRealTextMax = 40;

// One field's place in a dialog. For a radio group, control is the first button and the others are
// looked up in dialog by the ids that follow.
struct FieldControl {
    QWidget* dialog;
    int32_t id;
    QWidget* control;
};

int32_t RadioCount(const ControlField& field)
{
    // The upper limit is the highest choice, so 2 means three buttons. Adding in 64 bits keeps the
    // largest int32_t from overflowing before the clamp, and a negative limit still gives one
    // button.
    return static_cast<int32_t>(std::clamp<int64_t>(int64_t{field.upper} + 1, 1, kRadioButtonsMax));
}

QAbstractButton* RadioButton(const FieldControl& c, int32_t i)
{
    // Null when the id is absent or belongs to something other than a button; callers skip such
    // gaps.
    return qobject_cast<QAbstractButton*>(i == 0 ? c.control : FindControlById(c.dialog, c.id + i));
}

// The text of the controls a text field may sit on; false for any other.
bool ControlText(const QWidget* control, QString* text)
{
    if (const auto* edit = qobject_cast<const QLineEdit*>(control))
        *text = edit->text();
    else if (const auto* plain = qobject_cast<const QPlainTextEdit*>(control))
        *text = plain->toPlainText();
    else if (const auto* label = qobject_cast<const QLabel*>(control))
        *text = label->text();
    else if (const auto* button = qobject_cast<const QAbstractButton*>(control))
        *text = button->text();
    else
        return false;
    return true;
}

void SetControlText(QWidget* control, const QString& text)
{
    // For a line edit, setText emits textChanged but not textEdited, so slots meant for typing
    // stay quiet during a load.
    if (auto* edit = qobject_cast<QLineEdit*>(control))
        edit->setText(text);
    else if (auto* plain = qobject_cast<QPlainTextEdit*>(control))
        plain->setPlainText(text);
    else if (auto* label = qobject_cast<QLabel*>(control))
        label->setText(text);
    else if (auto* button = qobject_cast<QAbstractButton*>(control))
        button->setText(text);
}

void RefuseEntry(QWidget* control)
{
    // With the text selected, the user's next keystroke replaces the refused entry.
    if (auto* edit = qobject_cast<QLineEdit*>(control))
        edit->selectAll();
    control->setFocus();
}

bool ExchangeRadio(const FieldControl& c, ControlField* field, bool load, bool)
{
    for (int32_t i = 0; i < RadioCount(*field); ++i) {
        QAbstractButton* button = RadioButton(c, i);
        if (!button)
            continue;
        if (load) {
            // Exclusive buttons cannot be unchecked one by one.
            const bool exclusive = button->autoExclusive();
            button->setAutoExclusive(false);
            // A value that matches no button leaves the whole group unchecked.
            button->setChecked(i == field->value.whole);
            button->setAutoExclusive(exclusive);
        } else if (button->isChecked()) {
            // When no button is checked, this is not reached and the field keeps its value.
            field->value.whole = i;
            break;
        }
    }
    return true;
}

bool ExchangeCheck(const FieldControl& c, ControlField* field, bool load, bool)
{
    auto* button = qobject_cast<QAbstractButton*>(c.control);
    // A push button or a drawn button keeps the page's value.
    if (!button || !button->isCheckable())
        return true;
    auto* box = qobject_cast<QCheckBox*>(button);
    if (load) {
        // Value 2 means partly checked on a three-state box alone; elsewhere any nonzero value
        // checks the button.
        if (box && box->isTristate() && field->value.whole == 2)
            box->setCheckState(Qt::PartiallyChecked);
        else
            button->setChecked(field->value.whole != 0);
    } else {
        field->value.whole = box ? box->checkState() != Qt::Unchecked : button->isChecked();
    }
    return true;
}

bool ExchangeChoice(const FieldControl& c, ControlField* field, bool load, bool)
{
    // The value is a row counted from 0. With nothing selected, lists and combos both answer -1,
    // and that is stored.
    if (auto* list = qobject_cast<QListWidget*>(c.control)) {
        if (load)
            list->setCurrentRow(field->value.whole);
        else
            field->value.whole = list->currentRow();
    } else if (auto* combo = qobject_cast<QComboBox*>(c.control)) {
        if (load)
            combo->setCurrentIndex(field->value.whole);
        else
            field->value.whole = combo->currentIndex();
    }
    return true;
}

// The buffer holds upper bytes, its terminator among them.
bool ExchangeText(const FieldControl& c, ControlField* field, bool load, bool)
{
    char* buffer = field->value.text;
    // Besides guarding the pointer, this keeps capacity - 1 below from wrapping around at zero.
    if (!buffer || field->upper <= 0)
        return true;
    const size_t capacity = static_cast<size_t>(field->upper);
    if (load) {
        // The bounded length stops at the buffer's end even if no terminator is found there.
        SetControlText(c.control, CodePageToQString(std::string_view(buffer, strnlen(buffer, capacity))));
        return true;
    }
    QString text;
    // Labels are filled on a load but not read back, so their text cannot change the field.
    if (qobject_cast<QLabel*>(c.control) || !ControlText(c.control, &text))
        return true;
    const std::string bytes = CodePageFromQString(text);
    // Longer text is cut without a message: a field with upper 32 takes at most 31 bytes plus the
    // terminator.
    const size_t n = std::min(bytes.size(), capacity - 1);
    std::memcpy(buffer, bytes.data(), n);
    buffer[n] = '\0';
    return true;
}

// As the system reads an unsigned number from a control: blanks around
// digits only; false for anything else or a number beyond 32 bits.
bool ParseUnsigned(const std::string& text, int64_t* value)
{
    // Only spaces count as blanks. For " 42 ", first is 1 and last is 2, so the digits parsed are
    // exactly "42".
    const size_t first = text.find_first_not_of(' ');
    const size_t last = text.find_last_not_of(' ');
    if (first == std::string::npos)
        return false;
    uint32_t n = 0;
    const char* end = text.data() + last + 1;
    const auto [ptr, error] = std::from_chars(text.data() + first, end, n);
    // The end check refuses text with a tail, such as "12a" or "4 2", and the error code catches
    // 4294967296, which does not fit 32 bits.
    if (error != std::errc() || ptr != end || text[first] == '+' || text[first] == '-')
        return false;
    *value = n;
    return true;
}

bool ExchangeWhole(const FieldControl& c, ControlField* field, bool load, bool)
{
    if (auto* slider = qobject_cast<QAbstractSlider*>(c.control)) {
        if (load) {
            // The range must be set first, because a slider clamps a new value to the range it has
            // at that moment.
            slider->setRange(field->lower, field->upper);
            slider->setValue(field->value.whole);
        } else {
            field->value.whole = slider->value();
        }
        return true;
    }
    auto* edit = qobject_cast<QLineEdit*>(c.control);
    if (!edit)
        return true;
    if (load) {
        edit->setText(QString::number(static_cast<uint32_t>(field->value.whole)));
        return true;
    }
    const std::string text = CodePageFromQString(edit->text());
    // An empty edit is accepted and the old value stays.
    if (text.empty())
        return true;
    int64_t number = 0;
    const bool isNumber = ParseUnsigned(text, &number);
    // Compared in 64 bits, so 3000000000 is seen as too large instead of turning negative.
    if (isNumber && number >= field->lower && number <= field->upper) {
        field->value.whole = static_cast<int32_t>(number);
        return true;
    }
    TheApp().DoMessageBox({.caption = QString(),
                           .text = ResourceRangeMessage(field->lower, field->upper),
                           .icon = QMessageBox::Warning,
                           .buttons = QMessageBox::Ok});
    // A number outside the range is pulled to the nearest limit: with 1 to 10, an entry of 25
    // stores 10. Text that is no number leaves the old value. Either way the edit then shows the
    // stored value, and the save is refused so that the user can look at it.
    if (isNumber)
        field->value.whole = static_cast<int32_t>(std::clamp<int64_t>(number, field->lower, field->upper));
    edit->setText(QString::number(field->value.whole));
    RefuseEntry(edit);
    return false;
}

void SetRealText(QLineEdit* edit, double value)
{
    char text[kRealTextMax];
    TextFormatRadians(text, sizeof text, value, true);
    edit->setText(CodePageToQString(text));
}

bool ExchangeReal(const FieldControl& c, ControlField* field, bool load, bool strict)
{
    // Tried before the plain line edit because a SmartEdit converts its own content. When GetValue
    // fails, the field is left untouched.
    if (auto* smart = dynamic_cast<SmartEdit*>(c.control)) {
        if (load) {
            smart->SetValue(field->value.real);
            return true;
        }
        double value = 0;
        if (!smart->GetValue(&value, true))
            return false;
        field->value.real = value;
        return true;
    }
    auto* edit = qobject_cast<QLineEdit*>(c.control);
    if (!edit)
        return true;
    if (load) {
        SetRealText(edit, field->value.real);
        return true;
    }
    const std::string text = CodePageFromQString(edit->text()).substr(0, kRealTextMax);
    double value = 0;
    if (TextParseNumber(text.c_str(), &value)) {
        field->value.real = value;
        return true;
    }
    // Empty text that does not parse keeps the old value in a lenient exchange. VRKPropPage passes
    // strict, so its pages refuse it.
    if (text.empty() && !strict)
        return true;
    // The old value returns to the edit before the alert opens; focus is set afterwards, since the
    // alert takes it while open.
    SetRealText(edit, field->value.real);
    edit->selectAll();
    ShowAlert(ResourceString(kStrValueNeeded), ResourceString(kStrValidNumber), kStatusOk, 0, 1, kAlertCaution);
    edit->setFocus();
    return false;
}

// The field owns its block; false, the value unchanged, without memory.
bool ExchangeString(const FieldControl& c, ControlField* field, bool load, bool)
{
    if (load) {
        SetControlText(c.control, CodePageToQString(field->value.text ? field->value.text : ""));
        return true;
    }
    QString text;
    if (!ControlText(c.control, &text))
        return true;
    const std::string bytes = CodePageFromQString(text);
    // Unchanged text keeps the same block, so pointers to it stay valid.
    if (bytes == (field->value.text ? field->value.text : ""))
        return true;
    // The new block is allocated and filled before the old one is freed, so a failed allocation
    // loses nothing.
    auto* block = static_cast<char*>(MemAlloc(bytes.size() + 1, 0));
    if (!block)
        return false;
    std::memcpy(block, bytes.c_str(), bytes.size() + 1);
    MemFree(field->value.text);
    field->value.text = block;
    return true;
}

using FieldExchangeFn = bool (*)(const FieldControl& c, ControlField* field, bool load, bool strict);

// Indexed by ControlFieldType; null rows are drawn and read by their pages.
constexpr std::array<FieldExchangeFn, kFieldString + 1> kFieldExchange = {
    ExchangeRadio,   // kFieldChoice
    ExchangeCheck,   // kFieldCheck
    ExchangeChoice,  // kFieldList
    nullptr,         // kFieldStyle
    ExchangeText,    // kFieldText
    ExchangeWhole,   // kFieldWhole
    ExchangeReal,    // kFieldReal
    nullptr,         // kFieldColor
    nullptr,         // kFieldColorTable
    nullptr,         // kFieldPointer
    ExchangeChoice,  // kFieldListFilled
    nullptr,         // kFieldPage
    nullptr,         // 12: no type
    ExchangeString,  // kFieldString
};
// The table is indexed by type code, so a new or moved code needs its row at the same position.
// The assert checks the first row, the last and one between.
static_assert(kFieldChoice == 0 && kFieldListFilled == 10 && kFieldString == 13, "rows follow the type codes");

void ApplyState(const FieldControl& c, const ControlField& field, bool load)
{
    const bool shown = (field.flags & kFieldShown) != 0;
    const bool enabled = (field.flags & kFieldEnabled) != 0;
    // For a choice field the state applies to the whole group, not just to the button that carries
    // the field's id.
    const int32_t count = field.type == kFieldChoice ? RadioCount(field) : 1;
    for (int32_t i = 0; i < count; ++i) {
        QWidget* control = field.type == kFieldChoice ? RadioButton(c, i) : c.control;
        if (!control)
            continue;
        control->setVisible(shown);
        // A group loaded disabled still shows its choice as one that counts.
        const bool checked = field.type == kFieldChoice && load && i == field.value.whole;
        // On a save, checked is false and the flag alone decides. After a load the checked button
        // stays enabled, so AnyFieldControlEnabled finds it and the next save still reads the
        // group.
        control->setEnabled(enabled || checked);
    }
}

}  // namespace

bool AnyFieldControlEnabled(QWidget* dialog, int32_t id, const ControlField* field)
{
    QWidget* control = FindControlById(dialog, id);
    if (!control)
        return false;
    if (field->type != kFieldChoice)
        return control->isEnabled();
    const FieldControl c{dialog, id, control};
    // One enabled button is enough to make the group readable.
    for (int32_t i = 0; i < RadioCount(*field); ++i)
        if (QAbstractButton* button = RadioButton(c, i); button && button->isEnabled())
            return true;
    return false;
}

bool ExchangeControlField(QWidget* dialog, int32_t id, ControlField* field, bool load, bool strict)
{
    // An id of 0 marks a field without a control. That and a control absent from the dialog count
    // as success, so the page goes on to its next field.
    if (id == 0)
        return true;
    QWidget* control = FindControlById(dialog, id);
    if (!control)
        return true;
    const FieldControl c{dialog, id, control};
    bool ok = true;
    const bool known = field->type >= 0 && field->type < static_cast<int32_t>(kFieldExchange.size());
    // A type outside the table or with a null row gets no exchange, but its visibility and enabled
    // state are still applied.
    const FieldExchangeFn exchange = known ? kFieldExchange[static_cast<size_t>(field->type)] : nullptr;
    // On a save a disabled control is not read and the field keeps its value. This test must come
    // before ApplyState, which may change the enabled state.
    if (exchange && (load || AnyFieldControlEnabled(dialog, id, field)))
        ok = exchange(c, field, load, strict);
    ApplyState(c, *field, load);
    return ok;
}

// ---- VRKPropPage ----

VRKPropPage::VRKPropPage(ControlField* fields, void* object, ControlIdMap map, int32_t paneKey, int32_t fieldCount,
                         const QString& caption)
    : m_paneKey(paneKey), m_fieldCount(fieldCount), m_fields(fields), m_object(object), m_map(map), m_caption(caption)
{
}

void VRKPropPage::OnHelp()
{
    if (const int32_t topic = GetHelpTopic())
        HelpShowTopic(topic);
}

bool VRKPropPage::ExchangeFields(bool save)
{
    // Set before the loop, so it names this pane even when a field refuses.
    gLastExchangedPane = m_paneKey;
    // Without fields or an id map the loop does not run and the exchange succeeds.
    for (int32_t i = 0; m_fields && m_map && i < m_fieldCount; ++i) {
        const int32_t id = m_map(m_paneKey, i);
        // A refusal ends the loop, but fields before it have already been stored and are not
        // rolled back.
        if (id != 0 && !ExchangeControlField(this, id, &m_fields[i], !save, true))
            return false;
    }
    return true;
}

bool VRKPropPage::DoDataExchange(bool save)
{
    if (!ExchangeFields(save))
        return false;
    if (!save)
        return true;
    // window() is the top-level widget, so a page placed outside a sheet simply has no callback to
    // run.
    const auto* sheet = dynamic_cast<const CVRKPropSheet*>(window());
    // A nonzero answer from the callback asks for a fresh load, so the controls show the values as
    // they stand after the apply.
    if (sheet && sheet->ApplyCallback() && sheet->ApplyCallback()(sheet->Record()) != 0)
        ExchangeFields(false);
    return true;
}

// ---- CVRKPropSheet ----

namespace {

struct SheetPositionSlot {
    QPoint point;
    bool valid = false;
};
// Shared by the sheets of one program run: each opens where the last was closed. It is not written
// to storage here.
SheetPositionSlot gSheetPosition;

}  // namespace

CVRKPropSheet::CVRKPropSheet(const QString& caption, bool pickAllowed, PropertySet* record, SheetApplyFn apply,
                             QWidget* parent, int32_t startPage)
    : QDialog(parent ? parent : GetMainWindowHandle()),
      m_pickAllowed(pickAllowed),
      m_record(record),
      m_apply(apply),
      m_startPage(startPage),
      m_tabs(new QTabWidget)
{
    setWindowTitle(caption);
    m_symbolFont.setPixelSize(12);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_tabs);
    auto* row = new QHBoxLayout;
    layout->addLayout(row);
    row->addStretch();
    // No Apply button; OK and Help traded places.
    const struct {
        int32_t id;
        const char* text;
    } buttons[] = {{kSheetHelpId, "Help"}, {kIdCancel, "Cancel"}, {kIdOk, "OK"}};
    for (const auto& b : buttons) {
        auto* button = new QPushButton(QString::fromLatin1(b.text));
        // The id property is what Button and the connections below use to find these buttons
        // again.
        button->setProperty(kControlIdProperty, b.id);
        // Push buttons in a dialog are auto-default unless told otherwise; turning it off for Help
        // and Cancel keeps Enter on OK.
        button->setAutoDefault(b.id == kIdOk);
        button->setDefault(b.id == kIdOk);
        row->addWidget(button);
    }
    connect(Button(kIdOk), &QPushButton::clicked, this, [this] { accept(); });
    connect(Button(kIdCancel), &QPushButton::clicked, this, [this] { reject(); });
    connect(Button(kSheetHelpId), &QPushButton::clicked, this, [this] {
        if (VRKPropPage* page = ActivePage())
            page->OnHelp();
    });
    connect(m_tabs, &QTabWidget::currentChanged, this, [this](int index) { OnTabChanged(index); });
}

CVRKPropSheet::~CVRKPropSheet() = default;

QPushButton* CVRKPropSheet::Button(int32_t id) const
{
    return qobject_cast<QPushButton*>(FindControlById(const_cast<CVRKPropSheet*>(this), id));
}

int CVRKPropSheet::DoModal()
{
    // Without a shown main window the sheet does not open, and the caller gets the same answer as
    // for Cancel.
    if (!DialogMainWindowShown())
        return kIdCancel;
    // Pages the caller added beforehand are kept.
    if (PageCount() == 0)
        AddPages(false);
    SetActivePage(m_startPage);
    m_current = m_tabs->currentIndex();
    // Selecting a start page that is already current sends no signal, so it is loaded here. If the
    // signal did come, OnTabChanged has loaded it and LoadOnce does nothing.
    LoadOnce(m_current);
    // A size the dialog was given stays.
    if (!testAttribute(Qt::WA_Resized))
        adjustSize();
    QPoint at;
    // The first sheet of a run opens at the default position, which is then remembered for the
    // next.
    if (!RememberedPosition(false, &at)) {
        at = DialogDefaultPosition(this);
        RememberedPosition(true, &at);
    }
    return DialogRunModal(this, at, m_pickAllowed ? this : nullptr);
}

int32_t CVRKPropSheet::ExchangeRecord(bool save)
{
    // The apply callback may lead back here; such a nested call reports success and does nothing.
    if (m_inExchange)
        return 1;
    m_inExchange = true;
    VRKPropPage* page = ActivePage();
    const bool ok = !page || page->ExchangeFields(save);
    const bool reload = save && ok && m_apply && m_apply(m_record) != 0;
    // Must be cleared before the reload, which would otherwise return at once. The reload passes
    // false, so it cannot ask for another one.
    m_inExchange = false;
    if (reload)
        ExchangeRecord(false);
    return ok ? 1 : 0;
}

bool CVRKPropSheet::RememberedPosition(bool store, QPoint* point)
{
    if (store) {
        gSheetPosition = {*point, true};
        return true;
    }
    if (gSheetPosition.valid)
        *point = gSheetPosition.point;
    return gSheetPosition.valid;
}

void CVRKPropSheet::AddPage(VRKPropPage* page)
{
    // Adding the first tab makes it current and emits currentChanged; the flag keeps OnTabChanged
    // from loading the page too early.
    m_switching = true;
    m_tabs->addTab(page, page->Caption());
    m_switching = false;
    if (m_current < 0)
        m_current = m_tabs->currentIndex();
}

void CVRKPropSheet::AddPageWithHelp(VRKPropPage* page, int32_t topic)
{
    AddPage(page);
    page->SetHelpTopic(topic);
}

void CVRKPropSheet::RemoveAllPages()
{
    m_switching = true;
    while (m_tabs->count() > 0) {
        QWidget* page = m_tabs->widget(0);
        m_tabs->removeTab(0);
        // removeTab detaches a page without deleting it, so the sheet deletes it here.
        delete page;
    }
    m_switching = false;
    // The list holds plain pointers. A new page at a freed address would otherwise pass for loaded
    // and stay unfilled.
    m_loaded.clear();
    m_current = -1;
}

VRKPropPage* CVRKPropSheet::ActivePage() const
{
    return Page(m_tabs->currentIndex());
}

VRKPropPage* CVRKPropSheet::Page(int index) const
{
    // An index without a tab, such as -1 in an empty sheet, gives null.
    return dynamic_cast<VRKPropPage*>(m_tabs->widget(index));
}

int CVRKPropSheet::PageCount() const
{
    return m_tabs->count();
}

void CVRKPropSheet::SetActivePage(int index)
{
    if (index >= 0 && index < m_tabs->count())
        m_tabs->setCurrentIndex(index);
}

void CVRKPropSheet::LoadOnce(int index)
{
    VRKPropPage* page = Page(index);
    if (!page || std::find(m_loaded.begin(), m_loaded.end(), page) != m_loaded.end())
        return;
    // A page is loaded once, so returning to its tab keeps what its controls show.
    m_loaded.push_back(page);
    page->DoDataExchange(false);
}

void CVRKPropSheet::OnTabChanged(int index)
{
    if (m_switching)
        return;
    // The tab widget has already moved on when this runs, so m_current still names the page being
    // left.
    VRKPropPage* left = Page(m_current);
    // A page that was not loaded is not saved, as its untouched controls would overwrite the
    // fields.
    if (left && std::find(m_loaded.begin(), m_loaded.end(), left) != m_loaded.end() && !left->DoDataExchange(true)) {
        // The page that refused keeps the user.
        m_switching = true;
        m_tabs->setCurrentIndex(m_current);
        m_switching = false;
        return;
    }
    m_current = index;
    LoadOnce(index);
}

void CVRKPropSheet::OnPickMouse(QEvent::Type type, QWidget* under, QPoint global)
{
    PickForwardMouse(
        type, under, global,
        [](void* owner, PickAfterFn after) {
            auto* sheet = static_cast<CVRKPropSheet*>(owner);
            VRKPropPage* page = sheet->ActivePage();
            // Entries on the current page are saved before the pick goes on; a refused entry ends
            // it.
            if (page && !page->ExchangeFields(true))
                return;
            sheet->AddPages(true);
            if (!after || after(sheet->m_record) == 0)
                return;
            sheet->AddPages(false);
            // After a nonzero answer no page counts as loaded, so the current one is filled from
            // the fields now and the others when their tabs are opened.
            sheet->m_loaded.clear();
            sheet->m_current = sheet->m_tabs->currentIndex();
            sheet->LoadOnce(sheet->m_current);
        },
        this);
}

void CVRKPropSheet::accept()
{
    // Saving the active page is enough, because OnTabChanged saved the others as the user left
    // them. A refusal keeps the sheet open.
    if (VRKPropPage* page = ActivePage(); page && !page->DoDataExchange(true))
        return;
    QDialog::accept();
}

void CVRKPropSheet::done(int result)
{
    // OK and Cancel both end in done, so the position is remembered either way.
    QPoint at = pos();
    RememberedPosition(true, &at);
    QDialog::done(result);
}

void CVRKPropSheet::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_F1) {
        if (VRKPropPage* page = ActivePage())
            page->OnHelp();
        // F1 stops here even when there is no page. Other keys go on to QDialog, which handles
        // Enter and Escape.
        return;
    }
    QDialog::keyPressEvent(event);
}
