// The text palette: a tool bar below the sketch windows that sets the font,
// size, weight, slant, underline and colour of the text being edited in place
// or of the selected text objects. Every change builds a style with only the
// changed field set and hands it to the core; the controls show the current
// style whenever the core refreshes the palette's command record
// (UpdateFromStyle).
//
// Sizes are kept in twentieths of a point, as the size field parses them.
#pragma once

#include <QComboBox>
#include <QToolBar>

#include <cstdint>
#include <string_view>

class CPopupMenuButton;
class QAction;
class QPushButton;
struct TextStyle;

// What the size field's text asks for.
enum : int32_t {
    kSizeEmpty = -1,
    kSizeInvalid = -2,
};

// The size field's text in twentieths of a point: leading and trailing blanks
// and tabs are skipped, an empty text gives kSizeEmpty, anything else after
// the number kSizeInvalid; a negative number gives 0.
int32_t TextPaletteParseSize(std::string_view text);
// A size in twentieths as the field shows it: whole points, or halves with
// one decimal.
QString TextPaletteSizeText(int32_t twentieths);

// The installed fonts from font table entry 1 on, TrueType faces marked; an
// item's index + 2 is its font number.
class CFontNameCombo : public QComboBox {
public:
    explicit CFontNameCombo(QWidget* parent);
    void FillFontList();
    // The font number of the text: its item's, 1 (the default font) for a
    // face that is not listed, 0 for an empty text.
    int32_t FontNumberOf(const QString& face) const;
    // Selects the font's item; numbers <= 0 select nothing.
    void SelectFontNumber(int32_t number);
};

class CFontSizeCombo : public QComboBox {
public:
    explicit CFontSizeCombo(QWidget* parent);
    // Shows the size, selecting its item when the list has it.
    void ShowSize(int32_t twentieths);
    // Refills the list with the standard sizes before it drops down.
    void showPopup() override;

    int32_t m_lastSize = 0;
};

class CTextPalette : public QToolBar {
public:
    explicit CTextPalette(QWidget* parent);

    // Shows the current style when enabled and one can be read, else empty
    // fields; enables or disables every control.
    void UpdateFromStyle(bool enabled);
    // UpdateFromStyle, enabled while a style can be read.
    void Refresh();
    bool IsPaletteEnabled() const { return m_enabled; }

    // Each reads its field and applies it; a bad size is refused with its
    // message and changes nothing. objectsOnly is the Shift form.
    void ApplyFont(bool objectsOnly);
    void ApplySize(bool objectsOnly);
    // Applies the colour (0x00BBGGRR) as the text's colour.
    void ApplyColor(int32_t rgb);
    // The colour menu under the drop-down button, and the colour chooser.
    void OnColorMenu();
    void OnColorSwatch();

    CFontNameCombo* m_fontCombo;
    CFontSizeCombo* m_sizeCombo;
    CPopupMenuButton* m_colorButton;
    QPushButton* m_swatch;
    QAction* m_bold;
    QAction* m_italic;
    QAction* m_underline;
    QAction* m_symbols;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    QAction* AddStyleButton(const QString& text, int32_t field);
    // Hands the style to the core under the front sketch, then lets the views
    // and the commands catch up.
    void Apply(const TextStyle& change, bool objectsOnly);
    // The colour the current style shows: its own, else the port's contrast colour.
    int32_t CurrentColor(bool* own) const;
    // A bad or out-of-range size shows its message; true when it can be applied.
    static bool CheckSize(int32_t twentieths);
    void ReturnFocus();

    bool m_enabled = false;
};
