// The dialogs' runners. The core hands each a change hook that answers
// nothing; the dialog base wants an apply callback that says whether to load
// the controls again. The Iterate dialog reloads after every change (its
// status line and table follow the model); the others load where they need
// to, so that a live save never rewrites a field the user is typing in.
#include "shell/construction_dialogs.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>

#include "core/geometry/graph_commands.h"
#include "core/geometry/iterate_dialog.h"
#include "core/geometry/transform_dialogs.h"
#include "platform/qt/host_registry.h"
#include "shell/iterate_dlg.h"
#include "shell/transform_dlg.h"
#include "shell/value_dialogs.h"

namespace {

// The hook of the dialog running now; these dialogs never run inside one another.
DialogChangeFn gChangeHook = nullptr;

class ChangeHookScope {
public:
    explicit ChangeHookScope(DialogChangeFn hook) : m_outer(gChangeHook) { gChangeHook = hook; }
    ~ChangeHookScope() { gChangeHook = m_outer; }
    ChangeHookScope(const ChangeHookScope&) = delete;
    ChangeHookScope& operator=(const ChangeHookScope&) = delete;

private:
    DialogChangeFn m_outer;
};

template <int32_t Reload>
int32_t ApplyChangeHook(void* record)
{
    if (gChangeHook)
        gChangeHook(static_cast<ControlField*>(record));
    return Reload;
}

template <int32_t Reload>
DialogApplyFn ApplyFor(DialogChangeFn hook)
{
    return hook ? ApplyChangeHook<Reload> : nullptr;
}

bool RunModal(CVRKDialog* dialog, int32_t helpTopic)
{
    dialog->SetHelpTopic(helpTopic);
    return dialog->DoModal() == kIdOk;
}

// The record is the sketch's XformDialogState, whose first member is the field array.
template <typename Dialog>
bool RunTransform(ControlField* record, DialogChangeFn hook, int32_t helpTopic, int32_t picking)
{
    ChangeHookScope scope(hook);
    Dialog dialog(reinterpret_cast<XformDialogState*>(record), ApplyFor<0>(hook), picking != 0);
    return RunModal(&dialog, helpTopic);
}

// Likewise the Iterate dialog's record.
bool RunIterate(ControlField* record, DialogChangeFn hook, int32_t helpTopic, int32_t)
{
    ChangeHookScope scope(hook);
    CIterateDlg dialog(reinterpret_cast<IterDialog*>(record), ApplyFor<1>(hook));
    return RunModal(&dialog, helpTopic);
}

template <typename Dialog>
bool RunFields(ControlField* record, DialogChangeFn hook, int32_t helpTopic, int32_t)
{
    ChangeHookScope scope(hook);
    Dialog dialog(record, ApplyFor<0>(hook));
    return RunModal(&dialog, helpTopic);
}

}  // namespace

bool DialogPositionSlot::Remember(bool store, QPoint* at)
{
    if (store) {
        point = *at;
        valid = true;
        return true;
    }
    if (valid)
        *at = point;
    return valid;
}

QWidget* DialogButtonRow(QDialog* dialog, std::initializer_list<DialogButtonSpec> buttons)
{
    auto* row = new QWidget;
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addStretch();
    bool first = true;
    for (const DialogButtonSpec& spec : buttons) {
        auto* button = WithControlId(new QPushButton(spec.text), spec.id);
        button->setDefault(first);
        button->setAutoDefault(first);
        first = false;
        layout->addWidget(button);
        if (spec.id == kIdOk)
            QObject::connect(button, &QPushButton::clicked, dialog, &QDialog::accept);
        else if (spec.id == kIdCancel)
            QObject::connect(button, &QPushButton::clicked, dialog, &QDialog::reject);
    }
    return row;
}

void ReserveLabelWidth(QLabel* label, const QString& longest)
{
    label->setMinimumWidth(label->fontMetrics().horizontalAdvance(longest));
}

void RegisterConstructionDialogs()
{
    gHostShell.dialogs[kDialogTranslate] = RunTransform<CTranslateDlg>;
    gHostShell.dialogs[kDialogRotate] = RunTransform<CRotateDlg>;
    gHostShell.dialogs[kDialogDilate] = RunTransform<CDilateDlg>;
    gHostShell.dialogs[kIterDialogKind] = RunIterate;
    gHostShell.dialogs[kDialogPlotPoints] = RunFields<CPlotPointsDlg>;
    gHostShell.dialogs[kDialogParameter] = RunFields<CNewParamDlg>;
    gHostShell.dialogs[kDialogKindAddTableData] = RunFields<CAddTableDataDlg>;
    gHostShell.dialogs[kDialogKindRemoveTableData] = RunFields<CRemoveTableDataDlg>;
    gHostShell.promptText = NewToolPrompt;
}
