// The ISRC search of the table-of-contents view on the emulator: codes found, none and a read
// that fails; found and none as libcdio reads the same CUE sheet; the drive busy for the polls
// meanwhile and its state given back; a close asked for meanwhile ends the search early and happens
// after it.
#include <gtest/gtest.h>

#include "ChildProcess.h"

#include <QLineEdit>
#include <QPlainTextEdit>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>

#include "CMainFrame.h"
#include "CRVKApp.h"
#include "CRVKDevice.h"
#include "CRVKDoc.h"
#include "CScsiDevice.h"
#include "CScsiDeviceList.h"
#include "CTOCView.h"
#include "CTextView.h"
#include "EmulatorProcess.h"
#include "TempFolder.h"
#include "ViewHint.h"
#include "aspi/ManagerLibrary.h"
#include "framework/CListCtrl.h"
#include "framework/CloseGuard.h"
#include "framework/MessageBoxScript.h"
#include "framework/MessagePump.h"
#include "framework/TextFormat.h"
#include "sync/Clock.h"

namespace fw = rvk::framework;

namespace {

// Runs a step on each HINT_TOC the search sends.
class TocHook : public fw::CView {
public:
    // Runs inside the search, between two tracks, so a test can look at or change the state while
    // the drive is held.
    std::function<void(int)> step;
    int tocs = 0;
    void OnUpdate(fw::CView*, uintptr_t hint, void*) override {
        // Hints are counted only while a step is set. Those sent during SetUp are not, so the
        // first hint of a search arrives as 1.
        if ((hint & HINT_TOC) && step) step(++tocs);
    }
};

// Builds the program's global state by hand: emulator, device list, frame, document and view, in
// the order they depend on each other. TearDown takes them apart again, because theApp outlives
// each test.
class IsrcSearch : public ::testing::Test {
protected:
    // The disc in the analyzer: its file.
    virtual std::string Disc() {
        // The unnamed stream closes at the end of the statement, so the file is complete before
        // its path is handed to the emulator.
        std::ofstream(folder.File("isrc.disc"))
            << "disc name=ISRC recording=pressed\n"
               "track audio length=00:10:00 isrc=USRVK2600001 copy=yes\n"
               "track audio length=00:10:00 pre-emphasis=yes\n"
               "track audio length=00:10:00 isrc=USRVK2600003 isrc-fail=yes\n"
               // Every text given: cd-info's reader drops empty strings without moving
               // on to the next track.
               "cdtext album title=\"Caf\xE9 Album\" performer=\"The Band\" songwriter=AS "
               "composer=AC arranger=AA\n"
               "cdtext 1 title=First performer=One songwriter=S1 composer=C1 arranger=A1\n"
               "cdtext 2 title=\"Second's\" performer=Two songwriter=S2 composer=C2 arranger=A2\n"
               "cdtext 3 title=Third performer=Three songwriter=S3 composer=C3 arranger=A3\n";
        return folder.File("isrc.disc");
    }
    void SetUp() override {
        rvk::sync::Clock::Instance().SetScale(1);
        // Virtual, and called from SetUp rather than a constructor, so a derived fixture's disc is
        // the one used.
        const std::string disc = Disc();
        // The plain drive comes first, so the analyzer has to be found by name and is not simply
        // device 0.
        const std::string bench = "adapter 0 id=7 max-targets=8\n"
                                  "drive 0:0 type=5 removable=yes vendor=EMULATED "
                                  "product=\"PLAIN CD-ROM\" letter=D disc=demo\n"
                                  "drive 0:1 type=5 removable=yes vendor=\"VARNET  \" "
                                  "product=\"RVK CD ANALYZER \" letter=E disc=" +
                                  disc + "\n";
        emulator = std::make_unique<rvk::emulator::EmulatorProcess>(bench);
        ASSERT_TRUE(emulator->Started()) << emulator->StartError();
        const std::string letters = rvk::aspi::CdromDriveLetters();
        std::snprintf(theApp.CdromLetters, sizeof theApp.CdromLetters, "%s", letters.c_str());
        theApp.CdromCount = int(letters.size());
        // Passes the address of theApp's own buffer and count, not a text of its own; TearDown
        // clears both again.
        CScsiDevice::SetCdromLetters(theApp.CdromLetters, &theApp.CdromCount);
        theApp.DeviceList = std::make_unique<CScsiDeviceList>(true, 5, false);
        theApp.AnalyzerCount = 0;
        // The list has no count here; the first null device ends the walk.
        for (uint32_t i = 0; CScsiDevice* d = theApp.DeviceList->GetDevice(i); ++i) {
            theApp.Devices[i] = d;
            // The display name joins vendor and product without the padding given in the bench
            // text. Only the first match is taken.
            if (d->m_displayName == "VARNET RVK CD ANALYZER" && theApp.AnalyzerCount < 1) {
                theApp.AnalyzerDevice[0] = int(i);
                // The letter is kept as a position in CdromLetters, not as a character: with
                // letters "DE", drive E gives 1. The drive's letter must be in that list for the
                // subtraction to mean anything.
                theApp.AnalyzerLetter[0] = uint8_t(
                    std::strchr(theApp.CdromLetters, d->m_driveLetter) - theApp.CdromLetters);
                theApp.AnalyzerCount = 1;
            }
        }
        frame = std::make_unique<CMainFrame>();
        theApp.m_pMainWnd = frame.get();
        // Created after the analyzer entries are set, since the document gets its device while it
        // is constructed.
        doc = std::make_unique<CRVKDoc>();
        // The unique_ptr owns the document, so OnCloseDocument must not delete it too.
        doc->m_bAutoDelete = false;
        ASSERT_NE(doc->m_pDevice, nullptr) << theApp.AnalyzerCount << " " << letters;
        // Waits up to 40 times 250 ms, ten seconds, for the disc to become ready. Running out of
        // tries is not reported here but by the state check below.
        for (int i = 0; i < 40 && doc->m_pDevice->TestUnitReady() != 0; ++i)
            rvk::sync::SleepMs(250);
        // The poll's own view of the disc: ready.
        for (int i = 0; i < 3; ++i)
            doc->m_pDevice->PollDiscState();
        ASSERT_EQ(doc->m_pDevice->m_state, 1u);
        // The disc read as the document reads a new disc.
        doc->ReadDiscInfo();
        // A message box caught during the read is the likeliest explanation of a failure, so its
        // text goes into the report.
        ASSERT_GE(doc->DiscInfo.AudioTracks, 3) << (boxes.Texts().empty() ? "" : boxes.Texts()[0]);
        doc->TestState = 1;
        doc->AddView(&hook);
        view = std::make_unique<CTOCView>();
        doc->AddView(view.get());
        view->OnInitialUpdate();
    }
    // GoogleTest also runs this after a SetUp that stopped at an ASSERT, so document and view may
    // not exist yet.
    void TearDown() override {
        if (doc) {
            // The views leave the document before it closes, because they belong to this fixture
            // and not to the document.
            doc->RemoveView(&hook);
            if (view) doc->RemoveView(view.get());
            doc->OnCloseDocument();
            doc.reset();
        }
        theApp.m_pMainWnd = nullptr;
        frame.reset();
        // These are plain pointers to devices of the list, so they are cleared before the list
        // goes.
        std::memset(theApp.Devices, 0, sizeof theApp.Devices);
        theApp.DeviceList.reset();
        theApp.AnalyzerCount = 0;
        CScsiDevice::SetCdromLetters(nullptr, nullptr);
        // Ends last, after the device objects that talk to it.
        emulator.reset();
    }

    // Declared first and therefore destroyed last: the emulator's disc file lies in this folder.
    rvk::test::TempFolder folder{"rvk-isrc"};
    std::unique_ptr<rvk::emulator::EmulatorProcess> emulator;
    std::unique_ptr<CMainFrame> frame;
    std::unique_ptr<CRVKDoc> doc;
    TocHook hook;
    std::unique_ptr<CTOCView> view;
    // As a member it is in place before SetUp runs, so a box raised there is caught instead of
    // waiting for a user.
    fw::MessageBoxScript boxes;
};

} // namespace

TEST_F(IsrcSearch, FoundNoneAndFailedFillTheColumnWhileTheDriveIsBusy) {
    std::vector<uint32_t> states;
    // OnIsrc returns only when the search is over, so the step may refer to locals of the test.
    hook.step = [&](int) { states.push_back(doc->m_pDevice->PollDiscState()); };
    view->OnIsrc();
    EXPECT_STREQ(doc->TrackTable[0][1].Isrc, "USRVK2600001");
    EXPECT_STREQ(doc->TrackTable[0][2].Isrc, "None");
    EXPECT_STREQ(doc->TrackTable[0][3].Isrc, "None"); // its read failed
    // Every poll meanwhile saw the search's busy value and sent nothing; then ready again.
    EXPECT_EQ(states, (std::vector<uint32_t>{0x400, 0x400, 0x400}));
    EXPECT_EQ(doc->m_pDevice->m_state, 1u);
    // The document keeps the search's value while the device goes back to ready: two separate
    // states, restored differently.
    EXPECT_EQ(doc->TestState, 0x400u);
    const std::string text = view->m_text->toPlainText().toStdString();
    EXPECT_NE(text.find("\t01\t01\t"), std::string::npos);
    // Stored as twelve characters, shown as 2-3-2-5 with hyphens. The two words before it are the
    // copy and pre-emphasis columns.
    EXPECT_NE(text.find("audio\tYes\tNo\tUS-RVK-26-00001\n"), std::string::npos) << text;
    EXPECT_NE(text.find("audio\tNo\tYes\tNone\n"), std::string::npos) << text;
    EXPECT_TRUE(boxes.Texts().empty());
}

TEST_F(IsrcSearch, ABusyValueSetMeanwhileStays) {
    hook.step = [&](int n) {
        // Overwrites the search's own 0x400. At its end the search gives the state back only if it
        // still finds its own value, so 0x800 must survive.
        if (n == 1) doc->m_pDevice->m_state = 0x800;
    };
    view->OnIsrc();
    EXPECT_EQ(doc->m_pDevice->m_state, 0x800u);
    // The third track was still handled, so a changed state does not stop the search.
    EXPECT_STREQ(doc->TrackTable[0][3].Isrc, "None");
}

TEST_F(IsrcSearch, WithATestFileLoadedTheDocumentStaysAndABusyDriveRefuses) {
    // With results loaded from a file, TestState has to come back as 1, where a search on a live
    // document leaves 0x400.
    doc->LoadedFromFile = 1;
    doc->TestState = 1;
    int nested = 0;
    hook.step = [&](int n) {
        // A second search asked for inside the first one.
        if (n == 1) view->OnIsrc();
        ++nested;
    };
    view->OnIsrc();
    // The inner call ends in this one box and sends no hints, which is why the step below counts
    // three and not more.
    EXPECT_EQ(boxes.Texts(), std::vector<std::string>{"Drive Busy!"});
    EXPECT_EQ(nested, 3); // one search, three tracks
    EXPECT_EQ(doc->TestState, 1u);
    EXPECT_STREQ(doc->TrackTable[0][1].Isrc, "USRVK2600001");
    EXPECT_EQ(doc->m_pDevice->m_state, 1u);
}

TEST_F(IsrcSearch, ACloseAskedForMeanwhileEndsTheSearchAndHappensAfter) {
    bool closed = false, closedDuring = false;
    hook.step = [&](int n) {
        // The close is only registered here. If it ran at once, closed would already be true on
        // the next line.
        if (n == 1) fw::CloseGuard::CloseWhenFree([&] { closed = true; });
        closedDuring = closedDuring || closed;
    };
    view->OnIsrc();
    // The code is stored before the hint goes out, so the track in progress when the close was
    // asked for keeps its result.
    EXPECT_STREQ(doc->TrackTable[0][1].Isrc, "USRVK2600001");
    // Empty differs from "None": a track that was read always has some text.
    EXPECT_EQ(doc->TrackTable[0][2].Isrc[0], 0); // never read
    EXPECT_FALSE(closedDuring);
    // The close arrives through the message loop, not from OnIsrc itself, so messages are pumped
    // for up to 20 rounds of 10 ms.
    for (int i = 0; i < 20 && !closed; ++i)
        fw::WaitAndPumpMessages(10);
    EXPECT_TRUE(closed);
    EXPECT_EQ(doc->m_pDevice->m_state, 1u);
}

namespace {

// A shell command's output (stdout and stderr).
std::string Output(const std::string& command) {
    // Goes through a shell so that the quotes and the 2>&1 in the commands work.
    return rvk::test::RunChild({"/bin/sh", "-c", command}).output;
}

} // namespace

TEST_F(IsrcSearch, CdTextPacksReadByCdInfoAreTheListsRows) {
    // The drive's packs as a CD-Text file beside a CUE sheet of the same three tracks.
    ASSERT_EQ(doc->m_pDevice->ReadCdText(), 0u);
    // Points into the device's own transfer buffer, so the packs are saved to a file before
    // another command can overwrite them.
    const uint8_t* reply = doc->m_pDevice->m_pTransferBuffer;
    // The reply starts with a big-endian length that does not count its own two bytes. A field of
    // 146 means 148 bytes in all: the 4-byte header and 144 bytes of packs, eight of 18 bytes.
    const size_t length = size_t(reply[0] << 8 | reply[1]) + 2;
    ASSERT_GT(length, 4u);
    // The packs alone, after the reply's 4-byte header.
    std::ofstream(folder.File("disc.cdt"), std::ios::binary)
        .write(reinterpret_cast<const char*>(reply + 4), std::streamsize(length - 4));
    // Three tracks of ten seconds at 75 sectors a second, 750 raw sectors each, all silence. The
    // index times in the sheet follow from this.
    std::ofstream(folder.File("disc.bin"), std::ios::binary)
        << std::string(size_t(3 * 750) * 2352, '\0');
    std::ofstream(folder.File("disc.cue")) << "CDTEXTFILE \"disc.cdt\"\nFILE \"disc.bin\" BINARY\n"
                                              "  TRACK 01 AUDIO\n    INDEX 01 00:00:00\n"
                                              "  TRACK 02 AUDIO\n    INDEX 01 00:10:00\n"
                                              "  TRACK 03 AUDIO\n    INDEX 01 00:20:00\n";
    const std::string info = Output("cd-info --no-device-info --no-cddb --no-header --cue-file '" +
                                    folder.File("disc.cue") + "' 2>&1");
    ASSERT_NE(info.find("CD-TEXT for Disc:"), std::string::npos) << info;

    // A second view on the same document; its rows are compared with cd-info's text, not with the
    // strings of the disc file.
    CTextView list;
    doc->AddView(&list);
    list.OnInitialUpdate();
    ASSERT_EQ(list.m_list->GetItemCount(), 3);
    // cd-info's texts (UTF-8) for the disc and each track, as the view shows them.
    auto section = [&](const std::string& head) {
        // Cuts from the heading to the next one, or to the end for the last track. The search for
        // the end starts behind the heading so that it does not find itself. A heading that is
        // absent gives an empty text.
        const size_t at = info.find(head);
        if (at == std::string::npos) return std::string();
        const size_t end = info.find("CD-TEXT for", at + head.size());
        return info.substr(at, end == std::string::npos ? std::string::npos : end - at);
    };
    const std::string album = section("CD-TEXT for Disc:");
    EXPECT_NE(album.find("TITLE: " + list.m_album->text().toStdString()), std::string::npos)
        << album;
    EXPECT_NE(album.find("PERFORMER: " + list.m_artist->text().toStdString()), std::string::npos);
    // Indexed by list column less one. Column 3 has no label because the loop skips it, and the
    // composer stands before the songwriter here.
    const char* labels[] = {"TITLE: ",    "PERFORMER: ",  "",
                            "COMPOSER: ", "SONGWRITER: ", "ARRANGER: "};
    for (int t = 1; t <= 3; ++t) {
        // Two spaces, since cd-info pads the track number to two places.
        const std::string track = section("CD-TEXT for Track  " + std::to_string(t) + ":");
        ASSERT_FALSE(track.empty()) << info;
        for (int c = 1; c <= 6; ++c) {
            // List rows count from 0 and tracks from 1.
            const std::string text = list.m_list->GetItemText(t - 1, c);
            if (c == 3 || text.empty()) continue;
            EXPECT_NE(track.find(labels[c - 1] + text), std::string::npos) << info;
        }
    }
    // The disc file holds the accented letter as the single byte E9, Latin-1. The view must show
    // the same letter that UTF-8 writes as C3 A9.
    EXPECT_EQ(list.m_album->text(), QString::fromUtf8("Caf\xC3\xA9 Album"));
    EXPECT_EQ(list.m_list->GetItemText(1, 1), "Second's");
    // The view is a local and the document lives on, so it is taken off before it goes out of
    // scope.
    doc->RemoveView(&list);
}

namespace {

// A CUE sheet of four audio tracks with each combination of the copy and pre-emphasis flags.
class CueDisc : public IsrcSearch {
protected:
    // Replaces only the disc; emulator, document and view are set up as in the base. The CUE sheet
    // lets the emulator and libcdio read the very same file.
    std::string Disc() override {
        // Four tracks of eight seconds, 600 sectors each, matching the index times in the sheet.
        std::ofstream(folder.File("flags.bin"), std::ios::binary)
            << std::string(size_t(4 * 600) * 2352, '\0');
        std::ofstream(folder.File("flags.cue"))
            << "FILE \"flags.bin\" BINARY\n"
               "  TRACK 01 AUDIO\n    FLAGS DCP\n    INDEX 01 00:00:00\n"
               "  TRACK 02 AUDIO\n    FLAGS PRE\n    ISRC GBRVK2600002\n    INDEX 01 00:08:00\n"
               "  TRACK 03 AUDIO\n    FLAGS DCP PRE\n    INDEX 01 00:16:00\n"
               "  TRACK 04 AUDIO\n    INDEX 01 00:24:00\n";
        return folder.File("flags.cue");
    }
};

} // namespace

TEST_F(CueDisc, FlagsAndTimesAreCdInfosReadingOfTheSheet) {
    // An independent reading of the sheet: the expected values come from cd-info's table, so none
    // are written out here.
    const std::string info = Output("cd-info --no-device-info --no-cddb --no-header "
                                    "--no-analyze --cue-file '" +
                                    folder.File("flags.cue") + "' 2>&1");
    view->OnIsrc();
    const std::string text = view->m_text->toPlainText().toStdString();
    std::istringstream lines(info);
    int tracks = 0;
    for (std::string line; std::getline(lines, line);) {
        int number = 0;
        char msf[16] = {}, lsn[16] = {}, type[16] = {}, green[16] = {}, copy[16] = {};
        char premphasis[16] = {};
        int channels = 0;
        // Used as a filter: headings and other lines convert fewer than eight fields and are
        // passed over. Track numbers end at 99, so a higher one is not a track. The widths of 15
        // leave room for the terminator.
        if (std::sscanf(line.c_str(), " %d: %15s %15s %15s %15s %15s %d %15s", &number, msf, lsn,
                        type, green, copy, &channels, premphasis) != 8 ||
            number > 99)
            continue;
        ++tracks;
        // The view's row: session, track, start in MSF, type, copy, pre-emphasis.
        const std::string row = rvk::framework::Format("\t01\t%.2d\t%s\t", number, msf);
        const size_t at = text.find(row);
        ASSERT_NE(at, std::string::npos) << row << "\n" << text << info;
        const std::string rest =
            text.substr(at + row.size(), text.find('\n', at) - at - row.size());
        // cd-info writes "yes" or something else in lower case; the view writes Yes and No.
        const std::string flags = std::string(std::strcmp(copy, "yes") ? "No" : "Yes") + "\t" +
                                  (std::strcmp(premphasis, "yes") ? "No" : "Yes");
        EXPECT_NE(rest.find(std::string(type) + "\t" + flags + "\t"), std::string::npos)
            << rest << " | " << line;
    }
    // Without this count the loop would pass when no line matched at all, for example when cd-info
    // is not installed.
    EXPECT_EQ(tracks, 4) << info;
    EXPECT_NE(text.find("\t01\t02\t"), std::string::npos);
    EXPECT_NE(text.find("GB-RVK-26-00002"), std::string::npos) << text;
}

TEST_F(CueDisc, IsrcsFoundAndNoneAreLibcdiosReadingOfTheSheet) {
    // libcdio's cdio_get_track_isrc on the same sheet, through ctypes.
    const std::string cdio =
        Output("/usr/bin/python3 '" RVK_CDIO_ISRCS "' '" + folder.File("flags.cue") + "' 2>&1");
    view->OnIsrc();
    const std::string text = view->m_text->toPlainText().toStdString();
    std::istringstream lines(cdio);
    int tracks = 0, found = 0;
    for (std::string line; std::getline(lines, line);) {
        int number = 0;
        char isrc[32] = {};
        // Every line has to parse. Error output is merged in by the command, so a failed script
        // stops here with its own message.
        ASSERT_EQ(std::sscanf(line.c_str(), "%d %31s", &number, isrc), 2) << cdio;
        ++tracks;
        std::string shown = "None";
        if (std::strcmp(isrc, "none") != 0) {
            ASSERT_EQ(std::strlen(isrc), 12u) << line;
            const std::string code = isrc;
            // The view's grouping: GBRVK2600002 becomes GB-RVK-26-00002.
            shown = code.substr(0, 2) + "-" + code.substr(2, 3) + "-" + code.substr(5, 2) + "-" +
                    code.substr(7);
            ++found;
        }
        // The view's row of the track ends in its ISRC column.
        const std::string row = rvk::framework::Format("\t01\t%.2d\t", number);
        const size_t at = text.find(row);
        ASSERT_NE(at, std::string::npos) << row << "\n" << text;
        const std::string whole = text.substr(at, text.find('\n', at) - at);
        // Compares the whole last column, so extra characters around the code would fail too.
        EXPECT_EQ(whole.substr(whole.rfind('\t') + 1), shown) << whole << " | " << line;
    }
    EXPECT_EQ(tracks, 4) << cdio;
    // The sheet gives a code to track 2 alone; this makes sure the comparison was not between
    // "None" and "None" four times.
    EXPECT_EQ(found, 1) << cdio;
}
