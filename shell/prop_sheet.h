// The bases of the property sheets: a sheet of tabbed pages over the core's
// PropertySet with its apply callback, and pages that exchange one pane's
// ControlField array with their controls through ExchangeControlField. Each
// control carries its numeric id (kControlIdProperty); a page's control-id
// map turns a field's position into that id. The fields belong to the core
// for the whole run; pages never free them.
//
// A page is loaded when it is first shown and saved when the user leaves it
// and on OK; a page whose save fails keeps the user on it. The sheet picks
// objects in the current sketch's view as the dialog base does.
#pragma once

#include <QDialog>
#include <QFont>
#include <QWidget>

#include <cstdint>
#include <vector>

#include "core/model/dialog_host.h"
#include "shell/dialog_base.h"

class QPushButton;
class QTabWidget;

// Sheet buttons; OK and Help trade places, so Help stands left of Cancel.
enum : int32_t {
    kSheetHelpId = 9,
};

// The pane key of the page that exchanged last.
extern int32_t gLastExchangedPane;

// Exchanges one field with the control id of the window (load: field to
// control; save: control to field). A control that is disabled is not read
// back. False when the user must correct the control: the message has been
// shown and the focus is in it. The field's state flags are applied after.
bool ExchangeControlField(QWidget* dialog, int32_t id, ControlField* field, bool load, bool strict);
// The field's control is enabled; for a radio group any of its buttons.
bool AnyFieldControlEnabled(QWidget* dialog, int32_t id, const ControlField* field);

using ControlIdMap = int32_t (*)(int32_t paneKey, int32_t fieldIndex);

class VRKPropPage : public QWidget {
public:
    VRKPropPage(ControlField* fields, void* object, ControlIdMap map, int32_t paneKey, int32_t fieldCount,
                const QString& caption);

    virtual void OnHelp();
    virtual int32_t GetHelpTopic() const { return m_helpTopic; }
    // Every field in order; true only when every one succeeded.
    virtual bool ExchangeFields(bool save);
    // ExchangeFields; after a good save the sheet's apply callback, and when
    // it answers nonzero the page loads again to show what the core changed.
    virtual bool DoDataExchange(bool save);

    void SetHelpTopic(int32_t topic) { m_helpTopic = topic; }
    int32_t PaneKey() const { return m_paneKey; }
    void* Object() const { return m_object; }
    ControlField* Fields() const { return m_fields; }
    const QString& Caption() const { return m_caption; }

private:
    int32_t m_helpTopic = 0;
    int32_t m_paneKey;
    int32_t m_fieldCount;
    ControlField* m_fields;
    void* m_object;
    ControlIdMap m_map;
    QString m_caption;
};

class CVRKPropSheet : public QDialog, public PickMouseOwner {
public:
    CVRKPropSheet(const QString& caption, bool pickAllowed, PropertySet* record, SheetApplyFn apply,
                  QWidget* parent, int32_t startPage);
    ~CVRKPropSheet() override;
    CVRKPropSheet(const CVRKPropSheet&) = delete;
    CVRKPropSheet& operator=(const CVRKPropSheet&) = delete;

    // kIdOk or kIdCancel; Cancel at once while the main window is hidden.
    int DoModal();

    // Adds the pages (remove false) or, with remove true, takes them away.
    virtual void AddPages(bool /*remove*/) {}
    // The shown page's exchange and, after a save, the apply callback.
    virtual int32_t ExchangeRecord(bool save);
    // One slot for every sheet.
    virtual bool RememberedPosition(bool store, QPoint* point);

    // The sheet owns the page.
    void AddPage(VRKPropPage* page);
    void AddPageWithHelp(VRKPropPage* page, int32_t topic);
    void RemoveAllPages();
    VRKPropPage* ActivePage() const;
    VRKPropPage* Page(int index) const;
    int PageCount() const;
    void SetActivePage(int index);

    PropertySet* Record() const { return m_record; }
    SheetApplyFn ApplyCallback() const { return m_apply; }
    const QFont& SymbolFont() const { return m_symbolFont; }
    QTabWidget* Tabs() const { return m_tabs; }
    QPushButton* Button(int32_t id) const;

    void OnPickMouse(QEvent::Type type, QWidget* under, QPoint global) override;
    void accept() override;
    void done(int result) override;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    // Loads the page's controls unless they were loaded since the pages were made.
    void LoadOnce(int index);

private:
    void OnTabChanged(int index);

    bool m_pickAllowed;
    PropertySet* m_record;
    bool m_inExchange = false;
    QFont m_symbolFont;
    SheetApplyFn m_apply;
    int32_t m_startPage;
    QTabWidget* m_tabs;
    std::vector<VRKPropPage*> m_loaded;  // pages whose controls were loaded
    int m_current = -1;
    bool m_switching = false;
};
