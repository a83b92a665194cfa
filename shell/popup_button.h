// A push button with a drop-down arrow that opens a menu of its items under
// a press (or the key-up of its mnemonic letter). Without items it asks its
// owner to build and track a menu of its own: the command goes out with the
// button's control id + 2000. Motions keep running while the menu is up: a
// 20 ms timer runs the host's idle step, skipping a tick after a slow step.
#pragma once

#include <QPushButton>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class CPopupMenuButton : public QPushButton {
public:
    explicit CPopupMenuButton(QWidget* parent = nullptr);

    // Takes the mnemonic from the text: the upper-case letter after the first "&".
    void Attach();
    // "-" stands for a separator. The first item's command id is firstId.
    void AddItem(const std::string& text);
    void SetFirstId(int32_t id) { m_firstId = id; }
    // False draws the arrow greyed.
    void SetNormalArrow(bool normal);
    int32_t Mnemonic() const { return m_mnemonic; }

    // Runs the menu as a press does.
    void OpenMenu();
    // Where commands go: the chosen item's id, or the button's id + 2000.
    std::function<void(int32_t id, CPopupMenuButton* from)> onCommand;

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    int32_t TrackItems();

    bool m_normalArrow = true;
    int32_t m_mnemonic = 0;
    std::vector<std::string> m_items;
    int32_t m_firstId = 0;
};

// The control id offset of an owner-built menu.
inline constexpr int32_t kPopupOwnerMenuOffset = 2000;
