/*
 * Keeps a toolbar of font, size, style and colour controls in step with the text style of the
 * front sketch, in both directions. Refresh reads the current style and UpdateFromStyle shows it;
 * a font, size or colour the user picks becomes a TextStyle change and goes through Apply, which
 * hands it to the text core, flushes the sketch window and tells the active document. The modified
 * flag of the two line edits marks typed text not applied yet: the event filter applies such text
 * when the field loses the focus, so the key handling clears the flag before it moves the focus
 * itself.
 */
#include "shell/text_palette.h"

#include <QAction>
#include <QGuiApplication>
#include <QHideEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPushButton>

#include <array>
#include <initializer_list>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "core/interaction/exec_handlers.h"
#include "core/interaction/selection_analysis.h"
#include "core/model/clipboard_platform.h"
#include "core/model/motion_platform.h"
#include "core/model/sketch.h"
#include "core/model/styles.h"
#include "core/text/editor_platform.h"
#include "core/text/text_edit.h"
#include "platform/qt/code_page.h"
#include "platform/qt/font_table.h"
#include "platform/qt/graphics_port.h"
#include "platform/qt/host_services.h"
#include "platform/qt/menus.h"
#include "platform/qt/window_services.h"
#include "shell/app.h"
#include "shell/child_frame.h"
#include "shell/document.h"
#include "shell/main_frame.h"
#include "shell/popup_button.h"
#include "shell/resource_strings.h"
#include "shell/view.h"

namespace {

enum : int32_t {
    kFontComboId = 1247,
    kSizeComboId = 1246,
    kColorButtonId = 1248,
    kSwatchId = 1249,
};

constexpr std::array kStandardSizes = {9, 10, 12, 14, 16, 18, 24, 36, 48};
// Sizes typed or shown are held in twentieths of a point, so 12 points are 240; the style itself
// holds whole points.
constexpr int32_t kMinSize = 20;       // 1 point
constexpr int32_t kMaxSize = 32760;    // 1638 points
constexpr int32_t kFaceLimit = 32;
constexpr int32_t kSizeLimit = 4;
constexpr int kFontComboWidth = 186;
constexpr uint32_t kOtherColorId = 32875;

bool IsBlank(char c)
{
    return c == ' ' || c == '\t';
}

bool ShiftHeld()
{
    return QGuiApplication::queryKeyboardModifiers().testFlag(Qt::ShiftModifier);
}

void ShowMessage(int32_t id)
{
    TheApp().DoMessageBox({.caption = "Planimond", .text = ResourceQString(id), .icon = QMessageBox::Information,
                           .buttons = QMessageBox::Ok});
}

QIcon TrueTypeMark()
{
    QPixmap mark(16, 15);
    mark.fill(Qt::transparent);
    QPainter painter(&mark);
    QFont font = painter.font();
    font.setPixelSize(11);
    font.setBold(true);
    painter.setFont(font);
    painter.setPen(QColor(0, 0, 128));
    painter.drawText(QRect(0, 0, 11, 13), Qt::AlignCenter, "T");
    painter.setPen(QColor(128, 128, 128));
    painter.drawText(QRect(5, 2, 11, 13), Qt::AlignCenter, "T");
    return QIcon(mark);
}

QColor FromColorRef(int32_t rgb)
{
    return QColor(rgb & 0xFF, (rgb >> 8) & 0xFF, (rgb >> 16) & 0xFF);
}

// The current style of the front sketch: the edited text's or the selection's.
bool CurrentStyle(TextStyle* style)
{
    *style = {};
    SketchScope scope(gFrontSketch);
    return TextEditGetStyle(style) != 0;
}

// The colour button's face: the current style's colour, hatched when the style
// has none of its own.
class CColorSwatch : public QPushButton {
public:
    CColorSwatch(CTextPalette* palette, QWidget* parent) : QPushButton(parent), m_palette(palette) {}

protected:
    void paintEvent(QPaintEvent* event) override
    {
        QPushButton::paintEvent(event);
        TextStyle style{};
        if (!m_palette->IsPaletteEnabled() || !CurrentStyle(&style))
            return;
        QPainter painter(this);
        const QRect area = rect().adjusted(3, 3, -3, -6);
        const int32_t rgb = StyleColorToRGB(style);
        if (rgb == kStyleNoColor)
            painter.fillRect(area, QBrush(Qt::darkGray, Qt::DiagCrossPattern));
        else
            painter.fillRect(area, FromColorRef(rgb));
    }

private:
    CTextPalette* m_palette;
};

}  // namespace

// Turns typed text into twentieths of a point, blanks around the number allowed: " 12 " gives 240
// and "10.5" gives 210. Blank text gives kSizeEmpty; "12pt", "inf" or text without a number gives
// kSizeInvalid. The lower limit is left to the callers, so "0.5" comes back as 10, below kMinSize.
int32_t TextPaletteParseSize(std::string_view text)
{
    size_t begin = 0;
    while (begin < text.size() && IsBlank(text[begin]))
        ++begin;
    if (begin == text.size())
        return kSizeEmpty;
    const std::string number(text.substr(begin));
    char* end = nullptr;
    const double value = std::strtod(number.c_str(), &end);
    if (end == number.c_str())
        return kSizeInvalid;
    while (*end && IsBlank(*end))
        ++end;
    if (*end || !std::isfinite(value))
        return kSizeInvalid;
    if (value < 0)
        return 0;
    // Anything past the range is refused as out of range, never wrapped.
    return value * 20 > kMaxSize ? kMaxSize + 1 : static_cast<int32_t>(value * 20);
}

// Rounds to the nearest half point and shows the half only when there is one: 240 becomes 24
// halves and "12", 210 becomes 21 halves and "10.5", 215 becomes 22 halves and "11".
QString TextPaletteSizeText(int32_t twentieths)
{
    const int32_t halves = (twentieths + 5) / 10;
    if (halves % 2 == 0)
        return QString::number((twentieths + 5) / 20);
    char text[32];
    std::snprintf(text, sizeof text, "%.1f", halves * 0.5);
    return QString::fromLatin1(text);
}

// ---- The font combo

CFontNameCombo::CFontNameCombo(QWidget* parent) : QComboBox(parent)
{
    setProperty(kControlIdProperty, kFontComboId);
    setEditable(true);
    setInsertPolicy(QComboBox::NoInsert);
    lineEdit()->setMaxLength(kFaceLimit);
    setFixedWidth(kFontComboWidth);
    setMaxVisibleItems(12);
}

// Table entry 0 is left out, so row n holds entry n + 1 and its font number is n + 2. FontNumberOf
// and SelectFontNumber count on this order; a sorted or filtered list would pick the wrong fonts.
void CFontNameCombo::FillFontList()
{
    clear();
    const QIcon mark = TrueTypeMark();
    for (size_t i = 1; i < gFontTable.size(); ++i) {
        const FontEntry& entry = gFontTable[i];
        const QString face = CodePageToQString(entry.faceName);
        if (entry.fontType & kFontTypeTrueType)
            addItem(mark, face);
        else
            addItem(face);
    }
    setCurrentIndex(-1);
}

// Gives 0 for an empty field, the row plus 2 for a listed face and 1 for a face the list lacks;
// the match is exact, case included. A face in row 3 is number 5, table entry 4.
int32_t CFontNameCombo::FontNumberOf(const QString& face) const
{
    if (face.isEmpty())
        return 0;
    const int index = findText(face, Qt::MatchExactly | Qt::MatchCaseSensitive);
    return index >= 0 ? index + 2 : 1;
}

// The way back from FontNumberOf: number 5 selects row 3. Number 1 means table entry 0, which has
// no row of its own, so its face is looked up among the others; without a match the field goes
// blank, as it does for 0.
void CFontNameCombo::SelectFontNumber(int32_t number)
{
    int index = -1;
    if (number == 1 && !gFontTable.empty())
        index = findText(CodePageToQString(gFontTable[0].faceName), Qt::MatchExactly | Qt::MatchCaseSensitive);
    else if (number >= 2 && number - 2 < count())
        index = number - 2;
    setCurrentIndex(index);
    if (index < 0)
        setEditText({});
}

// ---- The size combo

CFontSizeCombo::CFontSizeCombo(QWidget* parent) : QComboBox(parent)
{
    setProperty(kControlIdProperty, kSizeComboId);
    setEditable(true);
    setInsertPolicy(QComboBox::NoInsert);
    lineEdit()->setMaxLength(kSizeLimit);
    // A typed size is taken as typed, never completed to a listed one.
    setCompleter(nullptr);
    setFixedWidth(fontMetrics().averageCharWidth() * 10);
    for (const int size : kStandardSizes)
        addItem(QString::number(size));
    setCurrentIndex(-1);
}

// Selects the row when the size is a listed one, as 240 is, and otherwise puts the text in the
// edit, as with 210 and "10.5". The size is also remembered, for Escape and for a bad entry in
// showPopup to go back to.
void CFontSizeCombo::ShowSize(int32_t twentieths)
{
    const QString text = TextPaletteSizeText(twentieths);
    const int index = findText(text, Qt::MatchExactly);
    setCurrentIndex(index);
    if (index < 0)
        setEditText(text);
    lineEdit()->setModified(false);
    m_lastSize = twentieths;
}

void CFontSizeCombo::showPopup()
{
    int32_t size = TextPaletteParseSize(CodePageFromQString(currentText()));
    if (size == kSizeInvalid) {
        ShowMessage(kStrNotValidNumber);
        size = m_lastSize;
    } else if ((size > 0 && size < kMinSize) || size > kMaxSize) {
        ShowMessage(kStrSizeRange);
        size = m_lastSize;
    }
    // Read before the list is rebuilt, because the rebuilding and ShowSize reset the flag; it is
    // put back afterwards so that typed text still counts as not applied.
    const bool modified = lineEdit()->isModified();
    clear();
    for (const int points : kStandardSizes)
        addItem(QString::number(points));
    if (size > 0)
        ShowSize(size);
    else
        setCurrentIndex(-1);
    lineEdit()->setModified(modified);
    QComboBox::showPopup();
}

// ---- The palette

CTextPalette::CTextPalette(QWidget* parent)
    : QToolBar(ResourceQString(kStrTextPaletteTitle), parent),
      m_fontCombo(new CFontNameCombo(this)),
      m_sizeCombo(new CFontSizeCombo(this)),
      m_colorButton(new CPopupMenuButton(this)),
      m_swatch(new CColorSwatch(this, this))
{
    setObjectName("TextPalette");
    setAllowedAreas(Qt::TopToolBarArea | Qt::BottomToolBarArea);
    addWidget(m_fontCombo);
    addSeparator();
    addWidget(m_sizeCombo);
    addSeparator();
    m_bold = AddStyleButton(tr("Bold"), kStyleWeight);
    m_italic = AddStyleButton(tr("Italic"), kStyleSlant);
    m_underline = AddStyleButton(tr("Underline"), kStyleUnderline);
    addSeparator();
    m_colorButton->setProperty(kControlIdProperty, kColorButtonId);
    m_colorButton->setFixedSize(24, 23);
    m_colorButton->setToolTip(tr("Text Color"));
    m_colorButton->onCommand = [this](int32_t, CPopupMenuButton*) { OnColorMenu(); };
    addWidget(m_colorButton);
    m_swatch->setProperty(kControlIdProperty, kSwatchId);
    m_swatch->setFixedSize(23, 23);
    m_swatch->setToolTip(tr("Other Color"));
    connect(m_swatch, &QPushButton::clicked, this, [this] { OnColorSwatch(); });
    addWidget(m_swatch);
    addSeparator();
    m_symbols = addAction(tr("Symbols"));
    m_symbols->setCheckable(true);
    m_symbols->setToolTip(tr("Symbolic Notation"));
    connect(m_symbols, &QAction::triggered, this, [this](bool show) {
        HostShowSymbolBar(show ? 1 : 0);
        // The click has already flipped the check mark; reading the bar's real state back corrects
        // it when the bar did not follow.
        m_symbols->setChecked(HostIsBarVisible(kBarSymbols));
    });

    m_fontCombo->FillFontList();
    // activated comes only from a choice by the user, so the rows that UpdateFromStyle sets do not
    // apply themselves.
    connect(m_fontCombo, &QComboBox::activated, this, [this] { ApplyFont(ShiftHeld()); });
    connect(m_sizeCombo, &QComboBox::activated, this, [this] { ApplySize(ShiftHeld()); });
    for (QComboBox* combo : std::initializer_list<QComboBox*>{m_fontCombo, m_sizeCombo})
        combo->lineEdit()->installEventFilter(this);
    UpdateFromStyle(false);
}

// A button showing its initial in its own style; it toggles the field.
QAction* CTextPalette::AddStyleButton(const QString& text, int32_t field)
{
    QAction* action = addAction(text.left(1));
    action->setCheckable(true);
    action->setToolTip(text);
    QFont font = action->font();
    font.setBold(field == kStyleWeight);
    font.setItalic(field == kStyleSlant);
    font.setUnderline(field == kStyleUnderline);
    action->setFont(font);
    connect(action, &QAction::triggered, this, [this, field] {
        {
            SketchScope scope(gFrontSketch);
            TextEditSetStyleField(field, 2, CmdShiftFormsActive());
        }
        // The field is set in the core already; this passes an empty change just for the flush and
        // the notice to the document.
        Apply({}, false);
    });
    return action;
}

// Blanks the fields and unchecks the style buttons when enabled is false or the sketch has no
// current style; otherwise they take their values from that style. Whether the controls can be
// used depends on enabled alone.
void CTextPalette::UpdateFromStyle(bool enabled)
{
    TextStyle style{};
    const bool shown = enabled && CurrentStyle(&style);
    // A field being typed into keeps what the user typed.
    const bool typingFont = m_fontCombo->lineEdit()->hasFocus() && m_fontCombo->lineEdit()->isModified();
    const bool typingSize = m_sizeCombo->lineEdit()->hasFocus() && m_sizeCombo->lineEdit()->isModified();
    if (!typingFont)
        m_fontCombo->SelectFontNumber(shown ? style.font : 0);
    if (!typingSize) {
        if (shown && style.size > 0) {
            m_sizeCombo->ShowSize(style.size * 20);
        } else {
            m_sizeCombo->setCurrentIndex(-1);
            m_sizeCombo->setEditText({});
        }
    }
    m_bold->setChecked(shown && style.weight == 2);
    m_italic->setChecked(shown && style.slant == 2);
    m_underline->setChecked(shown && style.underline == 2);
    m_symbols->setChecked(HostIsBarVisible(kBarSymbols));
    for (QWidget* control : std::initializer_list<QWidget*>{m_fontCombo, m_sizeCombo, m_colorButton, m_swatch})
        control->setEnabled(enabled);
    for (QAction* action : {m_bold, m_italic, m_underline})
        action->setEnabled(enabled);
    m_enabled = enabled;
    m_swatch->update();
}

void CTextPalette::Refresh()
{
    TextStyle style{};
    UpdateFromStyle(CurrentStyle(&style));
}

// True only for a size that can be applied. Text that is no number and a size out of range bring
// their own message; a size of 0, which a negative entry becomes, is refused without one.
bool CTextPalette::CheckSize(int32_t twentieths)
{
    if (twentieths == kSizeInvalid) {
        ShowMessage(kStrNotValidNumber);
        return false;
    }
    if ((twentieths > 0 && twentieths < kMinSize) || twentieths > kMaxSize) {
        ShowMessage(kStrSizeRange);
        return false;
    }
    return twentieths > 0;
}

void CTextPalette::ApplySize(bool objectsOnly)
{
    // Cleared before the check, because a message box can take the focus from the field and the
    // event filter would then apply the same text a second time.
    m_sizeCombo->lineEdit()->setModified(false);
    const int32_t size = TextPaletteParseSize(CodePageFromQString(m_sizeCombo->currentText()));
    if (!CheckSize(size))
        return;
    TextStyle change;
    TextStyleInit(&change, 0);
    // Whole points only: 240 gives 12, and 210 gives 10. The largest size, 32760, gives 1638 and
    // fits 16 bits.
    change.size = static_cast<int16_t>(size / 20);
    Apply(change, objectsOnly);
}

void CTextPalette::ApplyFont(bool objectsOnly)
{
    m_fontCombo->lineEdit()->setModified(false);
    const int32_t number = m_fontCombo->FontNumberOf(m_fontCombo->currentText());
    if (number == 0)
        return;
    TextStyle change;
    TextStyleInit(&change, 0);
    change.font = static_cast<int16_t>(number);
    Apply(change, objectsOnly);
}

void CTextPalette::ApplyColor(int32_t rgb)
{
    TextStyle change;
    TextStyleInit(&change, 0);
    StyleColorFromRGB(rgb, &change);
    Apply(change, ShiftHeld());
}

// Carries a change to the front sketch; an empty one skips the core's style call and still causes
// the flush. objectsOnly comes from Shift or from leaving a field. With an active document its
// views are updated and it is notified; without one only the frame's command states are refreshed.
void CTextPalette::Apply(const TextStyle& change, bool objectsOnly)
{
    if (!TextStyleIsEmpty(change)) {
        SketchScope scope(gFrontSketch);
        TextEditApplyStyle(change, 0, objectsOnly ? 1 : 0);
    }
    {
        SketchScope scope(gFrontSketch);
        FlushSketchWindow(true);
    }
    CMainFrame* frame = TheApp().m_pMainWnd;
    if (CVellumoxDoc* document = frame ? frame->ActiveDocument() : nullptr) {
        document->UpdateAllViews();
        document->NotifyChanged();
    } else if (frame) {
        frame->UpdateCommandStates();
    }
}

// Sets own when the style has a colour of its own. Otherwise the result is a fallback: the
// contrast colour of the sketch's port, or 0, which is black, when there is no port.
int32_t CTextPalette::CurrentColor(bool* own) const
{
    TextStyle style{};
    const int32_t rgb = CurrentStyle(&style) ? StyleColorToRGB(style) : kStyleNoColor;
    *own = rgb != kStyleNoColor;
    if (*own)
        return rgb;
    GraphicsPort* port = GetSketchPort(gFrontSketch);
    return port ? static_cast<int32_t>(port->contrastColor) : 0;
}

void CTextPalette::OnColorMenu()
{
    if (!m_enabled)
        return;
    bool own = false;
    const int32_t current = CurrentColor(&own);
    QMenu menu(this);
    for (int32_t k = 0; k < kMenuColorCount; ++k) {
        const auto rgb = static_cast<int32_t>(MenuCustomColor(k));
        QPixmap swatch(20, 14);
        swatch.fill(FromColorRef(rgb));
        QAction* item = menu.addAction(QIcon(swatch), QString());
        item->setData(kMenuFirstColorId + static_cast<uint32_t>(k));
        item->setCheckable(true);
        item->setChecked(own && rgb == current);
    }
    menu.addSeparator();
    menu.addAction(tr("&Other..."))->setData(kOtherColorId);
    const QAction* chosen = menu.exec(m_colorButton->mapToGlobal(QPoint(0, m_colorButton->height())));
    if (!chosen)
        return;
    const uint32_t id = chosen->data().toUInt();
    // The ids of the colour items run on from kMenuFirstColorId, so subtracting it gives the index
    // k back; the one other item opens the picker.
    if (id >= kMenuFirstColorId && id < kMenuFirstColorId + kMenuColorCount)
        ApplyColor(static_cast<int32_t>(MenuCustomColor(static_cast<int32_t>(id - kMenuFirstColorId))));
    else
        OnColorSwatch();
}

void CTextPalette::OnColorSwatch()
{
    if (!m_enabled)
        return;
    bool own = false;
    int32_t color = CurrentColor(&own);
    if (RunColorPicker(&color))
        ApplyColor(color);
}

void CTextPalette::ReturnFocus()
{
    CMainFrame* frame = TheApp().m_pMainWnd;
    CChildFrame* child = frame ? frame->ActiveChild() : nullptr;
    if (child)
        child->m_pView->setFocus();
    else if (frame)
        frame->setFocus();
}

// Enter and Tab apply the field and hand the focus back to the sketch; Escape
// in the size field puts the last size back first; Up and Down open the list;
// leaving a field the user typed into applies it.
bool CTextPalette::eventFilter(QObject* watched, QEvent* event)
{
    // The filter is put on the two line edits alone, so what is not the size field is the font
    // field, and the cast below holds. A third watched object would need its own case here.
    const bool isSize = watched == m_sizeCombo->lineEdit();
    auto* edit = static_cast<QLineEdit*>(watched);
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Tab) {
            isSize ? ApplySize(ShiftHeld()) : ApplyFont(ShiftHeld());
            // Applying has cleared the modified flag, so the loss of focus caused here does not
            // apply the text again.
            ReturnFocus();
            return true;
        }
        const auto modifiers = static_cast<QKeyEvent*>(event)->modifiers();
        if ((key == Qt::Key_Up || key == Qt::Key_Down) && !(modifiers & (Qt::AltModifier | Qt::ControlModifier))) {
            (isSize ? static_cast<QComboBox*>(m_sizeCombo) : m_fontCombo)->showPopup();
            return true;
        }
        if (key == Qt::Key_Escape) {
            if (isSize && m_sizeCombo->m_lastSize > 0)
                m_sizeCombo->ShowSize(m_sizeCombo->m_lastSize);
            // Must come before ReturnFocus, or leaving the field would apply the text that Escape
            // gives up.
            edit->setModified(false);
            ReturnFocus();
            return true;
        }
    } else if (event->type() == QEvent::FocusOut && m_enabled && edit->isModified()) {
        // Leaving a field passes objectsOnly as true whether or not Shift is held, unlike Enter,
        // Tab or a choice from the list.
        isSize ? ApplySize(true) : ApplyFont(true);
    }
    return QToolBar::eventFilter(watched, event);
}

// Closed by the user: the command state follows, without hiding it again.
void CTextPalette::hideEvent(QHideEvent* event)
{
    QToolBar::hideEvent(event);
    // A spontaneous hide comes from the window system, as on minimising, and a toolbar still
    // visible to its parent was hidden only along with it; neither is a closing of the palette
    // itself.
    if (event->spontaneous() || isVisibleTo(parentWidget()))
        return;
    gTextPaletteRepositioning = 1;
    CmdToggleTextPalette(0);
    gTextPaletteRepositioning = 0;
}
