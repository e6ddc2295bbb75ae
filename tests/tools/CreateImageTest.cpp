// Image creation on a started program against the emulator: the images of CUE/BIN discs are
// their BIN byte for byte, and the tools that read CUE/BIN and ISO images take ours; failed
// reads and writes, Cancel, a closing program and the drive checks.
#include <gtest/gtest.h>

#include <QApplication>
#include <QPushButton>
#include <QTimer>

#include <filesystem>
#include <fstream>
#include <random>

#include "CCreateImage.h"
#include "CRVKDevice.h"
#include "CRVKDoc.h"
#include "ChildProcess.h"
#include "CommandIds.h"
#include "DiscLibrary.h"
#include "DiscProgramFixture.h"
#include "MediaMode.h"
#include "SectorEncoder.h"
#include "framework/CloseGuard.h"
#include "framework/MessagePump.h"

namespace fw = rvk::framework;

namespace {

std::string Read(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

void Write(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

// What the dialog showed while it copied and when it ended.
struct CopyRun {
    std::string status;
    std::vector<uint32_t> testStates, driveStates;
    bool finished = false;
};

class CreateImageTest : public DiscProgramFixture {
protected:
    // An ISO 9660 image from genisoimage of a few files: the data genisoimage wrote.
    std::string MakeIso() {
        const std::string tree = Dir() + "/tree";
        std::filesystem::create_directories(tree + "/sub");
        std::mt19937 random(5);
        std::string blob(300000, '\0');
        for (char& c : blob)
            c = char(random());
        Write(tree + "/blob.dat", blob);
        Write(tree + "/sub/readme.txt", "an image made for the image test\n");
        const std::string iso = Dir() + "/source.iso";
        auto r = rvk::test::RunChild(
            {"/usr/bin/genisoimage", "-quiet", "-V", "IMAGETEST", "-o", iso, tree});
        EXPECT_EQ(r.code, 0) << r.output;
        return Read(iso);
    }
    // The ISO's sectors as Mode 1 raw sectors.
    static std::string RawOf(const std::string& iso) {
        std::string raw;
        for (size_t at = 0, lba = 0; at + 2048 <= iso.size(); at += 2048, ++lba) {
            uint8_t sector[2352];
            rvk::emulator::SectorEncoder::EncodeMode1(
                int32_t(lba), reinterpret_cast<const uint8_t*>(iso.data() + at), sector);
            raw.append(reinterpret_cast<char*>(sector), 2352);
        }
        return raw;
    }
    static std::string Noise(size_t sectors, unsigned seed) {
        std::mt19937 random(seed);
        std::string bytes(sectors * 2352, '\0');
        for (char& c : bytes)
            c = char(random());
        return bytes;
    }
    // A CUE/BIN disc of the bytes, one track per (mode, first sector) pair.
    void StartWithBin(const std::string& bin,
                      const std::vector<std::pair<std::string, int>>& tracks) {
        Write(Dir() + "/disc.bin", bin);
        std::string cue = "FILE \"disc.bin\" BINARY\n";
        for (size_t i = 0; i < tracks.size(); ++i) {
            const int b = tracks[i].second;
            char line[128];
            std::snprintf(line, sizeof line, "  TRACK %02zu %s\n    INDEX 01 %02d:%02d:%02d\n",
                          i + 1, tracks[i].first.c_str(), b / 75 / 60, b / 75 % 60, b % 75);
            cue += line;
        }
        Write(Dir() + "/disc.cue", cue);
        using namespace rvk::test::benches;
        ASSERT_TRUE(Start(kAdapter + Analyzer("0:0", "letter=D disc=" + Dir() + "/disc.cue") +
                          PlainDrive("0:1", 'E')));
        doc = theApp.CurrentDocument;
        ASSERT_NE(doc, nullptr);
        view = std::make_unique<CRVKMainView>();
        theApp.MainTestView = view.get();
        doc->ReadDiscInfo();
        ASSERT_EQ(doc->TestState, 1u);
    }

    void CheckCueBin(const std::string& bin, const std::vector<std::pair<std::string, int>>& tracks,
                     const std::string& iso);

    // Runs the dialog to its end with the path chosen; during(dialog) runs at every look while
    // it copies.
    CopyRun Create(const std::string& path, std::function<void(CCreateImage&)> during = {}) {
        fileDialogs.Choose(path);
        CopyRun run;
        CCreateImage dialog(Frame());
        QTimer poll;
        poll.setInterval(1);
        QObject::connect(&poll, &QTimer::timeout, [&] {
            if (!dialog.isVisible()) return;
            if (dialog.Copying()) {
                run.testStates.push_back(doc->TestState);
                run.driveStates.push_back(doc->m_pDevice->m_state);
                if (during) during(dialog);
            } else if (dialog.Finished()) {
                dialog.findChild<QPushButton*>("2")->click(); // now "OK"
            }
        });
        poll.start();
        dialog.DoModal();
        run.status = dialog.StatusText();
        run.finished = dialog.Finished();
        return run;
    }
};

// The image of a CUE/BIN disc of the tracks (mode, first sector) is its BIN; cd-info lists
// the tracks from our sheet, and bchunk takes a first data track back to the ISO.
void CreateImageTest::CheckCueBin(const std::string& bin,
                                  const std::vector<std::pair<std::string, int>>& tracks,
                                  const std::string& iso) {
    StartWithBin(bin, tracks);
    const std::string image = Dir() + "/copy.bin";
    const CopyRun run = Create(image);
    EXPECT_EQ(run.status, "**** Done ****");
    EXPECT_TRUE(Read(image) == bin) << "the image is not the BIN";
    auto sum = [](const std::string& path) {
        return rvk::test::RunChild({"/usr/bin/sha1sum", path}).output.substr(0, 40);
    };
    EXPECT_EQ(sum(image), sum(Dir() + "/disc.bin"));
    EXPECT_EQ(rvk::test::RunChild({"/usr/bin/cmp", image, Dir() + "/disc.bin"}).code, 0);
    ASSERT_TRUE(std::filesystem::exists(Dir() + "/copy.cue"));
    auto info = rvk::test::RunChild(
        {"/usr/bin/cd-info", "--no-cddb", "--no-device-info", "-c", Dir() + "/copy.cue"});
    EXPECT_EQ(info.code, 0) << info.output;
    EXPECT_NE(info.output.find("CD-ROM Track List (1 - " + std::to_string(tracks.size())),
              std::string::npos)
        << info.output;
    if (iso.empty()) return;
    auto chunk =
        rvk::test::RunChild({"/usr/bin/bchunk", image, Dir() + "/copy.cue", Dir() + "/track"});
    EXPECT_EQ(chunk.code, 0) << chunk.output;
    EXPECT_TRUE(Read(Dir() + "/track01.iso") == iso) << chunk.output;
}

TEST_F(CreateImageTest, ADataCueBinDisc) {
    const std::string iso = MakeIso();
    CheckCueBin(RawOf(iso), {{"MODE1/2352", 0}}, iso);
}

TEST_F(CreateImageTest, AnAudioCueBinDisc) {
    CheckCueBin(Noise(700, 1), {{"AUDIO", 0}, {"AUDIO", 400}}, "");
}

TEST_F(CreateImageTest, AMixedCueBinDisc) {
    const std::string iso = MakeIso();
    const std::string data = RawOf(iso);
    CheckCueBin(data + Noise(500, 2), {{"MODE1/2352", 0}, {"AUDIO", int(data.size() / 2352)}}, iso);
}

TEST_F(CreateImageTest, ADvdImageIsItsIsoForIsoReaders) {
    const std::string iso = MakeIso();
    const int sectors = int(iso.size() / 2048);
    StartWith("disc name=\"DVD IMAGE\" medium=dvd-rom\nsession\ntrack mode1 image=" + Dir() +
                  "/source.iso\n",
              false);
    // The DVD document's tables, on 2048-byte blocks.
    MediaMode = kMediaDvd;
    doc->DiscInfo = DiscInfoBlock{};
    doc->DiscInfo.DiscKind = 2;
    doc->DiscInfo.SessionCount = 1;
    doc->DiscInfo.SectorCount = uint32_t(sectors);
    doc->SessionTable[0].FirstTrack = 1;
    doc->TrackTable[0][1].Start = 0;
    doc->TrackTable[0][kLeadOutEntry].Start = uint32_t(sectors);
    doc->TestState = 1;
    const std::string image = Dir() + "/copy.iso";
    EXPECT_EQ(Create(image).status, "**** Done ****");
    EXPECT_EQ(fileDialogs.Requests().back().defaultExtension, "iso");
    EXPECT_TRUE(Read(image) == iso);
    EXPECT_FALSE(std::filesystem::exists(Dir() + "/copy.cue"));
    auto pvd = rvk::test::RunChild({"/usr/bin/isoinfo", "-d", "-i", image});
    EXPECT_NE(pvd.output.find("Volume id: IMAGETEST"), std::string::npos) << pvd.output;
    auto xorriso = rvk::test::RunChild({"/usr/bin/xorriso", "-indev", image, "-pvd_info"});
    EXPECT_NE(xorriso.output.find("IMAGETEST"), std::string::npos) << xorriso.output;
    // The drive kept its 2048-byte blocks: READ(10) asked for 25 of them a read.
    EXPECT_EQ(rvk::test::RunChild({"/usr/bin/cmp", image, Dir() + "/source.iso"}).code, 0);
}

TEST_F(CreateImageTest, ACdEnhancedImageHoldsBothSessionsWithoutTheGap) {
    StartWith("disc name=\"ENH\" medium=cd-rom\nsession\ntrack audio length=300\n"
              "track audio length=220\nsession\ntrack mode2 length=330\n");
    ASSERT_EQ(doc->DiscInfo.DiscKind, 16);
    const std::string image = Dir() + "/enhanced.bin";
    CopyRun run = Create(image);
    EXPECT_EQ(run.status, "**** Done ****");
    std::string error;
    auto disc = rvk::emulator::DiscLibrary::Find(discPath, error);
    ASSERT_TRUE(disc) << error;
    std::string expected;
    uint8_t sector[2352];
    const auto& s1 = disc->sessions[0];
    const auto& s2 = disc->sessions[1];
    for (int32_t lba = s1.tracks.front().start; lba < s1.leadOut; ++lba) {
        disc->AudioSamples(int64_t(lba) * 588, 588, sector);
        expected.append(reinterpret_cast<char*>(sector), 2352);
    }
    for (int32_t lba = s2.tracks.front().start; lba < s2.leadOut - 1; ++lba) {
        disc->RawSector(lba, sector);
        expected.append(reinterpret_cast<char*>(sector), 2352);
    }
    EXPECT_EQ(Read(image).size(), expected.size());
    EXPECT_TRUE(Read(image) == expected);
    // The sheet puts the second session's track right after the first session.
    const std::string cue = Read(Dir() + "/enhanced.cue");
    EXPECT_NE(cue.find("TRACK 03 MODE2/2352\r\n    INDEX 01 00:06:70"), std::string::npos) << cue;
    EXPECT_NE(cue.find("FILE \"enhanced.bin\" BINARY"), std::string::npos) << cue;
    // Busy during the whole copy: the document and the drive.
    ASSERT_FALSE(run.testStates.empty());
    for (uint32_t s : run.testStates)
        EXPECT_EQ(s, 0x200u);
    for (uint32_t s : run.driveStates)
        EXPECT_EQ(s, 0x200u);
    EXPECT_EQ(doc->TestState, 1u);
}

TEST_F(CreateImageTest, FailedReadsAndWritesEndTheImageAtTheLastGoodBlock) {
    StartWith("disc name=\"DATA\" medium=cd-rom\nsession\ntrack mode1 length=1000\n");
    // A medium error at block 510: the image holds the 500 blocks read before it.
    ASSERT_EQ(emulator->Ctl({"lba-fault", "D", "510", "count=0"}), "ok");
    const std::string image = Dir() + "/bad.bin";
    EXPECT_EQ(Create(image).status, "Read Error\n\r**** ABORT ****");
    EXPECT_EQ(std::filesystem::file_size(image), 500u * 2352);
    EXPECT_FALSE(std::filesystem::exists(Dir() + "/bad.cue"));
    ASSERT_EQ(emulator->Ctl({"clear-lba-faults", "D"}), "ok");

    // A full device: every write fails, and that is what the dialog says.
    EXPECT_EQ(Create("/dev/full").status, "Write Error\n\r**** ABORT ****");
    EXPECT_EQ(doc->TestState, 1u);

    // A complete copy is 1000 blocks.
    EXPECT_EQ(Create(image).status, "**** Done ****");
    EXPECT_EQ(std::filesystem::file_size(image), 1000u * 2352);
}

TEST_F(CreateImageTest, CancelClosesAfterTheCopyAndTheDriveChecksComeFirst) {
    StartWith("disc name=\"DATA\" medium=cd-rom\nsession\ntrack mode1 length=3000\n");
    const std::string image = Dir() + "/cancelled.bin";
    int looks = 0;
    CopyRun run = Create(image, [&](CCreateImage& dialog) {
        if (++looks == 3) dialog.findChild<QPushButton*>("2")->click();
    });
    EXPECT_EQ(run.status, "**** ABORT ****");
    const auto size = std::filesystem::file_size(image);
    EXPECT_LT(size, 3000u * 2352);
    EXPECT_EQ(size % (25 * 2352), 0u);
    EXPECT_FALSE(std::filesystem::exists(Dir() + "/cancelled.cue"));
    EXPECT_EQ(doc->TestState, 1u);

    // A close asked for while copying ends the copy first, then runs.
    bool asked = false, closed = false, closedDuringCopy = false;
    run = Create(image, [&](CCreateImage&) {
        if (closed) closedDuringCopy = true;
        if (asked) return;
        asked = true;
        fw::CloseGuard::CloseWhenFree([&closed] { closed = true; });
    });
    EXPECT_EQ(run.status, "**** ABORT ****");
    fw::WaitAndPumpMessages(0);
    EXPECT_TRUE(closed);
    EXPECT_FALSE(closedDuringCopy);

    // The drive is checked before the file is made: an older image stays as it was.
    Write(image, "older image");
    for (uint32_t state : {0x40u, 0u}) {
        doc->TestState = state;
        const size_t before = boxes.Count();
        run = Create(image);
        EXPECT_FALSE(run.finished);
        ASSERT_EQ(boxes.Count(), before + 1);
        EXPECT_EQ(boxes.Texts().back(), state ? "Drive Busy" : "No Disc in Drive");
        EXPECT_EQ(Read(image), "older image");
    }
    doc->TestState = 1;
    // Cancelling the file dialog creates nothing; the menu command opens the dialog.
    fileDialogs.Cancel();
    const size_t before = boxes.Count();
    const size_t requests = fileDialogs.Requests().size();
    Frame()->OnCmdMsg(ID_FILE_CREATE_IMAGE);
    ASSERT_EQ(fileDialogs.Requests().size(), requests + 1);
    EXPECT_EQ(fileDialogs.Requests().back().title, "Select Image File");
    EXPECT_EQ(fileDialogs.Requests().back().defaultExtension, "bin");
    EXPECT_EQ(boxes.Count(), before);
}

} // namespace
