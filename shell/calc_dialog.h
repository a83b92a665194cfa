// The Calculator: the dialog in which a calculation, a function or a
// parameter's definition is written as an expression, by the keypad, by
// typing, from the Values, Functions, Units and Equation menus, or by
// clicking values in the sketch. The expression lives in the core's
// calculator model throughout (begun and ended by the core's command); the
// dialog routes input to it, asks it which keys are usable and what the
// result shows, and shows what it draws.
//
// The controls are placed by hand: the anchor rows and the splitter between
// the result and the expression move them themselves.
#pragma once

#include <QWidget>

#include <cstdint>
#include <functional>

#include "core/model/styles.h"
#include "core/text/text_platform.h"
#include "platform/qt/graphics_port.h"
#include "shell/dialog_base.h"

class QLabel;
class QPushButton;
class QTimer;
class CPopupMenuButton;
class CValueButton;

// Control ids of the Calculator.
enum : int32_t {
    kCalcValuesId = 4,
    kCalcFunctionsId = 5,
    kCalcUnitsId = 6,
    kCalcEquationId = 7,
    kCalcFirstKeyId = 1080,      // the digits 1080..1089
    kCalcPointKeyId = 1090,
    kCalcOpenKeyId = 1091,
    kCalcCloseKeyId = 1092,
    kCalcPlusKeyId = 1093,       // + - * / ^ at 1093..1097
    kCalcMinusKeyId = 1094,
    kCalcPowerKeyId = 1097,
    kCalcDeleteKeyId = 1098,
    kCalcVariableKeyId = 1099,
    kCalcExpressionId = 1155,
    kCalcResultId = 1352,
    kCalcResultFrameId = 1358,
    kCalcExpressionFrameId = 1360,
    kCalcMessageId = 1363,
};

// Neither the result frame nor the expression display gets lower than this.
inline constexpr int kCalcSplitMinimum = 36;

// The expression display: the model draws into its device context (the
// caret blinks there too), and painting shows that context.
class CalcExpressionView : public QWidget {
public:
    explicit CalcExpressionView(QWidget* parent);
    ~CalcExpressionView() override;
    CalcExpressionView(const CalcExpressionView&) = delete;
    CalcExpressionView& operator=(const CalcExpressionView&) = delete;

    LayDrawContext Context();
    // The whole buffer drawn again into the display's rectangle.
    void Redraw();
    GraphicsPort* Port() { return &m_port; }
    // Presses, double clicks and releases of the left button.
    std::function<void(QMouseEvent*)> onMouse;

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    GraphicsPort m_port{};
    TextStyle m_style{};
};

class CCalcDialog : public CVRKDialog {
public:
    explicit CCalcDialog(int32_t helpTopic);
    ~CCalcDialog() override;
    CCalcDialog(const CCalcDialog&) = delete;
    CCalcDialog& operator=(const CCalcDialog&) = delete;

    // The one open Calculator, or null.
    static CCalcDialog* Current();

    // The window title: entry titleNumber of string list 17.
    void SetTitleNumber(int32_t titleNumber);

    // A pick in the sketch: its continuation puts the value's token in at
    // the caret, as a key does.
    int32_t ApplyToRecord(PickAfterFn continuation) override;
    bool RememberedPosition(bool store, QPoint* point) override;
    void OnPickMouse(QEvent::Type type, QWidget* under, QPoint global) override;

    // Moves the boundary between the result and the expression by dy, as far
    // as both keep their least height.
    void ShiftSplitter(int dy);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void CreateControls();
    void ArrangeForKind();
    void SetVariableFace();
    void OnKey(int32_t id);
    void Navigate(int32_t command, bool extend);
    bool OnKeyPress(QKeyEvent* event);
    void OnExpressionMouse(QMouseEvent* event);
    void OnMenu(int32_t type, CPopupMenuButton* button);
    void OnIdle();
    // After every edit: the display shown again, then the keys and the result.
    void AfterEdit();
    void RefreshKeys();
    void RefreshResult();
    void SetPickUsable(bool usable);
    bool InSplitterBand(int y) const;

    CalcExpressionView* m_expression = nullptr;
    CValueButton* m_result = nullptr;
    QLabel* m_message = nullptr;
    QWidget* m_resultFrame = nullptr;
    QWidget* m_expressionFrame = nullptr;
    QPushButton* m_ok = nullptr;
    QPushButton* m_cancel = nullptr;
    QTimer* m_idle = nullptr;
    bool m_pickUsable = true;
    bool m_splitting = false;
    int m_splitY = 0;
    QPoint m_pressAt;
    bool m_pressExtend = false;
    bool m_pressed = false;
};

// Runs the Calculator on the model the core has begun; true for OK.
bool RunCalculatorDialog(int32_t helpTopic, int32_t titleNumber);

// Registers the Calculator, the Text Style dialog and the parametric colour
// dialogs with the host.
void RegisterCalculatorDialogs();
