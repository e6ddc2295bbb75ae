// Verification on a started program against the emulator: the copy in the analyzer against a
// plain drive holding the same disc (read offsets, refused READ CD, corrupted bytes) or an
// image; Stop, a second Start and closing the view during a run; a disc viewer printing its
// sector while a run reads the same drive.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>

#include <filesystem>
#include <fstream>

#include "CMasterDrive.h"
#include "CRVKDevice.h"
#include "CRVKDoc.h"
#include "CRVKMainView.h"
#include "CVerify.h"
#include "CViewDisc.h"
#include "CommandIds.h"
#include "DiscLibrary.h"
#include "PdfTools.h"
#include "PrintedLines.h"
#include "SectorDump.h"
#include "StartupFixture.h"
#include "framework/CMDIChildWnd.h"
#include "framework/MessagePump.h"
#include "framework/PrintDialogScript.h"

namespace fw = rvk::framework;

namespace {

const char* const kDataDisc = "disc name=\"VERIFY DATA\" medium=cd-rom recording=dao\n"
                              "session\ntrack mode1 length=5200\n";
// Noise after 40 blocks of digital silence: a sync a period off cannot compare equal.
const char* const kAudioDisc = "disc name=\"VERIFY AUDIO\" medium=cd-rom\n"
                               "session\ntrack audio length=1500 silence=40 noise=11\n";

class VerifyViewTest : public StartupFixture {
protected:
    void TearDown() override {
        theApp.MainTestView = nullptr;
        mainView.reset();
        StartupFixture::TearDown();
    }
    // The disc in the analyzer (D) and in a plain drive (E) with the further settings.
    // read: the disc is read as a newly loaded one and must then be ready.
    void StartBoth(const std::string& description, const std::string& master = {},
                   bool read = true) {
        discPath = Dir() + "/disc.disc";
        std::ofstream(discPath) << description;
        using namespace rvk::test::benches;
        ASSERT_TRUE(Start(kAdapter + Analyzer("0:0", "letter=D disc=" + discPath) +
                          "drive 0:1 type=5 removable=yes vendor=EMULATED product=\"PLAIN "
                          "CD-ROM\" letter=E disc=" +
                          discPath + (master.empty() ? "" : " " + master) + "\n"));
        doc = theApp.CurrentDocument;
        ASSERT_NE(doc, nullptr);
        mainView = std::make_unique<CRVKMainView>();
        theApp.MainTestView = mainView.get();
        if (!read) return;
        doc->ReadDiscInfo();
        ASSERT_EQ(doc->TestState, 1u);
        doc->StartAt = doc->TrackTable[0][doc->SessionTable[0].FirstTrack].Start;
        doc->StopAt = doc->TrackTable[0][kLeadOutEntry].Start;
    }
    CVerify* Open() {
        Frame()->OnCmdMsg(ID_TEST_VERIFY);
        for (fw::POSITION pos = doc->GetFirstViewPosition(); pos;)
            if (auto* v = dynamic_cast<CVerify*>(doc->GetNextView(pos))) return v;
        return nullptr;
    }
    void Choose(CVerify* v, const char* item) {
        auto* list = v->findChild<QComboBox*>(QString::number(CVerify::IDC_MASTER));
        list->setCurrentIndex(list->findText(item));
    }
    template <typename F> bool PumpUntil(F done) {
        for (int i = 0; i < 6000 && !done(); ++i)
            fw::WaitAndPumpMessages(10);
        return done();
    }
    // Start and the run to its end; the progress seen on the way.
    std::vector<float> RunToEnd(CVerify* v) {
        std::vector<float> progress;
        v->OnStart();
        PumpUntil([&] {
            progress.push_back(doc->ProgressPercent);
            return !v->Running();
        });
        return progress;
    }
    uint32_t Status() const { return doc->TestOutcomes[kVerifyStatus]; }
    std::string Text(CVerify* v, int id) {
        if (auto* label = v->findChild<QLabel*>(QString::number(id)))
            return label->text().toStdString();
        return v->findChild<QLineEdit*>(QString::number(id))->text().toStdString();
    }
    // The image of the disc as image creation writes it: CD-DA in an audio first session,
    // raw sectors elsewhere, the second session after the first without the gap.
    std::string ImageOf(bool enhanced) {
        std::string error;
        auto disc = rvk::emulator::DiscLibrary::Find(discPath, error);
        EXPECT_TRUE(disc) << error;
        std::string bytes;
        uint8_t sector[2352];
        for (size_t s = 0; disc && s < disc->sessions.size(); ++s) {
            const auto& session = disc->sessions[s];
            const int32_t end = s == 0 ? session.leadOut : session.leadOut - 1;
            for (int32_t lba = session.tracks.front().start; lba < end; ++lba) {
                if (enhanced && s == 0)
                    disc->AudioSamples(int64_t(lba) * 588, 588, sector);
                else
                    disc->RawSector(lba, sector);
                bytes.append(reinterpret_cast<char*>(sector), 2352);
            }
        }
        return bytes;
    }

    std::string discPath;
    CRVKDoc* doc = nullptr;
    std::unique_ptr<CRVKMainView> mainView;
};

TEST_F(VerifyViewTest, CorruptedBytesAreCountedAndTheirBlocksListed) {
    StartBoth(kDataDisc);
    CVerify* v = Open();
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(Text(v, CVerify::IDC_COPY), "D:");
    ASSERT_EQ(emulator->Ctl({"corrupt", "D", "100", "offset=5", "xor=1"}), "ok");
    ASSERT_EQ(emulator->Ctl({"corrupt", "D", "100", "offset=2351", "xor=0x80"}), "ok");
    ASSERT_EQ(emulator->Ctl({"corrupt", "D", "5000", "offset=17", "xor=0xFF"}), "ok");
    Choose(v, "E:");
    const std::vector<float> progress = RunToEnd(v);
    EXPECT_EQ(doc->DiscInfo.VerifyByteErrors, 3u);
    EXPECT_EQ(Status(), 3u);
    EXPECT_EQ(v->BadBlockLines(), (std::vector<std::string>{"100", "5000"}));
    EXPECT_EQ(Text(v, CVerify::IDC_ERRORS), "3");
    EXPECT_EQ(doc->TestState, 1u);
    EXPECT_EQ(v->MasterDrive()->m_state, 1u);
    for (float p : progress)
        EXPECT_LE(p, 100.0f);
    EXPECT_EQ(doc->ProgressPercent, 100.0f);
    EXPECT_EQ(boxes.Texts().back(), "Verify Test Finished");
    // A listed block double-clicked: the disc viewer shows it.
    auto* list = v->findChild<QListWidget*>(QString::number(CVerify::IDC_BAD_BLOCKS));
    list->setCurrentRow(1);
    v->OnDblclkBadBlocks();
    CViewDisc* viewer = nullptr;
    for (fw::POSITION pos = doc->GetFirstViewPosition(); pos;)
        if (auto* d = dynamic_cast<CViewDisc*>(doc->GetNextView(pos))) viewer = d;
    ASSERT_NE(viewer, nullptr);
    EXPECT_EQ(viewer->m_currentBlock, 5000u);
    EXPECT_EQ(viewer->BlockFieldText(), "0005000");

    // Without the corruption the copy passes.
    ASSERT_EQ(emulator->Ctl({"clear-corrupt", "D"}), "ok");
    RunToEnd(v);
    EXPECT_EQ(Status(), 2u);
    EXPECT_EQ(doc->DiscInfo.VerifyByteErrors, 0u);
    EXPECT_TRUE(v->BadBlockLines().empty());
}

TEST_F(VerifyViewTest, MasterReadOffsetsUpTo16383SamplesPassAndMoreIsRefused) {
    struct Case {
        int samples;
        uint32_t status;
    };
    for (const Case c :
         {Case{-3000, 2}, Case{1, 2}, Case{588, 2}, Case{16383, 2}, Case{16384, 0}}) {
        SCOPED_TRACE(c.samples);
        StartBoth(kAudioDisc, "read-offset=" + std::to_string(c.samples));
        CVerify* v = Open();
        ASSERT_NE(v, nullptr);
        Choose(v, "E:");
        const size_t before = boxes.Count();
        RunToEnd(v);
        EXPECT_EQ(Status(), c.status);
        if (c.status == 2) {
            EXPECT_EQ(doc->DiscInfo.VerifyByteErrors, 0u);
            EXPECT_EQ(Text(v, CVerify::IDC_OFFSET), std::to_string(4 * c.samples));
            EXPECT_EQ(Text(v, CVerify::IDC_UNIT), "Bytes");
        } else {
            ASSERT_GT(boxes.Count(), before);
            EXPECT_EQ(boxes.Texts().back(), "Offset too large; cannot proceed");
        }
        EXPECT_EQ(doc->TestState, 1u);
        TearDown();
        SetUp();
    }
}

TEST_F(VerifyViewTest, SilenceBeyond500BlocksAsksAndARefusedReadCdFallsBack) {
    StartBoth("disc name=\"SILENT\" medium=cd-rom\nsession\n"
              "track audio length=900 silence=520 noise=4\n");
    CVerify* v = Open();
    Choose(v, "E:");
    boxes.Answer(fw::IDNO);
    RunToEnd(v);
    EXPECT_EQ(boxes.Texts().back(), "Cannot Synchronize Drives.\n\rContinue Anyway?");
    EXPECT_FALSE(v->Running());
    EXPECT_EQ(doc->TestState, 1u);
    EXPECT_EQ(Status(), 0u);
    TearDown();
    SetUp();

    // A master that refuses READ CD: its audio read falls back to the vendor read.
    StartBoth(kAudioDisc, "read-cd=no read-offset=30");
    v = Open();
    Choose(v, "E:");
    RunToEnd(v);
    EXPECT_EQ(Status(), 2u);
    EXPECT_EQ(Frame()->MasterDriveReadCd, 0);
}

TEST_F(VerifyViewTest, ACdEnhancedDiscAgainstItsImageAndATruncatedImage) {
    StartBoth("disc name=\"VERIFY ENH\" medium=cd-rom\nsession\ntrack audio length=400 noise=2\n"
              "track audio length=300 noise=3\nsession\ntrack mode2 length=500\n");
    ASSERT_EQ(doc->DiscInfo.DiscKind, 16);
    const std::string image = Dir() + "/enhanced.bin";
    const std::string bytes = ImageOf(true);
    std::ofstream(image, std::ios::binary) << bytes;
    CVerify* v = Open();
    Choose(v, "Image");
    EXPECT_EQ(Text(v, CVerify::IDC_UNIT), "Sectors");
    fileDialogs.Choose(image);
    RunToEnd(v);
    EXPECT_EQ(Status(), 2u);
    EXPECT_EQ(doc->DiscInfo.VerifyByteErrors, 0u);
    // The gap between the sessions is not counted as compared.
    EXPECT_EQ(doc->ProgressPercent, 100.0f);

    // The image without its last 100 blocks: where it ends is named, the run aborted.
    std::filesystem::resize_file(image, bytes.size() - 100 * 2352);
    fileDialogs.Choose(image);
    const size_t before = boxes.Count();
    RunToEnd(v);
    EXPECT_EQ(Status(), 4u);
    const std::vector<std::string> texts = boxes.Texts();
    ASSERT_GT(texts.size(), before);
    const size_t imageBlocks = bytes.size() / 2352 - 100;
    EXPECT_NE(std::find(texts.begin() + long(before), texts.end(),
                        "Image file ends at block " + std::to_string(imageBlocks)),
              texts.end());
}

TEST_F(VerifyViewTest, StopThenStartAndClosingTheViewMidRun) {
    StartBoth(kDataDisc);
    CVerify* v = Open();
    Choose(v, "E:");
    v->OnStart();
    ASSERT_TRUE(v->Running());
    ASSERT_TRUE(PumpUntil([&] { return doc->ProgressPercent > 0; }));
    v->OnStop();
    // Stop only asks: the run goes on being a run until its worker has ended.
    EXPECT_EQ(doc->TestState, 0x40u);
    v->OnStart();
    ASSERT_TRUE(PumpUntil([&] { return !v->Running(); }));
    EXPECT_EQ(Status(), 4u);
    EXPECT_EQ(doc->TestState, 1u);
    RunToEnd(v);
    EXPECT_EQ(Status(), 2u);

    // Closing the view while it runs: the worker is stopped and awaited, the drives ready.
    v->OnStart();
    ASSERT_TRUE(PumpUntil([&] { return doc->ProgressPercent > 0; }));
    auto* frame = dynamic_cast<fw::CMDIChildWnd*>(v->GetParentFrame());
    ASSERT_NE(frame, nullptr);
    frame->OnClose();
    ASSERT_TRUE(PumpUntil([&] {
        for (fw::POSITION pos = doc->GetFirstViewPosition(); pos;)
            if (dynamic_cast<CVerify*>(doc->GetNextView(pos))) return false;
        return true;
    }));
    EXPECT_EQ(doc->TestState, 1u);
    EXPECT_EQ(doc->m_pDevice->m_state, 1u);
}

// A disc viewer steps and prints while a run reads the same drive: it shows the block it read
// and its printout holds that block's dump lines, each once and in order. Both discs are long
// enough for the run to outlast the step and the printout.
TEST_F(VerifyViewTest, ADiscViewerStepsAndPrintsWhileAVerificationRuns) {
    const struct {
        const char* disc;
        int32_t block; // the block the viewer opens at
        bool audio;
    } cases[] = {{kDataDisc, 16, false},
                 {"disc name=\"VERIFY AUDIO\" medium=cd-rom\n"
                  "session\ntrack audio length=5200 silence=40 noise=11\n",
                  0, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.block);
        StartBoth(c.disc);
        std::string error;
        auto disc = rvk::emulator::DiscLibrary::Find(discPath, error);
        ASSERT_TRUE(disc) << error;
        auto linesOf = [&](int32_t lba) {
            std::vector<uint8_t> sector(2352);
            if (c.audio)
                disc->AudioSamples(int64_t(lba) * 588, 588, sector.data());
            else
                disc->RawSector(lba, sector.data());
            return rvk::tools::DumpLines(sector);
        };
        Frame()->OnCmdMsg(ID_VIEW_DATA_DISC);
        CViewDisc* viewer = nullptr;
        for (fw::POSITION pos = doc->GetFirstViewPosition(); pos;)
            if (auto* d = dynamic_cast<CViewDisc*>(doc->GetNextView(pos))) viewer = d;
        ASSERT_NE(viewer, nullptr);
        ASSERT_EQ(viewer->ShownLines(), linesOf(c.block));

        CVerify* v = Open();
        ASSERT_NE(v, nullptr);
        Choose(v, "E:");
        v->OnStart();
        ASSERT_TRUE(PumpUntil([&] { return doc->ProgressPercent > 0; }));
        viewer->OnNext();
        const std::vector<std::string> lines = linesOf(c.block + 1);
        ASSERT_EQ(lines.size(), 147u);
        EXPECT_EQ(viewer->m_currentBlock, uint32_t(c.block + 1));
        EXPECT_EQ(viewer->ShownLines(), lines);
        fw::PrintDialogScript dialogs;
        fw::PrintTarget target;
        target.pdfFile = Dir() + "/sector.pdf";
        dialogs.Answer({fw::IDOK, 0, 0, target});
        viewer->OnCmdMsg(ID_FILE_PRINT, nullptr);
        const bool printedDuringTheRun = v->Running();
        PumpUntil([&] { return !v->Running(); });
        EXPECT_TRUE(printedDuringTheRun);
        EXPECT_EQ(Status(), 2u);
        EXPECT_EQ(doc->DiscInfo.VerifyByteErrors, 0u);

        rvk::test::ExpectEachLineOnceInOrder(target.pdfFile, lines);
        EXPECT_NE(rvk::test::PdfText(target.pdfFile, 1)
                      .find("Logical Block: " + rvk::tools::BlockFieldText(uint32_t(c.block + 1))),
                  std::string::npos);
        TearDown();
        SetUp();
    }
}

} // namespace

namespace {

TEST_F(VerifyViewTest, ADvdIsComparedAsDataWithoutAnAudioProbe) {
    StartBoth("disc name=\"VERIFY DVD\" medium=dvd-rom\nsession\ntrack mode1 length=400\n", {},
              false);
    // The DVD document's tables, on 2048-byte blocks.
    MediaMode = kMediaDvd;
    doc->DiscInfo = DiscInfoBlock{};
    doc->DiscInfo.DiscKind = 2;
    doc->DiscInfo.SessionCount = 1;
    doc->DiscInfo.SectorCount = 400;
    doc->SessionTable[0].FirstTrack = 1;
    doc->TrackTable[0][1].Start = 0;
    doc->TrackTable[0][kLeadOutEntry].Start = 400;
    doc->StartAt = 0;
    doc->StopAt = 400;
    doc->TestState = 1;
    ASSERT_EQ(emulator->Ctl({"corrupt", "D", "300", "offset=2047", "xor=2"}), "ok");
    CVerify* v = Open();
    Choose(v, "E:");
    const size_t before = boxes.Count();
    const int readCd = Frame()->MasterDriveReadCd;
    ASSERT_EQ(emulator->Ctl({"clear-log", "E"}), "ok");
    RunToEnd(v);
    EXPECT_EQ(Status(), 3u);
    EXPECT_EQ(doc->DiscInfo.VerifyByteErrors, 1u);
    EXPECT_EQ(v->BadBlockLines(), std::vector<std::string>{"300"});
    // Only the end of the run was shown, and the master was asked for no audio.
    ASSERT_EQ(boxes.Count(), before + 1);
    EXPECT_EQ(boxes.Texts().back(), "Verify Test Finished");
    EXPECT_EQ(Frame()->MasterDriveReadCd, readCd);
    std::string log = emulator->Ctl({"log", "E"});
    for (char& c : log)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    EXPECT_EQ(log.find("cdb=be"), std::string::npos) << log;
    EXPECT_EQ(log.find("cdb=d8"), std::string::npos) << log;
    EXPECT_NE(log.find("cdb=28"), std::string::npos) << log;
}

} // namespace
