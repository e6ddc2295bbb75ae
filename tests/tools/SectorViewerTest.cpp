// The disc and image sector viewers on a started program against the emulator: the blocks
// shown and how they are read, typed blocks, the ends of disc and image, blocks past 32-bit
// offsets, views that need no analyzer buffer, and printouts read back with pdftotext.
#include <gtest/gtest.h>

#include <QLineEdit>

#include <fcntl.h>
#include <unistd.h>

#include <fstream>
#include <sstream>

#include "CRVKDevice.h"
#include "CRVKDoc.h"
#include "CViewDisc.h"
#include "CViewFile.h"
#include "CommandIds.h"
#include "DiscLibrary.h"
#include "DiscProgramFixture.h"
#include "MediaMode.h"
#include "PdfTools.h"
#include "PrintedLines.h"
#include "SectorDump.h"
#include "TempFolder.h"
#include "ViewContext.h"
#include "framework/CFrameWnd.h"
#include "framework/MessageBox.h"
#include "framework/PrintDialogScript.h"

namespace fw = rvk::framework;
using rvk::test::ExpectEachLineOnceInOrder;
using rvk::tools::DumpLines;

namespace {

// All three discs are short, so a test that picks a sector must stay below these lengths; the
// sparse image test takes its numbers modulo 300 for that reason.
const char* const kDataDisc = "track mode1 length=300\n";
const char* const kAudioDisc = "track audio length=200\n";
const char* const kEnhancedDisc =
    "session\ntrack audio length=200\nsession\ntrack mode2 length=300\n";

class SectorViewerTest : public DiscProgramFixture {
protected:
    // Walks the document's views and returns the first one whose real type is V, or null when
    // there is none. Tests use the null result to see that a viewer has closed.
    template <class V> V* Find() {
        for (fw::POSITION pos = doc->GetFirstViewPosition(); pos;)
            if (auto* v = dynamic_cast<V*>(doc->GetNextView(pos))) return v;
        return nullptr;
    }
    CViewDisc* OpenDisc() {
        Frame()->OnCmdMsg(ID_VIEW_DATA_DISC);
        return Find<CViewDisc>();
    }
    // The image viewer, opened with the path chosen in its file dialog (a disc viewer first
    // gives the command its active child).
    CViewFile* OpenFile(const std::string& path) {
        if (!Find<CViewDisc>()) OpenDisc();
        // The answer is queued before the command is sent, because the file dialog is asked for
        // while the command runs.
        fileDialogs.Choose(path);
        Frame()->OnCmdMsg(ID_VIEW_DATA_FILE);
        return Find<CViewFile>();
    }
    // The expected bytes come straight from the emulator's disc model, without the program's read
    // path, so a viewer that reads or copies wrongly cannot agree with them by accident.
    std::vector<uint8_t> Raw(int32_t lba) {
        std::string error;
        auto disc = rvk::emulator::DiscLibrary::Find(discPath, error);
        std::vector<uint8_t> bytes(2352);
        disc->RawSector(lba, bytes.data());
        return bytes;
    }
    // An audio sector is 588 samples of 4 bytes, 2352 in all, and the model counts in samples:
    // sector 10 starts at sample 5880.
    std::vector<uint8_t> Audio(int32_t lba) {
        std::string error;
        auto disc = rvk::emulator::DiscLibrary::Find(discPath, error);
        std::vector<uint8_t> bytes(2352);
        disc->AudioSamples(int64_t(lba) * 588, 588, bytes.data());
        return bytes;
    }
    // Typed into the block field as the operator types.
    static void Type(CSectorView* view, const char* text) {
        auto* edit = view->findChild<QLineEdit*>(QString::number(CSectorView::IDC_BLOCK));
        edit->setText(text);
        // QLineEdit::setText clears the modified flag, so it is set afterwards. Without it the
        // viewer would have no sign that the text was typed and the typed block would not be
        // taken.
        edit->setModified(true);
    }
    // The read commands the drive was sent since the log was cleared: opcode and LBA.
    std::vector<std::pair<int, uint32_t>> Reads() {
        std::vector<std::pair<int, uint32_t>> reads;
        std::istringstream log(emulator->Ctl({"log", "D"}));
        for (std::string line; std::getline(log, line);) {
            // Only log lines that begin with a command are decoded. The bytes follow as pairs of
            // hex digits: in "cdb=a80000000010" byte 0 is A8 and bytes 2 to 5, high byte first,
            // give LBA 16.
            if (line.rfind("cdb=", 0) != 0) continue;
            auto byte = [&](int i) {
                return uint32_t(std::stoul(line.substr(4 + 2 * i, 2), 0, 16));
            };
            const int op = int(byte(0));
            if (op == 0xA8 || op == 0xD8 || op == 0x28 || op == 0xBE)
                reads.push_back({op, byte(2) << 24 | byte(3) << 16 | byte(4) << 8 | byte(5)});
        }
        return reads;
    }
    // The assertion is fatal only inside this helper: on failure it returns to the test, which
    // then goes on.
    void ClearLog() { ASSERT_EQ(emulator->Ctl({"clear-log", "D"}), "ok"); }

    // Prints the view to a PDF file; its path.
    std::string Print(CSectorView* view, int orientation = fw::DMORIENT_PORTRAIT) {
        fw::PrintDialogScript dialogs;
        fw::PrintTarget target;
        // The running number gives each print of a test its own file, so a second printout is
        // never compared with the first one's pages.
        target.pdfFile = out.File("sector" + std::to_string(++printed) + ".pdf");
        target.orientation = orientation;
        // The print dialog's answer, with the PDF as its target, has to be in place before the
        // print command asks for it. The script object lives only as long as this call.
        dialogs.Answer({fw::IDOK, 0, 0, target});
        view->OnCmdMsg(ID_FILE_PRINT, nullptr);
        return target.pdfFile;
    }
    rvk::test::TempFolder out{"rvk-sectors"};
    int printed = 0;
};

// Block 16 is where an ISO 9660 volume descriptor set starts. The field shows the block padded to
// seven digits, and the lines cover the whole raw sector of 2352 bytes, not just its user data.
TEST_F(SectorViewerTest, ADataDiscOpensAtItsFirstVolumeDescriptorAndSteps) {
    StartWith(kDataDisc);
    CViewDisc* view = OpenDisc();
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->m_currentBlock, 16u);
    EXPECT_EQ(view->BlockFieldText(), "0000016");
    EXPECT_FALSE(view->m_audio);
    EXPECT_EQ(view->ShownLines(), DumpLines(Raw(16)));
    EXPECT_NE(view->GetParentFrame()->GetWindowText().find(" Sector Data"), std::string::npos);
    view->OnNext();
    EXPECT_EQ(view->m_currentBlock, 17u);
    EXPECT_EQ(view->ShownLines(), DumpLines(Raw(17)));
    // A typed block goes before the step, for Previous too.
    Type(view, "5");
    // The typed 5 is shown itself, not 4. That uses up the edit, so the next Previous steps from 5
    // to 4.
    view->OnPrevious();
    EXPECT_EQ(view->m_currentBlock, 5u);
    EXPECT_EQ(view->BlockFieldText(), "0000005");
    view->OnPrevious();
    EXPECT_EQ(view->m_currentBlock, 4u);
    EXPECT_EQ(view->ShownLines(), DumpLines(Raw(4)));
}

TEST_F(SectorViewerTest, AnAudioDiscOpensAtZeroAsCddaAndPreviousThereReadsNothing) {
    StartWith(kAudioDisc);
    CViewDisc* view = OpenDisc();
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->m_currentBlock, 0u);
    EXPECT_TRUE(view->m_audio);
    EXPECT_EQ(view->ShownLines(), DumpLines(Audio(0)));
    // Opening the viewer has already read block 0; the log is cleared so that only a read caused
    // by Previous could appear in it.
    ClearLog();
    view->OnPrevious();
    EXPECT_TRUE(Reads().empty());
    EXPECT_EQ(view->m_currentBlock, 0u);
    // Block 0 is the lower end: the number must not wrap around to a huge unsigned value, and
    // field and lines stay as they were.
    EXPECT_EQ(view->BlockFieldText(), "0000000");
    EXPECT_EQ(view->ShownLines(), DumpLines(Audio(0)));
}

// Each refused text is tried with both buttons, since both look at the typed field before they
// step. A refusal neither steps nor reads, and it puts the shown block's number back into the
// field.
TEST_F(SectorViewerTest, TextsThatAreNoBlockLeaveTheViewAndReadNothing) {
    StartWith(kDataDisc);
    CViewDisc* view = OpenDisc();
    ASSERT_NE(view, nullptr);
    for (const char* text : {"-1", "abc", "12345678", ""}) {
        for (bool next : {true, false}) {
            ClearLog();
            Type(view, text);
            next ? view->OnNext() : view->OnPrevious();
            EXPECT_TRUE(Reads().empty()) << text;
            EXPECT_EQ(view->m_currentBlock, 16u) << text;
            EXPECT_EQ(view->BlockFieldText(), "0000016") << text;
            EXPECT_EQ(view->ShownLines(), DumpLines(Raw(16))) << text;
        }
    }
    // Had the refused text still counted as typed, this step would be refused too; instead it goes
    // on from 16.
    view->OnNext(); // the field is no longer edited
    EXPECT_EQ(view->m_currentBlock, 17u);
}

TEST_F(SectorViewerTest, ACallersBlockGoesBeforeATypedOneAndAFailedReadKeepsTheView) {
    StartWith(kDataDisc);
    CViewDisc* view = OpenDisc();
    ASSERT_NE(view, nullptr);
    Type(view, "5");
    // Setting the block from outside drops the pending "5": Next then steps from 99 to 100 instead
    // of showing block 5.
    view->SetCurrentBlock(99);
    view->OnNext();
    EXPECT_EQ(view->m_currentBlock, 100u);
    EXPECT_EQ(view->ShownLines(), DumpLines(Raw(100)));

    ASSERT_EQ(emulator->Ctl({"lba-fault", "D", "101", "count=0"}), "ok");
    // The step to 101 meets the fault. Block number, field and lines must all stay at 100, so the
    // viewer may take over the new number only once the read has succeeded.
    view->OnNext();
    EXPECT_EQ(view->m_currentBlock, 100u);
    EXPECT_EQ(view->BlockFieldText(), "0000100");
    EXPECT_EQ(view->ShownLines(), DumpLines(Raw(100)));
}

// The read form follows the session of the block: 0xD8 gives audio samples in session 1, 0xA8 raw
// sectors in session 2. Block 199 is the last one of the 200 audio sectors, and the next case is
// the first data sector.
TEST_F(SectorViewerTest, CdEnhancedReadsItsFirstSessionAsCdda) {
    StartWith(kEnhancedDisc);
    CViewDisc* view = OpenDisc();
    ASSERT_NE(view, nullptr);
    std::string error;
    auto disc = rvk::emulator::DiscLibrary::Find(discPath, error);
    // The start of session 2 lies beyond the first session's lead-out and the following lead-in,
    // so it is taken from the disc model instead of being worked out from the track lengths.
    const uint32_t second = uint32_t(disc->sessions[1].tracks.front().start);
    const struct {
        uint32_t lba;
        int opcode;
    } cases[] = {{10, 0xD8}, {199, 0xD8}, {second, 0xA8}, {second + 7, 0xA8}};
    for (const auto& c : cases) {
        ClearLog();
        Type(view, rvk::tools::BlockFieldText(c.lba).c_str());
        view->OnNext();
        ASSERT_EQ(view->m_currentBlock, c.lba);
        const auto reads = Reads();
        // One command per shown block: the viewer picks the right form beforehand and does not
        // find it by trying one form after the other.
        ASSERT_EQ(reads.size(), 1u) << c.lba;
        EXPECT_EQ(reads[0].first, c.opcode) << c.lba;
        EXPECT_EQ(view->ShownLines(),
                  DumpLines(c.opcode == 0xD8 ? Audio(int32_t(c.lba)) : Raw(int32_t(c.lba))));
    }
}

// What is printed is the sector shown, even when the analyzer's buffer has been read into
// since; on paper that holds fewer lines the pages go on where the last one ended.
TEST_F(SectorViewerTest, PrintsEachLineOfTheSectorShownOnceInOrder) {
    StartWith(kDataDisc);
    CViewDisc* view = OpenDisc();
    ASSERT_NE(view, nullptr);
    const auto lines = DumpLines(Raw(16));
    // Sector 200 now stands where the viewer's read of sector 16 went through; a printout built
    // from this buffer would miss the expected lines.
    ASSERT_EQ(doc->m_pDevice->ReadRaw12(200, 1), SCSI_OK);
    for (int orientation : {fw::DMORIENT_PORTRAIT, fw::DMORIENT_LANDSCAPE}) {
        SCOPED_TRACE(orientation);
        const std::string pdf = Print(view, orientation);
        const auto info = rvk::test::ReadPdfInfo(pdf);
        ASSERT_TRUE(info.ok);
        // A dump of 147 lines fills three pages when a page holds 49 to 73 of them. Landscape
        // paper holds fewer, so the same dump must run on to a fourth page or more.
        if (orientation == fw::DMORIENT_PORTRAIT) EXPECT_EQ(info.pages, 3);
        if (orientation == fw::DMORIENT_LANDSCAPE) EXPECT_GT(info.pages, 3);
        ExpectEachLineOnceInOrder(pdf, lines);
        const std::string first = rvk::test::PdfText(pdf, 1);
        EXPECT_NE(first.find("Logical Block: 0000016"), std::string::npos) << first;
        EXPECT_NE(first.find("Pg. 1"), std::string::npos);
        EXPECT_NE(rvk::test::PdfText(pdf, 2).find("Pg. 2"), std::string::npos);
    }
}

// Image block 0 holds disc sector 20, block 1 sector 21 and block 2 sector 22. The shift lets the
// test tell the image's blocks from the disc's sectors of the same number.
TEST_F(SectorViewerTest, AnImageOfThreeSectorsEndsAfterItsLastAndStaysAtZero) {
    StartWith(kDataDisc);
    const std::string path = out.File("three.bin");
    std::vector<uint8_t> image;
    for (int lba : {0, 1, 2}) {
        const auto raw = Raw(lba + 20);
        image.insert(image.end(), raw.begin(), raw.end());
    }
    // The stream is a temporary, closed and flushed at the end of this statement, so the image is
    // complete before the viewer opens it.
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(image.data()), std::streamsize(image.size()));
    CViewFile* view = OpenFile(path);
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->GetImageFileName(), "three.bin");
    // The open dialog lists every file.
    ASSERT_FALSE(fileDialogs.Requests().empty());
    EXPECT_TRUE(fileDialogs.Requests().back().open);
    EXPECT_EQ(fileDialogs.Requests().back().defaultExtension, "iso");
    ASSERT_EQ(fileDialogs.Requests().back().filters.size(), 1u);
    EXPECT_EQ(fileDialogs.Requests().back().filters[0].second, "*");
    EXPECT_EQ(view->GetParentFrame()->GetWindowText(), " Sector Data: three.bin");
    EXPECT_EQ(view->ShownLines(), DumpLines(Raw(20)));
    // Collects the message boxes from here on. Previous at block 0 stays there without one; only
    // the step past the last block brings "End of File".
    fw::MessageBoxScript script;
    view->OnPrevious();
    EXPECT_EQ(view->m_currentBlock, 0u);
    view->OnNext();
    view->OnNext();
    EXPECT_EQ(view->m_currentBlock, 2u);
    EXPECT_TRUE(script.Texts().empty());
    view->OnNext();
    EXPECT_EQ(script.Texts(), std::vector<std::string>{"End of File"});
    EXPECT_EQ(view->m_currentBlock, 2u);
    EXPECT_EQ(view->BlockFieldText(), "0000002");
    EXPECT_EQ(view->ShownLines(), DumpLines(Raw(22)));
    // The failed step must not have counted: from block 2 this goes to 1, where a number already
    // moved on to 3 would lead back to 2.
    view->OnPrevious();
    EXPECT_EQ(view->m_currentBlock, 1u);
    EXPECT_EQ(view->ShownLines(), DumpLines(Raw(21)));
    for (const char* text : {"-1", "abc", "12345678"}) {
        Type(view, text);
        view->OnNext();
        EXPECT_EQ(view->m_currentBlock, 1u) << text;
    }
    // Refused texts are silent, so the "End of File" box is still the only one.
    EXPECT_EQ(script.Texts().size(), 1u);

    // File... again: the image is closed and another asked for; a folder cannot be opened.
    fileDialogs.Choose(out.Path());
    Frame()->OnCmdMsg(ID_VIEW_DATA_FILE);
    // The command works on the image viewer already there and creates no second one. After the
    // failed open that viewer is left without an image and with an empty file name.
    EXPECT_EQ(Find<CViewFile>(), view);
    EXPECT_EQ(script.Texts().back(), "Cannot open File");
    EXPECT_EQ(view->GetImageFileName(), "");
    view->OnNext(); // no image: nothing
    EXPECT_EQ(view->m_currentBlock, 1u);
}

TEST_F(SectorViewerTest, BlocksPastFourGigabytesOfASparseImageWithoutTheAnalyzersBuffer) {
    StartWith(kDataDisc);
    const std::string path = out.File("sparse.bin");
    const uint32_t blocks[] = {1826092, 9999999};
    {
        const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        ASSERT_GE(fd, 0);
        for (uint32_t b : blocks) {
            // The blocks get disc sectors 292 and 99, two different contents, so showing one in
            // place of the other is noticed. The file ends right after block 9999999, which makes
            // the later step the end of the file.
            const auto raw = Raw(int32_t(b % 300));
            ASSERT_EQ(::pwrite(fd, raw.data(), raw.size(), off_t(uint64_t(b) * 2352)), 2352);
        }
        ::close(fd);
    }
    // The image viewer has its own buffer: the analyzer's is not needed.
    uint8_t* const analyzerBuffer = doc->m_pDevice->m_pTransferBuffer;
    CViewFile* view = OpenFile(path);
    // Taken away only after opening, because OpenFile may first open a disc viewer, and that one
    // reads through the device.
    doc->m_pDevice->m_pTransferBuffer = nullptr;
    ASSERT_NE(view, nullptr);
    fw::MessageBoxScript script;
    for (uint32_t b : blocks) {
        Type(view, std::to_string(b).c_str());
        view->OnNext();
        EXPECT_EQ(view->m_currentBlock, b);
        EXPECT_EQ(view->ShownLines(), DumpLines(Raw(int32_t(b % 300))));
    }
    view->OnNext();
    EXPECT_EQ(script.Texts(), std::vector<std::string>{"End of File"});
    EXPECT_EQ(view->m_currentBlock, 9999999u);
    const std::string pdf = Print(view);
    // Put back only after the print, so that the printout too is made without the analyzer's
    // buffer.
    doc->m_pDevice->m_pTransferBuffer = analyzerBuffer;
    ExpectEachLineOnceInOrder(pdf, DumpLines(Raw(9999999 % 300)));
    const std::string first = rvk::test::PdfText(pdf, 1);
    EXPECT_NE(first.find("Disc Image Sector Contents"), std::string::npos);
    EXPECT_NE(first.find("Logical Block: 9999999"), std::string::npos);
    EXPECT_NE(first.find("sparse.bin"), std::string::npos);
}

TEST_F(SectorViewerTest, ADvdImageHasBlocksOf2048Bytes) {
    StartWith(kDataDisc);
    const std::string path = out.File("dvd.iso");
    std::vector<uint8_t> image(3 * 2048);
    // Each block is filled with its own letter: 'a', 'b', then 'c'. Block 1 of 2048 bytes is all
    // 'b', while a block of 2352 bytes would run into the 'c' bytes.
    for (size_t i = 0; i < image.size(); ++i)
        image[i] = uint8_t(i / 2048 + 'a');
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(image.data()), std::streamsize(image.size()));
    const int mode = MediaMode;
    MediaMode = kMediaDvd;
    CViewFile* view = OpenFile(path);
    // The mode is a global, so it is restored before the assertion can leave the test. The viewer
    // must have fixed its sector size while opening, since the later step still uses 2048.
    MediaMode = mode;
    ASSERT_NE(view, nullptr);
    view->OnNext();
    EXPECT_EQ(view->m_sectorSize, 2048u);
    EXPECT_EQ(view->ShownLines(),
              DumpLines(std::vector<uint8_t>(image.begin() + 2048, image.begin() + 4096)));
}

// Before a test reads the drive the disc viewers on its document close; an image viewer stays.
TEST_F(SectorViewerTest, ATestClosesTheDiscViewersFirst) {
    StartWith(kDataDisc);
    const std::string path = out.File("one.bin");
    const auto raw = Raw(3);
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(raw.data()), std::streamsize(raw.size()));
    ASSERT_NE(OpenFile(path), nullptr);
    ASSERT_NE(Find<CViewDisc>(), nullptr);
    // Cleared so that the command looked for below can only come from closing the viewer, not from
    // opening it.
    ClearLog();
    rvk::views::GetViewContext().CloseDiscViewers(*doc);
    EXPECT_EQ(Find<CViewDisc>(), nullptr);
    // The viewer ends the drive's measure mode as it goes.
    EXPECT_NE(emulator->Ctl({"log", "D"}).find("cdb=ea17"), std::string::npos);
    EXPECT_NE(Find<CViewFile>(), nullptr);
}

} // namespace
