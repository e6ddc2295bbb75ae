// The drives list opened by its command on a started program: the drives the start-up scan
// stored, one sorted line each.
#include <gtest/gtest.h>

#include <QDialog>
#include <QListWidget>

#include "CSCSIView.h"
#include "CScsiDevice.h"
#include "CommandIds.h"
#include "DialogDriver.h"
#include "DiscProgramFixture.h"

namespace {

class DriveListDialogTest : public DiscProgramFixture {};

TEST_F(DriveListDialogTest, ListsTheDrivesOfTheScan) {
    // The program must be started first, since its scan fills theApp.Devices, which the expected
    // names come from.
    StartWith("track mode1 length=100\n");
    DialogDriver driver;
    std::vector<std::string> lines;
    // The handler is set up before the command because the dialog holds up OnCmdMsg until it is
    // closed; reject does that. If the list is not found, lines stays empty and the size check
    // fails.
    auto ran = driver.WhenShown("CSCSIView", [&](QDialog& dialog) {
        auto* list = dialog.findChild<QListWidget*>(QString::number(CSCSIView::IDC_DRIVES));
        for (int i = 0; list && i < list->count(); ++i)
            lines.push_back(list->item(i)->text().toStdString());
        dialog.reject();
    });
    Frame()->OnCmdMsg(ID_VIEW_DRIVES);
    EXPECT_TRUE(*ran);
    std::vector<std::string> expected;
    for (CScsiDevice* d : theApp.Devices)
        if (d) expected.push_back(d->m_name);
    ASSERT_FALSE(expected.empty());
    ASSERT_EQ(lines.size(), expected.size());
    EXPECT_EQ(lines[0].substr(0, 36), "      0               00            ");
    // Names are cut to the 23 characters a line shows. Comparing by index also requires the device
    // table to be in the lines' sorted order.
    for (size_t i = 0; i < lines.size(); ++i)
        EXPECT_NE(lines[i].find(expected[i].substr(0, 23)), std::string::npos) << lines[i];
    EXPECT_TRUE(std::is_sorted(lines.begin(), lines.end()));
}

} // namespace
