/*
 * Turns a topic number into an address from string list 21 and hands it to the link resolver,
 * reporting the resolver's status before returning it.
 */
#include "core/interaction/help_topics.h"

#include "core/base/alert.h"
#include "core/base/strings.h"
#include "core/files/links.h"

namespace {
constexpr uint32_t kHelpList = 21;
}  // namespace

void HelpTopicUrl(int32_t topic, char* buffer, int32_t size)
{
    if (size <= 0)
        return;
    // Terminated first, so a topic out of range still leaves a valid string.
    buffer[0] = 0;
    if (topic >= 1 && topic < kHelpTopicCount)
        GetListString(kHelpList, static_cast<uint16_t>(topic), buffer, static_cast<size_t>(size));
}

StatusCode HelpShowTopic(int32_t topic)
{
    char address[kHelpUrlSize];
    HelpTopicUrl(topic, address, sizeof address);
    return HelpShowUrl(address);
}

StatusCode HelpShowUrl(const char* address)
{
    const StatusCode status = UrlOpenSimple(address);
    ReportAlert(status, 1);
    return status;
}
