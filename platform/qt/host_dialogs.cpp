// The dialogs of a kind and the Calculator, run through what the shell
// registered. A dialog opened from inside another modal dialog (a sheet's
// button that opens a small dialog) gives the outer one back the activation
// afterwards; Qt's modality keeps the outer dialog and the main window from
// input meanwhile, so nothing needs disabling by hand.
#include <QApplication>
#include <QPointer>
#include <QWidget>

#include "core/model/dialog_host.h"
#include "core/values/calculator.h"
#include "platform/qt/host_registry.h"

namespace {

// Kinds that have no dialog at all.
constexpr int32_t kDialogNone1 = 3;
constexpr int32_t kDialogNone2 = 8;

// Gives the activation back to the outer modal dialog when the nested one
// is done; while it runs, Qt's modality keeps the outer one from input.
class NestedDialogScope {
public:
    NestedDialogScope() : m_outer(QApplication::activeModalWidget()) {}
    ~NestedDialogScope()
    {
        if (m_outer)
            m_outer->activateWindow();
    }
    NestedDialogScope(const NestedDialogScope&) = delete;
    NestedDialogScope& operator=(const NestedDialogScope&) = delete;

private:
    QPointer<QWidget> m_outer;
};

}  // namespace

bool RunSketchDialog(int32_t kind, ControlField* record, DialogChangeFn onChange, int32_t helpTopic, int32_t picking)
{
    if (kind < 0 || kind >= kSketchDialogKinds || kind == kDialogNone1 || kind == kDialogNone2 ||
        !gHostShell.dialogs[kind])
        return false;
    // The sheets run without a help topic of their own.
    const bool sheet = kind == kDialogProperties || kind == kDialogPreferences;
    NestedDialogScope nested;
    return gHostShell.dialogs[kind](record, onChange, sheet ? 0 : helpTopic, picking);
}

bool RunCalculator(int32_t helpTopic, int32_t title)
{
    if (!gHostShell.runCalculator)
        return false;
    NestedDialogScope nested;
    return gHostShell.runCalculator(helpTopic, title);
}
