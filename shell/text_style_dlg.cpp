#include "shell/text_style_dlg.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

#include <array>
#include <functional>
#include <string>

#include "core/base/string_lists.h"
#include "core/base/strings.h"
#include "core/model/clipboard_platform.h"
#include "core/model/preferences.h"
#include "core/model/sketch.h"
#include "core/text/font_lookup.h"
#include "core/text/text_style_dialog.h"
#include "core/values/expr.h"
#include "platform/colors.h"
#include "platform/qt/code_page.h"
#include "platform/qt/font_table.h"
#include "platform/qt/graphics_port.h"
#include "platform/qt/menus.h"
#include "platform/qt/window_services.h"
#include "shell/app.h"
#include "shell/popup_button.h"
#include "shell/resource_strings.h"

namespace {

constexpr std::array<int, 9> kSizes = {9, 10, 12, 14, 16, 18, 24, 36, 48};
constexpr int16_t kLargestSize = 32767;
constexpr uint16_t kEntryExample = 27;  // string list 3
constexpr int32_t kCaptionCategory = 1;

struct PositionSlot {
    QPoint point;
    bool valid = false;
};
PositionSlot gTextStylePosition;

QColor FromColorRef(int32_t rgb)
{
    return QColor(rgb & 0xFF, (rgb >> 8) & 0xFF, (rgb >> 16) & 0xFF);
}

// A button drawn by its dialog over the face it has.
class OwnerDrawnButton : public QPushButton {
public:
    explicit OwnerDrawnButton(std::function<void(QWidget*)> draw) : m_draw(std::move(draw)) {}

protected:
    void paintEvent(QPaintEvent* event) override
    {
        QPushButton::paintEvent(event);
        m_draw(this);
    }

private:
    std::function<void(QWidget*)> m_draw;
};

template <typename T>
T* WithId(T* control, int32_t id)
{
    control->setProperty(kControlIdProperty, id);
    return control;
}

}  // namespace

// ---- The three-state boxes

StyleCheckBox::StyleCheckBox(const QString& text, const int16_t* field, QWidget* parent)
    : QCheckBox(text, parent), m_field(field)
{
    setTristate(true);
}

void StyleCheckBox::nextCheckState()
{
    const Qt::CheckState state = checkState();
    if (*m_field == 1 || *m_field == 2) {
        setCheckState(state == Qt::Checked ? Qt::Unchecked : Qt::Checked);
        return;
    }
    static constexpr Qt::CheckState kAfter[] = {Qt::Checked, Qt::Unchecked, Qt::PartiallyChecked};
    setCheckState(kAfter[state]);  // unchecked, then checked, then inherit
}

// ---- The dialog

CTextStyleDlg::CTextStyleDlg(ControlField* record)
    : CVRKDialog(record, nullptr, false),
      m_style(static_cast<TextStyle*>(record[kTextStyleRecordStyle].value.pointer))
{
    setWindowTitle("Text Style");
    if (const char* title = record[kTextStyleRecordTitle].value.text; title && *title)
        SetTitle(CodePageToQString(title));

    m_font = WithId(new QComboBox, kStyleFontId);
    for (size_t i = 1; i < gFontTable.size(); ++i)
        m_font->addItem(CodePageToQString(gFontTable[i].faceName));
    m_size = WithId(new QComboBox, kStyleSizeId);
    m_size->setEditable(true);
    m_size->setInsertPolicy(QComboBox::NoInsert);
    for (int size : kSizes)
        m_size->addItem(QString::number(size));
    const std::array<std::pair<const char*, int16_t*>, 3> boxes = {
        {{"&Bold", &m_style->weight}, {"&Italic", &m_style->slant}, {"&Underline", &m_style->underline}}};
    for (size_t i = 0; i < boxes.size(); ++i) {
        m_boxes[i] = WithId(new StyleCheckBox(boxes[i].first, boxes[i].second, this),
                            kStyleBoldId + static_cast<int32_t>(i));
        connect(m_boxes[i], &QCheckBox::clicked, this, [this] {
            SaveControls(false);
            m_sample->update();
        });
    }
    m_colorMenu = WithId(new CPopupMenuButton, kStyleColorMenuId);
    m_colorMenu->setFixedWidth(22);
    m_colorMenu->onCommand = [this](int32_t, CPopupMenuButton*) { ShowColorMenu(); };
    auto* swatch = WithId(new OwnerDrawnButton([this](QWidget* w) { DrawSwatch(w); }), kStyleSwatchId);
    connect(swatch, &QPushButton::clicked, this, [this] { ChooseColor(); });
    m_swatch = swatch;
    m_sample = WithId(new OwnerDrawnButton([this](QWidget* w) { DrawSample(w); }), kStyleSampleId);
    m_sample->setEnabled(false);
    m_sample->setMinimumSize(160, 48);
    connect(m_font, &QComboBox::currentIndexChanged, m_sample, [this] { m_sample->update(); });
    connect(m_size, &QComboBox::currentIndexChanged, m_sample, [this] { m_sample->update(); });
    connect(m_size, &QComboBox::editTextChanged, this, [this](const QString& text) { FilterSize(text); });

    auto* help = WithId(new QPushButton("&Help"), kIdHelp);
    help->hide();
    auto* ok = WithId(new QPushButton("OK"), kIdOk);
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    auto* cancel = WithId(new QPushButton("Cancel"), kIdCancel);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);

    auto* grid = new QGridLayout;
    grid->addWidget(m_font, 0, 0, 1, 2);
    grid->addWidget(m_size, 0, 2);
    for (int i = 0; i < 3; ++i)
        grid->addWidget(m_boxes[i], 1 + i, 0);
    auto* colorRow = new QHBoxLayout;
    colorRow->addWidget(new QLabel("Color:"));
    colorRow->addWidget(m_swatch, 1);
    colorRow->addWidget(m_colorMenu);
    colorRow->setSpacing(0);
    grid->addLayout(colorRow, 1, 1, 1, 2);
    grid->addWidget(m_sample, 2, 1, 2, 2);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(help);
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addLayout(buttons);
}

bool CTextStyleDlg::RememberedPosition(bool store, QPoint* point)
{
    if (store) {
        gTextStylePosition = {*point, true};
        return true;
    }
    if (gTextStylePosition.valid)
        *point = gTextStylePosition.point;
    return gTextStylePosition.valid;
}

bool CTextStyleDlg::UpdateData(bool save)
{
    if (save)
        return SaveControls(true);
    LoadControls();
    return true;
}

void CTextStyleDlg::LoadControls()
{
    // An inherited font or size has nothing selected, so saving keeps it.
    const int font = m_style->font;
    const bool known = font > 0 && static_cast<size_t>(font) <= gFontTable.size();
    m_font->setCurrentIndex(known ? m_font->findText(CodePageToQString(gFontTable[font - 1].faceName)) : -1);
    const int size = std::max<int>(m_style->size, 0);
    int at = m_size->findText(QString::number(size));
    if (at < 0 && size != 0) {
        // Listed in its place among the sizes, before the first larger one.
        at = 0;
        while (at < m_size->count() && m_size->itemText(at).toInt() < size)
            ++at;
        m_size->insertItem(at, QString::number(size));
    }
    m_size->setCurrentIndex(at);
    if (at < 0)
        m_size->setEditText(QString());
    const int16_t fields[3] = {m_style->weight, m_style->slant, m_style->underline};
    static constexpr Qt::CheckState kShown[] = {Qt::PartiallyChecked, Qt::Unchecked, Qt::Checked};
    for (int i = 0; i < 3; ++i)
        if (fields[i] >= 0 && fields[i] <= 2)
            m_boxes[i]->setCheckState(kShown[fields[i]]);
}

bool CTextStyleDlg::SaveControls(bool exchange)
{
    if (m_font->currentIndex() >= 0) {
        const std::string face = CodePageFromQString(m_font->currentText());
        if (const int32_t number = FindFontByName(face.c_str()); number > 0)
            m_style->font = static_cast<int16_t>(number);
    }
    int16_t* fields[3] = {&m_style->weight, &m_style->slant, &m_style->underline};
    for (int i = 0; i < 3; ++i) {
        if (m_boxes[i]->checkState() != Qt::PartiallyChecked)
            *fields[i] = m_boxes[i]->checkState() == Qt::Checked ? 2 : 1;
    }
    const std::string text = CodePageFromQString(m_size->currentText());
    if (text.empty())
        return true;
    double size = 0;
    if (TextParseNumber(text.c_str(), &size) && size >= 0 && size <= kLargestSize) {
        m_style->size = static_cast<int16_t>(size);
        return true;
    }
    if (exchange) {
        TheApp().DoMessageBox({.caption = QString(), .text = ResourceQString(kStrEnterValidNumber),
                               .icon = QMessageBox::Warning, .buttons = QMessageBox::Ok});
        m_size->setFocus();
    }
    return false;
}

// The size takes digits only: the text is cut at anything else.
void CTextStyleDlg::FilterSize(const QString& text)
{
    if (m_filtering)
        return;
    qsizetype digits = 0;
    while (digits < text.size() && text[digits] >= '0' && text[digits] <= '9')
        ++digits;
    if (digits == text.size())
        return;
    m_filtering = true;
    m_size->setEditText(text.left(digits));
    m_filtering = false;
}

int32_t CTextStyleDlg::StartColor() const
{
    if (m_style->red > 0)
        return StyleColorToRGB(*m_style);
    const GraphicsPort* port = gFrontSketch ? GetSketchPort(gFrontSketch) : nullptr;
    return port ? static_cast<int32_t>(port->contrastColor) : 0;
}

void CTextStyleDlg::ApplyColor(int32_t rgb)
{
    TextStyle color{};
    StyleColorFromRGB(rgb, &color);
    TextStyleOverride(m_style, color);
    m_sample->update();
    m_swatch->update();
}

// The colour items of the menu bar's Color popup, without their commands:
// only the choice is wanted here.
void CTextStyleDlg::ShowColorMenu()
{
    const QMenu* colors = MenuGetColorPopup();
    if (!colors)
        return;
    QMenu menu(this);
    const auto current = static_cast<ColorRef>(StartColor()) & 0xFFFFFF;
    for (const QAction* item : colors->actions()) {
        const uint32_t id = item->data().toUInt();
        if (id < kMenuFirstColorId || id >= kMenuFirstColorId + kMenuColorCount)
            continue;
        QAction* copy = menu.addAction(item->icon(), item->text());
        copy->setData(id);
        copy->setCheckable(true);
        copy->setChecked((MenuCustomColor(static_cast<int32_t>(id - kMenuFirstColorId)) & 0xFFFFFF) == current);
    }
    const QAction* chosen = menu.exec(m_colorMenu->mapToGlobal(QPoint(0, m_colorMenu->height())));
    if (!chosen)
        return;
    const auto k = static_cast<int32_t>(chosen->data().toUInt() - kMenuFirstColorId);
    ApplyColor(static_cast<int32_t>(MenuCustomColor(k)));
}

void CTextStyleDlg::ChooseColor()
{
    int32_t color = StartColor();
    if (RunColorPicker(&color))
        ApplyColor(color);
}

void CTextStyleDlg::DrawSwatch(QWidget* swatch)
{
    QPainter painter(swatch);
    painter.fillRect(QRect(0, 3, swatch->width() - 3, swatch->height() - 6), FromColorRef(StartColor()));
}

// The style as the controls have it, over the inherited caption style, on
// the sketch's background.
void CTextStyleDlg::DrawSample(QWidget* sample)
{
    SaveControls(false);
    TextStyle shown{};
    TextStyleMerge(&shown, *m_style, DefaultTextStyle(kCaptionCategory));
    const int32_t rgb = StyleColorToRGB(shown);
    QPainter painter(sample);
    painter.fillRect(sample->rect(), FromColorRef(static_cast<int32_t>(gSystemWindowColor)));
    painter.setFont(CreateTextStyleFont(shown));
    painter.setPen(rgb == kStyleNoColor ? QColor(Qt::black) : FromColorRef(rgb));
    painter.drawText(sample->rect().adjusted(4, 0, -4, 0), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                     CodePageToQString(ListString(kListInterfaceWords, kEntryExample)));
}

bool RunTextStyleDlg(ControlField* record, DialogChangeFn, int32_t helpTopic, int32_t)
{
    if (!record || !record[kTextStyleRecordStyle].value.pointer)
        return false;
    CTextStyleDlg dialog(record);
    dialog.SetHelpTopic(helpTopic);
    return dialog.DoModal() == kIdOk;
}
