// The Text Style dialog: font, size, bold, italic, underline and colour of
// one text style, edited in place. Every field may be 0, meaning inherit, and
// stays so while the user leaves it alone: the three boxes show inherit as
// their third state. The sample shows the style as the controls have it,
// and drawing it writes the controls into the style, so callers hand the
// dialog a copy and take it over only on OK.
#pragma once

#include <QCheckBox>

#include <cstdint>
#include <functional>

#include "core/model/dialog_host.h"
#include "core/model/styles.h"
#include "shell/dialog_base.h"

class QComboBox;
class CPopupMenuButton;

enum : int32_t {
    kStyleFontId = 1121,
    kStyleSizeId = 1122,
    kStyleBoldId = 1123,
    kStyleItalicId = 1124,
    kStyleUnderlineId = 1125,
    kStyleColorMenuId = 1248,
    kStyleSwatchId = 1249,
    kStyleSampleId = 1265,
};

// A check box of a style field: it leaves inherit (its third state) once, and
// toggles between on and off from then on.
class StyleCheckBox : public QCheckBox {
public:
    StyleCheckBox(const QString& text, const int16_t* field, QWidget* parent);

protected:
    void nextCheckState() override;

private:
    const int16_t* m_field;
};

class CTextStyleDlg : public CVRKDialog {
public:
    // record: the style field and the title field of the core's record.
    explicit CTextStyleDlg(ControlField* record);

    // Loading fills the controls from the style; saving writes them back and
    // fails, with its message, on a size that is no number.
    bool UpdateData(bool save) override;
    bool RememberedPosition(bool store, QPoint* point) override;

    // The controls written into the style; false when the size is no number
    // (with exchange, after its message, the focus in the size).
    bool SaveControls(bool exchange);
    // Laid over the style, as a chosen colour is.
    void ApplyColor(int32_t rgb);
    // The colour the menu and the chooser start from: the style's, else the
    // front sketch's contrast colour.
    int32_t StartColor() const;

private:
    void LoadControls();
    void ShowColorMenu();
    void ChooseColor();
    void FilterSize(const QString& text);
    void DrawSample(QWidget* sample);
    void DrawSwatch(QWidget* swatch);

    TextStyle* m_style;
    QComboBox* m_font = nullptr;
    QComboBox* m_size = nullptr;
    StyleCheckBox* m_boxes[3] = {};
    CPopupMenuButton* m_colorMenu = nullptr;
    QWidget* m_swatch = nullptr;
    QWidget* m_sample = nullptr;
    bool m_filtering = false;
};

// Dialog kind 6: the Text Style dialog over the core's record; true for OK.
bool RunTextStyleDlg(ControlField* record, DialogChangeFn onChange, int32_t helpTopic, int32_t picking);
