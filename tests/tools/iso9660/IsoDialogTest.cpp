// The format check dialog on a started program against the emulator: its list is the one the
// check gives over the same image read as the drive reads it (Mode 1, Mode 2 XA, a CD
// Enhanced disc's second session), the document's results, Stop, Close, a second Start, the
// busy guard while the walk lets messages run, the main window and the document closed during
// the walk.
#include <gtest/gtest.h>

#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>

#include <fstream>

#include "CISO9660.h"
#include "CRVKDevice.h"
#include "CRVKDoc.h"
#include "CommandIds.h"
#include "DiscProgramFixture.h"
#include "IsoImageReader.h"
#include "framework/CAnimateCtrl.h"
#include "framework/MessageBox.h"
#include "framework/MessagePump.h"

namespace fw = rvk::framework;
using namespace rvk::tools;

namespace {

const std::string kFixtures = RVK_ISO_FIXTURES;

std::string DataDisc(const char* mode, const std::string& image) {
    const uint64_t sectors = std::filesystem::file_size(image) / 2048;
    return std::string("disc name=\"ISO CHECK\" medium=cd-rom\nsession\ntrack ") + mode +
           " length=" + std::to_string(std::max<uint64_t>(sectors, 300)) + " image=" + image + "\n";
}

class IsoDialogTest : public DiscProgramFixture {
protected:
    void TearDown() override {
        if (Frame())
            for (CISO9660* dlg : Frame()->findChildren<CISO9660*>())
                delete dlg;
        DiscProgramFixture::TearDown();
    }

    CISO9660* Open() {
        Frame()->OnCmdMsg(ID_CHECK_ISO9660);
        return Frame()->Iso9660Dlg;
    }
    static std::vector<std::string> Lines(CISO9660* dlg) {
        std::vector<std::string> lines;
        auto* list = dlg->findChild<QListWidget*>(QString::number(CISO9660::IDC_RESULTS));
        for (int i = 0; i < list->count(); ++i)
            lines.push_back(list->item(i)->text().toStdString());
        return lines;
    }
    static void Click(CISO9660* dlg, int id) {
        dlg->findChild<QPushButton*>(QString::number(id))->click();
    }
    static void Level(CISO9660* dlg, bool level1) {
        dlg->findChild<QRadioButton*>(
               QString::number(level1 ? CISO9660::IDC_LEVEL1 : CISO9660::IDC_LEVEL2))
            ->setChecked(true);
    }
    static std::string Status(CISO9660* dlg) {
        return dlg->findChild<QLabel*>(QString::number(CISO9660::IDC_STATUS))->text().toStdString();
    }

    // What the check gives over the image read in the mode, its sectors from first on.
    static IsoCheckResult Expected(const std::string& image, IsoImageMode mode, bool level1,
                                   uint32_t first = 0) {
        IsoImageReader reader(mode);
        EXPECT_TRUE(reader.Load(image));
        IsoCheckInput input = reader.Input(level1);
        input.FirstDescriptorSector = first + 16;
        return IsoFormatCheck(input,
                              [&](uint32_t sector) {
                                  return sector < first ? std::span<const uint8_t>()
                                                        : reader.Read(sector - first);
                              })
            .CheckFormat();
    }

    void ExpectStored(const IsoCheckResult& r) {
        for (size_t i = 0; i < kIsoListSize; ++i) {
            EXPECT_EQ(doc->IsoErrorList[i].Sector, r.List[i].Sector);
            EXPECT_EQ(doc->IsoErrorList[i].BytePosition, r.List[i].BytePosition);
            EXPECT_EQ(doc->IsoErrorList[i].Kind, r.List[i].Kind);
        }
        EXPECT_EQ(doc->IsoKindsFound, r.KindsFound);
        EXPECT_EQ(doc->IsoCompliant, r.Compliant);
        EXPECT_EQ(doc->IsoLevel1, r.Level1);
        EXPECT_EQ(doc->TestOutcomes[kIsoChecked], 1u);
        EXPECT_EQ(doc->TestState, 1u);
    }
};

TEST_F(IsoDialogTest, ListsWhatTheCheckFindsOnEachDiscKind) {
    struct Case {
        const char* name;
        const char* mode;
        const char* image;
        IsoImageMode reading;
    };
    for (const Case& c : {Case{"Mode 1", "mode1", "cases", IsoImageMode::Mode1},
                          Case{"XA", "mode2", "joliet", IsoImageMode::Mode2}}) {
        SCOPED_TRACE(c.name);
        const std::string image = kFixtures + "/" + c.image + ".iso";
        StartWith(DataDisc(c.mode, image));
        CISO9660* dlg = Open();
        ASSERT_NE(dlg, nullptr);
        EXPECT_EQ(dlg->windowTitle().toStdString(), "ISO9660 Format");
        EXPECT_EQ(Status(dlg), "Press START to Check Format");
        auto* animate = dlg->findChild<fw::CAnimateCtrl*>(QString::number(CISO9660::IDC_ANIMATE));
        EXPECT_EQ(animate->FrameCount(), 12); // the resources' strip
        EXPECT_TRUE(animate->isHidden());
        for (const bool level1 : {true, false}) {
            Level(dlg, level1);
            Click(dlg, CISO9660::IDC_START);
            EXPECT_FALSE(dlg->IsRunning());
            const IsoCheckResult expected = Expected(image, c.reading, level1);
            EXPECT_EQ(Lines(dlg), expected.Lines);
            EXPECT_EQ(Status(dlg), "\n\r*** Done ***");
            ExpectStored(expected);
            EXPECT_FALSE(animate->isHidden());
            EXPECT_FALSE(animate->IsPlaying());
        }
        EXPECT_TRUE(boxes.Texts().empty());
        TearDown();
        SetUp();
    }
}

// CD Enhanced: the descriptors of the second session, whose volume names its sectors from
// the disc's start.
TEST_F(IsoDialogTest, ChecksTheSecondSessionOfACdEnhancedDisc) {
    const std::string discs = RVK_TEST_DISCS_DIR;
    StartWith(std::string("disc name=\"ISO ENH\" medium=cd-rom\nsession\n"
                          "track audio length=600\ntrack audio length=450\nsession\n") +
              "track mode2 length=" +
              std::to_string(std::filesystem::file_size(discs + "/id-enhanced.iso") / 2048 + 300) +
              " image=" + discs + "/id-enhanced.iso\n");
    ASSERT_EQ(doc->DiscInfo.DiscKind, 16);
    const uint32_t first = doc->TrackTable[1][doc->SessionTable[1].FirstTrack].Start -
                           doc->TrackTable[0][doc->SessionTable[0].FirstTrack].Start;
    CISO9660* dlg = Open();
    ASSERT_NE(dlg, nullptr);
    Click(dlg, CISO9660::IDC_START);
    const IsoCheckResult expected =
        Expected(discs + "/id-enhanced.iso", IsoImageMode::Mode2, false, first);
    EXPECT_EQ(Lines(dlg), expected.Lines);
    EXPECT_GE(expected.Lines.size(), 5u);
    ExpectStored(expected);
}

// Stop (and Close, which acts as Stop) during the walk end it at the next record: no OK lines
// after the stop, Done, checked; the dialog stays after Close and a second Start lists it all
// again from an empty list; Close when idle closes it and the frame forgets it.
TEST_F(IsoDialogTest, StopCloseAndASecondStart) {
    const std::string image = kFixtures + "/zero.iso";
    StartWith(DataDisc("mode1", image));
    CISO9660* dlg = Open();
    ASSERT_NE(dlg, nullptr);
    const IsoCheckResult full = Expected(image, IsoImageMode::Mode1, false);
    for (const char* button : {"Stop", "Close"}) {
        SCOPED_TRACE(button);
        QTimer press;
        press.setSingleShot(true);
        QObject::connect(&press, &QTimer::timeout, [&] {
            if (std::string(button) == "Stop")
                Click(dlg, CISO9660::IDC_STOP);
            else
                dlg->findChild<QPushButton*>("Close")->click();
        });
        press.start(0);
        Click(dlg, CISO9660::IDC_START);
        const std::vector<std::string> lines = Lines(dlg);
        EXPECT_LT(lines.size(), full.Lines.size());
        EXPECT_EQ(std::count(lines.begin(), lines.end(), "    Directory Identifiers OK"), 0);
        EXPECT_EQ(Status(dlg), "\n\r*** Done ***");
        EXPECT_EQ(doc->TestOutcomes[kIsoChecked], 1u);
        EXPECT_EQ(doc->TestState, 1u);
        EXPECT_EQ(Frame()->Iso9660Dlg, dlg);
    }
    Click(dlg, CISO9660::IDC_START);
    EXPECT_EQ(Lines(dlg), full.Lines);
    ExpectStored(full);

    dlg->findChild<QPushButton*>("Close")->click();
    for (int i = 0; i < 100 && Frame()->Iso9660Dlg; ++i)
        fw::WaitAndPumpMessages(10);
    EXPECT_EQ(Frame()->Iso9660Dlg, nullptr);
}

// While the walk lets messages run, the drive is busy for everyone: the poll keeps the busy
// state and the tools refuse.
TEST_F(IsoDialogTest, TheDriveIsBusyDuringTheWalk) {
    StartWith(DataDisc("mode1", kFixtures + "/zero.iso"));
    CISO9660* dlg = Open();
    ASSERT_NE(dlg, nullptr);
    const uint32_t driveBefore = doc->m_pDevice->m_state;
    uint32_t seenState = 0, seenDrive = 0, afterPoll = 0;
    QTimer during;
    during.setSingleShot(true);
    QObject::connect(&during, &QTimer::timeout, [&] {
        seenState = doc->TestState;
        seenDrive = doc->m_pDevice->m_state;
        afterPoll = doc->m_pDevice->PollDiscState();
        Frame()->OnCmdMsg(ID_CHECK_ISO9660);
    });
    during.start(0);
    Click(dlg, CISO9660::IDC_START);
    EXPECT_EQ(seenState, CISO9660::kStateChecking);
    EXPECT_EQ(seenDrive, CISO9660::kStateChecking);
    EXPECT_EQ(afterPoll, CISO9660::kStateChecking);
    EXPECT_EQ(boxes.Texts(), std::vector<std::string>{"Drive Busy!"});
    EXPECT_EQ(Frame()->Iso9660Dlg, dlg);
    EXPECT_EQ(doc->TestState, 1u);
    EXPECT_EQ(doc->m_pDevice->m_state, driveBefore);
}

// Start goes by the document's state: a disc changed since the last poll is still reported
// as new to the next one, which has the document read it.
TEST_F(IsoDialogTest, StartLeavesTheNewDiscReportToThePoll) {
    StartWith(DataDisc("mode1", kFixtures + "/zero.iso"));
    CISO9660* dlg = Open();
    ASSERT_NE(dlg, nullptr);
    std::ofstream(Dir() + "/other.disc") << DataDisc("mode1", kFixtures + "/base.iso");
    ASSERT_EQ(emulator->Ctl({"disc", "D", "swap", Dir() + "/other.disc"}).rfind("error", 0),
              std::string::npos);
    Click(dlg, CISO9660::IDC_START);
    EXPECT_EQ(doc->TestOutcomes[kIsoChecked], 1u);
    EXPECT_EQ(doc->m_pDevice->PollDiscState(), 2u);
}

// Without its animation the dialog says so and checks all the same.
TEST_F(IsoDialogTest, AnUnreadableAnimationSaysSo) {
    const std::string image = kFixtures + "/base.iso";
    StartWith(DataDisc("mode1", image));
    const fw::AnimationSource animations = fw::SetAnimationSource({});
    CISO9660* dlg = Open();
    fw::SetAnimationSource(animations);
    ASSERT_NE(dlg, nullptr);
    EXPECT_EQ(boxes.Texts(), std::vector<std::string>{"AVI Failure"});
    Click(dlg, CISO9660::IDC_START);
    EXPECT_EQ(Lines(dlg), Expected(image, IsoImageMode::Mode1, false).Lines);
}

// The main window closed during the walk: the walk ends at its next record and the window
// closes after it, nothing freed under it.
TEST_F(IsoDialogTest, MainWindowClosedDuringTheWalk) {
    StartWith(DataDisc("mode1", kFixtures + "/zero.iso"));
    Frame()->m_bQuitOnDestroy = false;
    CISO9660* dlg = Open();
    ASSERT_NE(dlg, nullptr);
    QTimer closeBox;
    closeBox.setSingleShot(true);
    QObject::connect(&closeBox, &QTimer::timeout, [] {
        if (theApp.m_pMainWnd) theApp.m_pMainWnd->close();
    });
    closeBox.start(0);
    boxes.Answer(fw::IDNO); // the check marked the document changed: not saved
    Click(dlg, CISO9660::IDC_START);
    ASSERT_NE(theApp.m_pMainWnd, nullptr); // the close waited for the walk
    EXPECT_FALSE(dlg->IsRunning());
    for (int i = 0; i < 100 && theApp.m_pMainWnd; ++i)
        fw::WaitAndPumpMessages(10);
    EXPECT_EQ(theApp.m_pMainWnd, nullptr);
    EXPECT_EQ(boxes.Texts(), std::vector<std::string>{"Save changes to Drive D:?"});
    fw::WaitAndPumpMessages(50);
    doc = nullptr;
}

// The document's window closed during the walk: the walk ends at its next record, the
// document closes after it, and the dialog left open no longer works on it.
TEST_F(IsoDialogTest, DocumentClosedDuringTheWalk) {
    const std::string image = kFixtures + "/zero.iso";
    StartWith(DataDisc("mode1", image));
    CISO9660* dlg = Open();
    ASSERT_NE(dlg, nullptr);
    const size_t full = Expected(image, IsoImageMode::Mode1, false).Lines.size();
    ASSERT_NE(Frame()->MDIGetActive(), nullptr);
    QTimer closeDocument;
    closeDocument.setSingleShot(true);
    QObject::connect(&closeDocument, &QTimer::timeout,
                     [this] { Frame()->OnCmdMsg(fw::ID_FILE_CLOSE); });
    closeDocument.start(0);
    boxes.Answer(fw::IDNO); // the check marked the document changed: not saved
    Click(dlg, CISO9660::IDC_START);
    ASSERT_NE(Frame()->MDIGetActive(), nullptr); // the close waited for the walk
    EXPECT_FALSE(dlg->IsRunning());
    const std::vector<std::string> lines = Lines(dlg);
    EXPECT_LT(lines.size(), full);
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "    Directory Identifiers OK"), 0);
    EXPECT_EQ(Status(dlg), "\n\r*** Done ***");
    for (int i = 0; i < 100 && Frame()->MDIGetActive(); ++i)
        fw::WaitAndPumpMessages(10);
    EXPECT_EQ(Frame()->MDIGetActive(), nullptr);
    doc = nullptr; // closed and gone
    // Start again on the dialog that outlived its document.
    ASSERT_EQ(Frame()->Iso9660Dlg, dlg);
    Click(dlg, CISO9660::IDC_START);
    EXPECT_FALSE(dlg->IsRunning());
    EXPECT_EQ(Lines(dlg), lines);
}

} // namespace
