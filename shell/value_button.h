// A button that shows one piece of the core's formatted math text, laid out
// and drawn through the Dc in the button's font, and shrunk level by level
// (at most five layouts) until it fits inside the face.
#pragma once

#include <QPushButton>

struct LayoutNode;

class CValueButton : public QPushButton {
public:
    explicit CValueButton(QWidget* parent = nullptr);
    ~CValueButton() override;
    CValueButton(const CValueButton&) = delete;
    CValueButton& operator=(const CValueButton&) = delete;

    // Takes the node (may be null), freeing the one held; whether it has one now.
    bool SetValue(LayoutNode* node);
    const LayoutNode* Value() const { return m_node; }
    // The smaller-size level the last drawing used.
    int LastLevel() const { return m_lastLevel; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    LayoutNode* m_node = nullptr;
    int m_lastLevel = 0;
};
