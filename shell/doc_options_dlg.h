// The Document Options dialog: the current document's pages, or its custom
// tools, in one list with a name edit, Add (a popup of new, duplicated and
// copied pages or tools), Remove, the Show check and, for a page with links
// to missing pages, the Broken Links group. Every change goes through the
// core's options operations at once; the core commits or undoes them after
// the dialog closes with OK or Cancel.
#pragma once

#include <QListWidget>

#include <cstdint>
#include <functional>

#include "shell/dialog_base.h"

struct Document;

// A list whose items the user reorders by dragging; the insertion mark is a
// band across the list on the top edge of the item the drop would precede.
class CDocOptListBox : public QListWidget {
public:
    explicit CDocOptListBox(QWidget* parent = nullptr);

    // The drop position under a viewport point: an item's row, the row count
    // within one item height below the last item, else -1.
    int DropTarget(QPoint at) const;
    int MarkedTarget() const { return m_mark; }

    // A drop of row from before target.
    std::function<void(int from, int target)> onDrop;

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void SetMark(int target);

    int m_pressed = -1;
    QPoint m_pressAt;
    bool m_dragging = false;
    int m_mark = -1;
};

class CDocOptionsDlg : public CVRKDialog {
public:
    CDocOptionsDlg(int32_t* record, bool picking);

    // select < 0: the list's selection (0 when none); clamped to the last item.
    void FillList(int select);
    void UpdateControls() override;
    bool PagesView() const { return m_pagesView; }
    CDocOptListBox* List() const { return m_list; }

    // The choices of the Add menu.
    void AddBlankPage();
    // One page of source (all pages for page -1) duplicated at the end.
    void DuplicatePages(Document* source, int32_t page);

private:
    void SetView(bool pages);
    void CommitName(bool fromKillFocus);
    void OnNameEdited();
    void OnAdd();
    void AddPageMenu();
    void CopyToolMenu();
    void OnRemove();
    void OnShow(bool checked);
    void OnSelectButtons();
    void OnDrop(int from, int target);
    void NameCopiedPage(Document* source, int32_t sourcePage);
    void RefreshDocument();
    int32_t ItemCount() const;

    Document* m_document;
    CDocOptListBox* m_list;
    bool m_pagesView = true;
    int m_toolsSelection = 0;
    bool m_committing = false;
};
