// The ISRC search of the table-of-contents view on the emulator: codes found, none and a read
// that fails; the drive busy for the polls meanwhile and its state given back; a close asked
// for meanwhile ends the search early and happens after it.
#include <gtest/gtest.h>

#include <QPlainTextEdit>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>

#include "CMainFrame.h"
#include "CRVKApp.h"
#include "CRVKDevice.h"
#include "CRVKDoc.h"
#include "CScsiDevice.h"
#include "CScsiDeviceList.h"
#include "CTOCView.h"
#include "EmulatorProcess.h"
#include "TempFolder.h"
#include "ViewHint.h"
#include "aspi/ManagerLibrary.h"
#include "framework/CloseGuard.h"
#include "framework/MessageBoxScript.h"
#include "framework/MessagePump.h"
#include "sync/Clock.h"

namespace fw = rvk::framework;

namespace {

// Runs a step on each HINT_TOC the search sends.
class TocHook : public fw::CView {
public:
    std::function<void(int)> step;
    int tocs = 0;
    void OnUpdate(fw::CView*, uintptr_t hint, void*) override {
        if ((hint & HINT_TOC) && step) step(++tocs);
    }
};

class IsrcSearch : public ::testing::Test {
protected:
    void SetUp() override {
        rvk::sync::Clock::Instance().SetScale(1);
        std::ofstream(folder.File("isrc.disc"))
            << "disc name=ISRC recording=pressed\n"
               "track audio length=00:10:00 isrc=USRVK2600001 copy=yes\n"
               "track audio length=00:10:00 pre-emphasis=yes\n"
               "track audio length=00:10:00 isrc=USRVK2600003 isrc-fail=yes\n";
        const std::string bench = "adapter 0 id=7 max-targets=8\n"
                                  "drive 0:0 type=5 removable=yes vendor=EMULATED "
                                  "product=\"PLAIN CD-ROM\" letter=D disc=demo\n"
                                  "drive 0:1 type=5 removable=yes vendor=\"VARNET  \" "
                                  "product=\"RVK CD ANALYZER \" letter=E disc=" +
                                  folder.File("isrc.disc") + "\n";
        emulator = std::make_unique<rvk::emulator::EmulatorProcess>(bench);
        ASSERT_TRUE(emulator->Started()) << emulator->StartError();
        const std::string letters = rvk::aspi::CdromDriveLetters();
        std::snprintf(theApp.CdromLetters, sizeof theApp.CdromLetters, "%s", letters.c_str());
        theApp.CdromCount = int(letters.size());
        CScsiDevice::SetCdromLetters(theApp.CdromLetters, &theApp.CdromCount);
        theApp.DeviceList = std::make_unique<CScsiDeviceList>(true, 5, false);
        theApp.AnalyzerCount = 0;
        for (uint32_t i = 0; CScsiDevice* d = theApp.DeviceList->GetDevice(i); ++i) {
            theApp.Devices[i] = d;
            if (d->m_displayName == "VARNET RVK CD ANALYZER" && theApp.AnalyzerCount < 1) {
                theApp.AnalyzerDevice[0] = int(i);
                theApp.AnalyzerLetter[0] = uint8_t(
                    std::strchr(theApp.CdromLetters, d->m_driveLetter) - theApp.CdromLetters);
                theApp.AnalyzerCount = 1;
            }
        }
        frame = std::make_unique<CMainFrame>();
        theApp.m_pMainWnd = frame.get();
        doc = std::make_unique<CRVKDoc>();
        doc->m_bAutoDelete = false;
        ASSERT_NE(doc->m_pDevice, nullptr) << theApp.AnalyzerCount << " " << letters;
        for (int i = 0; i < 40 && doc->m_pDevice->TestUnitReady() != 0; ++i)
            rvk::sync::SleepMs(250);
        // The poll's own view of the disc: ready.
        for (int i = 0; i < 3; ++i)
            doc->m_pDevice->PollDiscState();
        ASSERT_EQ(doc->m_pDevice->m_state, 1u);
        // The disc read as the document reads a new disc.
        doc->ReadDiscInfo();
        ASSERT_EQ(doc->DiscInfo.AudioTracks, 3) << (boxes.Texts().empty() ? "" : boxes.Texts()[0]);
        doc->TestState = 1;
        doc->AddView(&hook);
        view = std::make_unique<CTOCView>();
        doc->AddView(view.get());
        view->OnInitialUpdate();
    }
    void TearDown() override {
        if (doc) {
            doc->RemoveView(&hook);
            if (view) doc->RemoveView(view.get());
            doc->OnCloseDocument();
            doc.reset();
        }
        theApp.m_pMainWnd = nullptr;
        frame.reset();
        std::memset(theApp.Devices, 0, sizeof theApp.Devices);
        theApp.DeviceList.reset();
        theApp.AnalyzerCount = 0;
        CScsiDevice::SetCdromLetters(nullptr, nullptr);
        emulator.reset();
    }

    rvk::test::TempFolder folder{"rvk-isrc"};
    std::unique_ptr<rvk::emulator::EmulatorProcess> emulator;
    std::unique_ptr<CMainFrame> frame;
    std::unique_ptr<CRVKDoc> doc;
    TocHook hook;
    std::unique_ptr<CTOCView> view;
    fw::MessageBoxScript boxes;
};

} // namespace

TEST_F(IsrcSearch, FoundNoneAndFailedFillTheColumnWhileTheDriveIsBusy) {
    std::vector<uint32_t> states;
    hook.step = [&](int) { states.push_back(doc->m_pDevice->PollDiscState()); };
    view->OnIsrc();
    EXPECT_STREQ(doc->TrackTable[0][1].Isrc, "USRVK2600001");
    EXPECT_STREQ(doc->TrackTable[0][2].Isrc, "None");
    EXPECT_STREQ(doc->TrackTable[0][3].Isrc, "None"); // its read failed
    // Every poll meanwhile saw the search's busy value and sent nothing; then ready again.
    EXPECT_EQ(states, (std::vector<uint32_t>{0x400, 0x400, 0x400}));
    EXPECT_EQ(doc->m_pDevice->m_state, 1u);
    EXPECT_EQ(doc->TestState, 0x400u);
    const std::string text = view->m_text->toPlainText().toStdString();
    EXPECT_NE(text.find("\t01\t01\t"), std::string::npos);
    EXPECT_NE(text.find("audio\tYes\tNo\tUS-RVK-26-00001\n"), std::string::npos) << text;
    EXPECT_NE(text.find("audio\tNo\tYes\tNone\n"), std::string::npos) << text;
    EXPECT_TRUE(boxes.Texts().empty());
}

TEST_F(IsrcSearch, ABusyValueSetMeanwhileStays) {
    hook.step = [&](int n) {
        if (n == 1) doc->m_pDevice->m_state = 0x800;
    };
    view->OnIsrc();
    EXPECT_EQ(doc->m_pDevice->m_state, 0x800u);
    EXPECT_STREQ(doc->TrackTable[0][3].Isrc, "None");
}

TEST_F(IsrcSearch, ACloseAskedForMeanwhileEndsTheSearchAndHappensAfter) {
    bool closed = false, closedDuring = false;
    hook.step = [&](int n) {
        if (n == 1) fw::CloseGuard::CloseWhenFree([&] { closed = true; });
        closedDuring = closedDuring || closed;
    };
    view->OnIsrc();
    EXPECT_STREQ(doc->TrackTable[0][1].Isrc, "USRVK2600001");
    EXPECT_EQ(doc->TrackTable[0][2].Isrc[0], 0); // never read
    EXPECT_FALSE(closedDuring);
    for (int i = 0; i < 20 && !closed; ++i)
        fw::WaitAndPumpMessages(10);
    EXPECT_TRUE(closed);
    EXPECT_EQ(doc->m_pDevice->m_state, 1u);
}
