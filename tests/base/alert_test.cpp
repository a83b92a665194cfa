/*
 * Checks which alert codes bring up a box, what the box says, and what a question gives back. Most
 * tests put a FakeHostScope in place, call ReportAlert or AskAlert, and then read the recorded
 * calls; SetAnswer decides what a question returns. Two tests need no host and walk gAlertTable
 * itself, looking up its texts in the string lists.
 */
#include "core/base/alert.h"

#include <gtest/gtest.h>

#include <set>

#include "core/base/strings.h"
#include "fake_host.h"

namespace {

const char kGenericMessage[] = "That operation could not complete because an error occurred.";

TEST(AlertTest, UnknownFailureShowsGenericError)
{
    FakeHostScope host;
    // Code 22 gets the generic caption and text, yet the host is still given the number 22. The
    // second argument comes out as ownerFlag.
    ReportAlert(22, 1);
    ASSERT_EQ(host.Calls().size(), 1u);
    const HostCall& call = host.Calls()[0];
    EXPECT_EQ(call.kind, HostCallKind::kShowAlert);
    EXPECT_EQ(call.caption, "Error");
    EXPECT_EQ(call.text, kGenericMessage);
    EXPECT_EQ(call.code, 22);
    EXPECT_EQ(call.helpTopic, 0);
    EXPECT_EQ(call.ownerFlag, 1);
    EXPECT_EQ(call.iconKind, kAlertCaution);
}

TEST(AlertTest, SilentCodesShowNothing)
{
    FakeHostScope host;
    // One host serves all five codes, so a box from any of them fails the test, though without
    // telling which code raised it.
    for (StatusCode code : {0, 104, 2, 3, 5})
        ReportAlert(code, 1);
    EXPECT_TRUE(host.Calls().empty());
}

struct ShownCase {
    StatusCode code;
    const char* caption;
    const char* text;
    int32_t helpTopic;
    int32_t iconKind;
};

TEST(AlertTest, RowsShowTheirTexts)
{
    // Texts are compared in full, line breaks included, so rewording an alert means changing it
    // here too. The rows cover both icon kinds, and two of them have a help topic: 47 for code 14
    // and 3 for code 116.
    const ShownCase cases[] = {
        {1, "Imported Document",
         "This document was created by a previous version of Planimond and will open as a copy.", 0,
         kAlertNote},
        {100, "Memory", "There's not enough memory available to complete that operation.", 0,
         kAlertCaution},
        {136, "Error", "The selected objects cannot be dragged.", 0, kAlertCaution},
        {142, "Fixed Unit Length",
         "You cannot rescale that axis because its was defined by a specific unit length. Change "
         "the objects that define the coordinate system to change its unit length.",
         0, kAlertCaution},
        {150, "Custom Tools",
         "Changes to Tool Folder tools will not be saved when you exit Planimond. \r\n\r\nTo save "
         "such changes, open the document and edit it directly; or copy the edited tool into an "
         "open document using Document Options.",
         0, kAlertNote},
        {202, "Step-By-Step Warning",
         "This step cannot be constructed, because the objects on which it depends are not "
         "distinct. (Applying the tool to selections that do not depend on each other will "
         "produce distinct objects.)",
         0, kAlertCaution},
        {405, "Pages Removed",
         "Your changes will permanently remove one or more pages from this document. Removed pages "
         "cannot be retrieved. Do you want really want to make this change?",
         0, kAlertCaution},
        {414, "Printing Problem", "This sketch contains no printable objects.", 0, kAlertCaution},
        {13, "Corvanet",
         "Your sketch has been successfully converted to Corvanet format.\n\nDo you want to preview "
         "the result in your browser?",
         0, kAlertNote},
        {14, "Corvanet",
         "Some objects in this sketch are not supported by this version of Corvanet, and will not "
         "appear in your applet. (These objects have been selected.)\n\nDo you want to preview the "
         "result in your browser?",
         47, kAlertNote},
        {116, "Center Doesn't Exist",
         "The marked center point does not currently exist. Do you want to construct the image "
         "anyway, in case it exists in the future?",
         3, kAlertCaution},
    };
    for (const ShownCase& c : cases) {
        // A new host for each case starts with no calls, so exactly one call can be expected each
        // time.
        FakeHostScope host;
        ReportAlert(c.code, 0);
        // An ASSERT, because the next line reads the first call. A failure ends the whole test,
        // and the printed code names the case it stopped at.
        ASSERT_EQ(host.Calls().size(), 1u) << c.code;
        const HostCall& call = host.Calls()[0];
        EXPECT_EQ(call.caption, c.caption) << c.code;
        EXPECT_EQ(call.text, c.text) << c.code;
        EXPECT_EQ(call.code, c.code);
        EXPECT_EQ(call.helpTopic, c.helpTopic) << c.code;
        EXPECT_EQ(call.iconKind, c.iconKind) << c.code;
        EXPECT_EQ(call.ownerFlag, 0);
    }
}

TEST(AlertTest, OnlyFourRowsCarryHelpTopics)
{
    // A set makes the order of the rows irrelevant; a code listed twice would count once.
    std::set<StatusCode> withTopic;
    for (const AlertRow& row : gAlertTable)
        if (row.helpTopic != 0)
            withTopic.insert(row.code);
    // Giving a topic to another row fails here until its code is added.
    EXPECT_EQ(withTopic, (std::set<StatusCode>{14, 15, 16, 116}));
    // A row holds a number into the help topic list, not the address itself. The row is
    // dereferenced without a test, so pass only codes that have one.
    auto topic = [](StatusCode code) {
        return ListString(kListHelpTopics, static_cast<uint16_t>(AlertFindRow(code)->helpTopic));
    };
    EXPECT_EQ(topic(14), "help://hUnsupportedObjs.htm");
    EXPECT_EQ(topic(15), "help://hNoPreviewOffer.htm");
    // Codes 15 and 16 lead to the same page.
    EXPECT_EQ(topic(16), "help://hNoPreviewOffer.htm");
    EXPECT_EQ(topic(116), "help://hRotate.htm");
}

TEST(AlertTest, EveryRowHasTextsThatFitTheBuffers)
{
    for (const AlertRow& row : gAlertTable) {
        std::string_view title = ListString(kListAlerts, row.title);
        std::string_view message = ListString(kListAlerts, row.message);
        EXPECT_FALSE(title.empty()) << row.code;
        EXPECT_FALSE(message.empty()) << row.code;
        // At most 255 characters, which makes 256 bytes with a terminator.
        EXPECT_LT(title.size(), 256u) << row.code;
        EXPECT_LT(message.size(), 256u) << row.code;
        // Catches a row whose caption and message name the same list entry.
        EXPECT_NE(row.title, row.message) << row.code;
    }
}

TEST(AlertTest, AskAlertWithoutABox)
{
    FakeHostScope host;
    // With no box to answer, the result depends on the code: 0 and 3 count as yes, 104 as no.
    EXPECT_TRUE(AskAlert(0, true, 1));
    EXPECT_FALSE(AskAlert(104, false, 1));
    EXPECT_TRUE(AskAlert(3, false, 1));
    EXPECT_TRUE(host.Calls().empty());
}

TEST(AlertTest, AskAlertButtonSetsAndAnswers)
{
    FakeHostScope host;
    host.SetAnswer(false);
    // The second argument picks the buttons: false gives Yes and No here, true gives OK and Cancel
    // for code 405 below.
    EXPECT_FALSE(AskAlert(127, false, 1));
    host.SetAnswer(true);
    EXPECT_TRUE(AskAlert(405, true, 0));
    // The answer set before the previous question still holds. A code with only the generic text
    // can be asked as well.
    EXPECT_TRUE(AskAlert(22, false, 1));
    // Stops the test before the indexes 0 to 2 are read from a shorter list.
    ASSERT_EQ(host.Calls().size(), 3u);
    const HostCall& first = host.Calls()[0];
    EXPECT_EQ(first.kind, HostCallKind::kAskYesNo);
    EXPECT_EQ(first.caption, "New Coordinate System");
    EXPECT_EQ(first.text,
              "You already have a coordinate system. Do you really want to construct a new one?");
    EXPECT_EQ(first.buttons, kAskYesNo);
    EXPECT_EQ(first.code, 127);
    EXPECT_EQ(host.Calls()[1].buttons, kAskOkCancel);
    EXPECT_EQ(host.Calls()[1].ownerFlag, 0);
    EXPECT_EQ(host.Calls()[2].caption, "Error");
    EXPECT_EQ(host.Calls()[2].text, kGenericMessage);
}

}  // namespace
