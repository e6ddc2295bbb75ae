// The postgap and subcode-skew dialogs on a started program against the emulator: the values
// measured on emulated discs, what is stored and shown, failed reads, the drive's speed and
// the refusals.
#include <gtest/gtest.h>

#include <QLabel>
#include <QPushButton>

#include <functional>
#include <sstream>

#include "CPostGap.h"
#include "CRVKDevice.h"
#include "CRVKDoc.h"
#include "CSkew.h"
#include "CommandIds.h"
#include "DialogDriver.h"
#include "DiscProgramFixture.h"
#include "framework/MessageBox.h"

namespace {

// Drives the real dialogs through the frame's commands. The differences between the two are the
// command, the dialog name and the result label, so both go through Run.
class MeasureDialogTest : public DiscProgramFixture {
protected:
    // Opens the dialog with the frame's command, presses Start (unless start is false), and
    // closes it; the result text shown after Start.
    std::string Run(unsigned command, const char* name, std::function<void()> beforeStart = {}) {
        DialogDriver driver;
        std::string shown;
        // Registered before the command is sent, because the command returns only when the dialog
        // has closed. Everything done to the dialog happens in this callback.
        auto ran = driver.WhenShown(name, [&](QDialog& dialog) {
            // The controls carry their numeric id as object name, so the id written as text finds
            // them.
            auto* result = dialog.findChild<QLabel*>(QString::number(
                command == ID_CHECK_POSTGAP ? CPostGap::IDC_RESULT : CSkew::IDC_RESULT));
            EXPECT_EQ(result->text().toStdString(), command == ID_CHECK_POSTGAP
                                                        ? "Press START to Measure PostGap"
                                                        : "Press START to Measure Subcode Skew");
            // Runs with the dialog already open, so a test can change the document between opening
            // and Start.
            if (beforeStart) beforeStart();
            // click() calls the handler directly, so the measurement is over when it returns.
            dialog.findChild<QPushButton*>("Start")->click();
            // A refused Start closes the dialog by itself. The result then stays empty, which the
            // refusal test relies on.
            if (!dialog.isVisible()) return; // refused
            shown = result->text().toStdString();
            // Ends the dialog and lets the command below return.
            dialog.findChild<QPushButton*>(QString::number(CMeasureDialog::IDC_CLOSE))->click();
        });
        Frame()->OnCmdMsg(command);
        // Without this check a dialog that never opened would look like a refused one, since both
        // give an empty text.
        EXPECT_TRUE(*ran);
        return shown;
    }
    std::string Postgap(std::function<void()> beforeStart = {}) {
        return Run(ID_CHECK_POSTGAP, "CPostGap", std::move(beforeStart));
    }
    std::string Skew(std::function<void()> beforeStart = {}) {
        return Run(ID_CHECK_SKEW, "CSkew", std::move(beforeStart));
    }
    // The opcodes the drive was sent, in order, without the document's disc polls (00).
    std::string Opcodes() {
        // Log lines of interest begin with "cdb=" and the opcode in two hex digits, so characters
        // 4 and 5 are the opcode.
        std::istringstream log(emulator->Ctl({"log", "D"}));
        std::string ops;
        for (std::string line; std::getline(log, line);)
            if (line.rfind("cdb=", 0) == 0 && line.substr(4, 2) != "00")
                ops += line.substr(4, 2) + " ";
        return ops;
    }
    std::string ShownSpeed() {
        // If the state has no speed, the whole of it is returned, so a failed comparison shows
        // what the emulator said.
        const std::string state = emulator->Ctl({"disc", "D", "show"});
        const auto at = state.find("speed=");
        return at == std::string::npos ? state
                                       : state.substr(at + 6, state.find('\n', at) - at - 6);
    }
};

TEST_F(MeasureDialogTest, PostgapOfEmulatedDiscs) {
    // 150 sectors or more pass and 149 fail. The track-at-once disc has 152 but gives 150, as its
    // two run-out sectors are not counted. The two layouts with sessions of 20 and 160 differ only
    // in the disc kind, which decides whether the last or the first session is measured.
    const struct {
        const char* name;
        const char* description;
        uint8_t kind; // 0: as read
        const char* text;
        int32_t stored;
    } cases[] = {
        {"150 empty", "track mode1 length=1000 postgap=150\n", 0,
         "Postgap = 150 Sectors\r\n\n    *** Pass ***", 150},
        {"149 empty", "track mode1 length=1000 postgap=149\n", 0,
         "Postgap = 149 Sectors\r\n\n    *** Fail ***", 149},
        {"TAO run-out", "disc recording=tao\ntrack mode1 length=1000 postgap=152\n", 0,
         "Postgap = 150 Sectors\r\n\n    *** Pass ***", 150},
        {"Mode 2", "track mode2 length=1000 postgap=150\n", 0,
         "Postgap = 150 Sectors\r\n\n    *** Pass ***", 150},
        {"empty last track", "track mode1 length=300\ntrack mode1 length=200 postgap=200\n", 0,
         "Postgap = 200 Sectors\r\n\n    *** Pass ***", 200},
        {"multi-session",
         "session\ntrack mode1 length=300 postgap=20\nsession\n"
         "track mode1 length=400 postgap=160\n",
         kDiscKindMultiSession, "Postgap = 160 Sectors\r\n\n    *** Pass ***", 160},
        {"two data sessions read as one",
         "session\ntrack mode1 length=300 postgap=20\n"
         "session\ntrack mode1 length=400 postgap=160\n",
         0, "Postgap = 20 Sectors\r\n\n    *** Fail ***", 20},
        {"CD Enhanced",
         "session\ntrack audio length=300\nsession\ntrack mode2 length=400 "
         "postgap=155\n",
         0, "Postgap = 155 Sectors\r\n\n    *** Pass ***", 155},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        StartWith(c.description);
        // Set after StartWith, which reads the disc and its kind; set earlier it would be
        // overwritten.
        if (c.kind) doc->DiscInfo.DiscKind = c.kind;
        // Cleared so that IsModified below can only come from the measurement.
        doc->SetModifiedFlag(false);
        EXPECT_EQ(Postgap(), c.text);
        EXPECT_EQ(doc->DiscInfo.PostgapSectors, c.stored);
        EXPECT_EQ(doc->TestOutcomes[kPostgapMeasured], 1u);
        EXPECT_TRUE(doc->IsModified());
        // Each case gets a fresh emulator and document. The SetUp after the last case leaves
        // something for GoogleTest's own TearDown.
        TearDown();
        SetUp();
    }
}

TEST_F(MeasureDialogTest, PostgapReadFailures) {
    StartWith("track mode1 length=1000 postgap=150\n");
    // A failed sector is skipped with the one before it.
    ASSERT_EQ(emulator->Ctl({"lba-fault", "D", "900", "count=1"}), "ok");
    // Sector 900 lies in the postgap. It and its neighbour are not counted: 150 - 2 = 148, which
    // turns a pass into a fail.
    EXPECT_EQ(Postgap(), "Postgap = 148 Sectors\r\n\n    *** Fail ***");
    EXPECT_EQ(doc->DiscInfo.PostgapSectors, 148);

    // Reads that keep failing end the walk: nothing is stored.
    ASSERT_EQ(emulator->Ctl({"lba-fault", "D", "0", "to=999", "count=0"}), "ok");
    // 77 is no result this disc could give, so finding it afterwards proves the field was not
    // written. The outcome is reset because the first measurement set it.
    doc->DiscInfo.PostgapSectors = 77;
    doc->TestOutcomes[kPostgapMeasured] = 0;
    // The count of reads below must cover this walk alone.
    ASSERT_EQ(emulator->Ctl({"clear-log", "D"}), "ok");
    EXPECT_EQ(Postgap(), "Read Error");
    EXPECT_EQ(doc->DiscInfo.PostgapSectors, 77);
    EXPECT_EQ(doc->TestOutcomes[kPostgapMeasured], 0u);
    std::istringstream ops(Opcodes());
    int reads = 0;
    for (std::string op; ops >> op;)
        reads += op == "a8";
    // a8 is READ(12). The walk gives up after a fixed number of failures instead of trying all
    // 1000 sectors.
    EXPECT_EQ(reads, rvk::tools::kPostgapMaxFailures);
}

TEST_F(MeasureDialogTest, SkewPairsSpeedAndStoredValue) {
    // The value stored is the one further from zero, and the outer one on a tie, as 5 and -5 give
    // -5. The verdict goes by size without sign: 7 still passes, 8 does not.
    const struct {
        int inner, outer, stored;
        const char* verdict;
    } cases[] = {{3, -7, -7, "**** PASS ****"},
                 {-8, 0, -8, "**** FAIL ****"},
                 {5, -5, -5, "**** PASS ****"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.inner);
        // The inner read is at LBA 150, the outer 225 before the lead-out's absolute address.
        StartWith("skew 0 " + std::to_string(c.inner) + "\nskew 500 " + std::to_string(c.outer) +
                  "\ntrack mode1 length=1000\n");
        doc->SetModifiedFlag(false);
        EXPECT_EQ(Skew(), "Inner Skew = " + std::to_string(c.inner) + " Sectors\r\nOuter Skew = " +
                              std::to_string(c.outer) + " Sectors\r\n\n" + c.verdict);
        EXPECT_EQ(doc->DiscInfo.SkewSectors, c.stored);
        EXPECT_EQ(doc->TestOutcomes[kSkewMeasured], 1u);
        EXPECT_TRUE(doc->IsModified());
        TearDown();
        SetUp();
    }
}

TEST_F(MeasureDialogTest, SkewPutsTheSpeedBackAndReadsTheSecondSessionOfAMultiSessionDisc) {
    // The skew of 6 begins at sector 5000, beyond the first session of 300 sectors but before the
    // second, so the value shown tells which session was read.
    StartWith("skew 5000 6\nsession\ntrack mode1 length=300\nsession\ntrack mode1 length=400\n");
    for (const auto& [index, shown] : {std::pair{3u, "8X"}, std::pair{4u, "20X"}}) {
        doc->m_pDevice->m_speedIndex = index;
        ASSERT_EQ(doc->m_pDevice->SetSpeed(), SCSI_OK);
        // Cleared after SetSpeed, so the list of opcodes starts with what the dialog sends.
        ASSERT_EQ(emulator->Ctl({"clear-log", "D"}), "ok");
        EXPECT_EQ(Skew(), "Inner Skew = 0 Sectors\r\nOuter Skew = 0 Sectors\r\n\n**** PASS ****");
        // Speed 1X for the two reads, then the speed as it was.
        EXPECT_EQ(Opcodes(), "15 a8 42 a8 42 15 ");
        EXPECT_EQ(doc->m_pDevice->m_speedIndex, index);
        EXPECT_EQ(ShownSpeed(), shown);
    }
    // Same disc, other kind: now both reads fall into the second session.
    doc->DiscInfo.DiscKind = kDiscKindMultiSession;
    EXPECT_EQ(Skew(), "Inner Skew = 6 Sectors\r\nOuter Skew = 6 Sectors\r\n\n**** PASS ****");
    EXPECT_EQ(doc->DiscInfo.SkewSectors, 6);
}

TEST_F(MeasureDialogTest, AFailedSkewReadStoresNothingAndPutsTheSpeedBack) {
    StartWith("disc skew=2\ntrack mode1 length=1000\n");
    doc->m_pDevice->m_speedIndex = 3;
    ASSERT_EQ(doc->m_pDevice->SetSpeed(), SCSI_OK);
    doc->DiscInfo.SkewSectors = 55;
    // The outer read: the lead-out at 1000 has the absolute address 1150, and 1150 - 225 = 925.
    // The inner read succeeds first, so this shows that half a measurement is not stored.
    ASSERT_EQ(emulator->Ctl({"lba-fault", "D", "925", "count=0"}), "ok");
    EXPECT_EQ(Skew(), "Read Error");
    EXPECT_EQ(doc->DiscInfo.SkewSectors, 55);
    EXPECT_EQ(doc->TestOutcomes[kSkewMeasured], 0u);
    EXPECT_EQ(doc->m_pDevice->m_speedIndex, 3u);
    // The emulator is asked as well as the index, since a failed read must also restore the speed
    // in the drive itself.
    EXPECT_EQ(ShownSpeed(), "8X");
}

TEST_F(MeasureDialogTest, StartRefusesABusyDriveOrNoDisc) {
    StartWith("track mode1 length=1000 postgap=150\n");
    // 0x10 and 0x200 stand for other work in progress, 0 for an empty drive.
    const struct {
        uint32_t state;
        const char* box;
    } cases[] = {{0x10, "Drive Busy"}, {0x200, "Drive Busy"}, {0, "No Disc in Drive"}};
    for (bool skew : {false, true})
        for (const auto& c : cases) {
            // One script for each case, so its texts hold only the box of this case.
            rvk::framework::MessageBoxScript script;
            ASSERT_EQ(emulator->Ctl({"clear-log", "D"}), "ok");
            // The state changes after the dialog has opened, so it is the check made on Start that
            // refuses.
            const std::string shown = skew ? Skew([&] { doc->TestState = c.state; })
                                           : Postgap([&] { doc->TestState = c.state; });
            EXPECT_EQ(shown, "");
            EXPECT_EQ(script.Texts(), std::vector<std::string>{c.box});
            // The refusal comes before any command, so whatever holds the drive is not disturbed.
            EXPECT_EQ(Opcodes(), "");
            EXPECT_EQ(doc->TestOutcomes[skew ? kSkewMeasured : kPostgapMeasured], 0u);
            // Back to the ready value, so the next dialog opens under normal conditions.
            doc->TestState = 1;
        }
}

} // namespace
