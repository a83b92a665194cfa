// The toolbox: six tool buttons on a tool bar docked in the main frame. The
// arrow and straightedge buttons stand for groups and show the group's
// current member; they and the custom-tools button open a chooser when held
// (the document's toolbox handlers run the hold). The bar only shows what the
// main frame's toolbox positions say; choosing goes to onCommand.
#pragma once

#include <QToolBar>

#include <cstdint>
#include <functional>

class QToolButton;

// Command ids of the toolbox's tools and buttons.
enum : int32_t {
    kIdToolTranslate = 32771,
    kIdToolRotate = 32772,
    kIdToolDilate = 32773,
    kIdToolPoint = 32774,
    kIdToolCompass = 32775,
    kIdToolSegment = 32776,
    kIdToolRay = 32777,
    kIdToolLine = 32778,
    kIdToolText = 32779,
    kIdToolInfo = 32780,
    kIdToolCustom = 32781,
    kIdArrowGroup = 32782,
    kIdStraightGroup = 32783,
};

// Toolbox positions: 0..2 the arrows, 3 point, 4 compass, 5..7 the
// straightedges, 8 information, 9 text, 10 custom tools; position p is tool
// kind p + 1.
inline constexpr int32_t kToolboxPositions = 11;
inline constexpr int32_t kPositionCustomTools = 10;

// The position shown as current and the member each group button shows.
struct ToolboxPositions {
    int32_t toolButton = 0;
    int32_t arrowVariant = 0;
    int32_t straightVariant = 5;
};

// The picture of a toolbox position, size pixels square.
QPixmap ToolboxImage(int32_t position, int32_t size);

class CToolboxBar : public QToolBar {
public:
    explicit CToolboxBar(QWidget* parent = nullptr);

    // The button of the id (the six above); null for another id.
    QToolButton* Button(int32_t id) const;
    // The button shows the picture of the position.
    void ChangeBitmap(int32_t id, int32_t position);
    int32_t ButtonImage(int32_t id) const;
    // Each button's check mark from the positions.
    void ShowPositions(const ToolboxPositions& positions);

    // A click on a button without a chooser.
    std::function<void(int32_t id)> onCommand;

protected:
    bool event(QEvent* event) override;
};

// Whether the button of the id carries the check mark for the positions.
bool ToolboxButtonChecked(const ToolboxPositions& positions, int32_t id);
