/*
 * Turns a status code into a message or a question for the user. Both entry points let one shared
 * rule choose the alert row, then fetch its title and message into local buffers and hand them to
 * the host.
 */
#include "core/base/alert.h"

#include "core/base/host.h"
#include "core/base/strings.h"

static constexpr AlertRow kGenericAlert = {
    .code = 0,
    .title = kAlertGenericTitle,
    .message = kAlertGenericMessage,
    .helpTopic = 0,
    .iconKind = kAlertCaution,
};

const AlertRow* AlertFindRow(StatusCode code)
{
    for (const AlertRow& row : gAlertTable)
        if (row.code == code)
            return &row;
    return nullptr;
}

// The row to show for the code, or null when the code shows nothing.
static const AlertRow* AlertRowToShow(StatusCode code)
{
    if (code == kStatusOk || code == kStatusCancelled)
        return nullptr;
    // The table is searched before the failure test, so a notice with its own row is shown too.
    const AlertRow* row = AlertFindRow(code);
    if (row)
        return row;
    return StatusIsFailure(code) ? &kGenericAlert : nullptr;
}

void ReportAlert(StatusCode code, int32_t ownerFlag)
{
    const AlertRow* row = AlertRowToShow(code);
    if (!row)
        return;
    char title[256];
    char message[256];
    GetListString256(kListAlerts, row->title, title);
    GetListString256(kListAlerts, row->message, message);
    ShowAlert(title, message, code, row->helpTopic, ownerFlag, row->iconKind);
}

bool AskAlert(StatusCode code, bool okCancel, int32_t ownerFlag)
{
    const AlertRow* row = AlertRowToShow(code);
    // Success, cancellation and a notice without a row are what arrive here, so one comparison
    // settles the answer.
    if (!row)
        return code != kStatusCancelled;
    char title[256];
    char message[256];
    GetListString256(kListAlerts, row->title, title);
    GetListString256(kListAlerts, row->message, message);
    return AskYesNo(title, message, okCancel ? kAskOkCancel : kAskYesNo, code, ownerFlag);
}
