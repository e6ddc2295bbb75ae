// The signature dialog on a started program against the emulator: signatures created and
// validated through it match the independent model over the emulator's own sector bytes, the
// read forms and ranges, Stop, closing, failures, the test-time engine and the prompt.
#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <cstdio>
#include <fstream>
#include <sstream>

#include "CAutoVerify.h"
#include "CRVKDevice.h"
#include "CRVKDoc.h"
#include "CRVKMainView.h"
#include "CSha.h"
#include "ChildProcess.h"
#include "CommandIds.h"
#include "DialogDriver.h"
#include "DiscLibrary.h"
#include "DiscProgramFixture.h"
#include "MediaMode.h"
#include "Resources.h"
#include "framework/CAnimateCtrl.h"
#include "framework/MessageBox.h"
#include "framework/MessagePump.h"

namespace fw = rvk::framework;

namespace {

// Two audio tracks, 551 sectors: 12 × 551 words are left over a whole block, so the
// signature is not plain SHA-1.
const char* const kAudioDisc = "disc name=\"SIG AUDIO\" medium=cd-rom\n"
                               "session\n"
                               "track audio length=301\n"
                               "track audio length=250\n";
// Two closed sessions of data, the lead-out and lead-in between them.
const char* const kTwoSessionDisc = "disc name=\"SIG MULTI\" medium=cd-r recording=dao\n"
                                    "session\n"
                                    "track mode1 length=300\n"
                                    "session\n"
                                    "track mode1 length=203\n";
// CD Enhanced: audio in session 1, Mode 2 XA data in session 2.
const char* const kEnhancedDisc = "disc name=\"SIG ENHANCED\" medium=cd-rom\n"
                                  "session\n"
                                  "track audio length=200\n"
                                  "track audio length=175\n"
                                  "session\n"
                                  "track mode2 length=230\n";
// The 37 sectors do not divide by 16, so the last read is a short one, yet 2048-byte sectors
// always end on a SHA-1 block.
const char* const kDvdDisc = "disc name=\"SIG DVD\" medium=dvd-rom\n"
                             "session\n"
                             "track mode1 length=37\n";

// What the run reads of one session, as the emulator's disc model holds it.
struct Range {
    // The range is half open: the sector at "to" is the lead-out and is not read.
    int32_t from, to; // LBA of the first track's start and of the session's lead-out
    bool audio;
};

// Turns 40 hex digits into the form of the dialog: five words in upper case, each without its
// leading zeros. A word 0a0b0c0d becomes "A0B0C0D" and 00000000 becomes "0".
std::string Hex40ToSignature(const std::string& hex) {
    std::string text;
    for (int w = 0; w < 5; ++w) {
        char word[16];
        std::snprintf(word, sizeof word, "%X", unsigned(std::stoul(hex.substr(8 * w, 8), 0, 16)));
        text += word;
    }
    return text;
}

// The model of the script over bytes; "sha1" gives standard SHA-1 instead.
std::string Model(const std::vector<uint8_t>& bytes, const char* mode = "rule") {
    // The bytes go to the reference script through a file in a temporary folder, which lives until
    // the function returns and so outlasts the child process.
    rvk::test::TempFolder folder("rvk-sigref");
    const std::string path = folder.File("sectors");
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    auto result = rvk::test::RunChild({RVK_PYTHON, RVK_SIGNATURE_REFERENCE, mode, path});
    EXPECT_EQ(result.code, 0) << result.output;
    return Hex40ToSignature(result.output.substr(0, 40));
}

class SignatureDialogTest : public DiscProgramFixture {
protected:
    // A dialog still open is deleted first, while the frame and document it belongs to exist. The
    // animation source is global and is restored for the tests that follow.
    void TearDown() override {
        if (CSha* dlg = Frame() ? Frame()->ShaDlg : nullptr) delete dlg;
        fw::SetAnimationSource(&rvk::res::LoadAnimation);
        DiscProgramFixture::TearDown();
    }

    std::vector<Range> Ranges(bool cdEnhanced) {
        std::string error;
        auto disc = rvk::emulator::DiscLibrary::Find(discPath, error);
        EXPECT_TRUE(disc) << error;
        std::vector<Range> ranges;
        for (size_t s = 0; disc && s < disc->sessions.size(); ++s) {
            const auto& session = disc->sessions[s];
            // On CD Enhanced the first session is taken as audio and later ones as data; on other
            // discs the first track of each session decides.
            const bool audio = cdEnhanced ? s == 0 : !session.tracks.front().IsData();
            ranges.push_back({session.tracks.front().start, session.leadOut, audio});
        }
        return ranges;
    }

    // The sector bytes of the ranges as the drive gives them: CD-DA samples for audio
    // ranges, raw sectors otherwise, user data on DVD.
    std::vector<uint8_t> Bytes(const std::vector<Range>& ranges, bool dvd = false) {
        // Built from the emulator's disc model without any of the program's reads. Ranges are
        // joined without a break, just as one digest runs over all sessions, and the gap between
        // them adds nothing.
        std::string error;
        auto disc = rvk::emulator::DiscLibrary::Find(discPath, error);
        std::vector<uint8_t> bytes;
        for (const Range& r : ranges)
            for (int32_t lba = r.from; lba < r.to; ++lba) {
                uint8_t sector[2352];
                if (dvd) {
                    // On DVD just the 2048 bytes of user data count, so only that part of the
                    // buffer is appended.
                    disc->UserData(lba, sector);
                    bytes.insert(bytes.end(), sector, sector + 2048);
                    continue;
                }
                if (r.audio)
                    disc->AudioSamples(int64_t(lba) * 588, 588, sector);
                else
                    disc->RawSector(lba, sector);
                bytes.insert(bytes.end(), sector, sector + 2352);
            }
        return bytes;
    }

    // Returns the frame's dialog pointer, which may be a dialog that was open before this command;
    // null if there is none.
    CSha* Open(unsigned command) {
        Frame()->OnCmdMsg(command);
        return Frame()->ShaDlg;
    }

    // Controls carry their id as the Qt object name, hence the number turned into text. Buttons
    // without an id are found by name through ClickByName.
    template <typename W> W* Control(CSha* dlg, int id) {
        return dlg->findChild<W*>(QString::number(id));
    }
    std::string Status(CSha* dlg) {
        return Control<QLabel>(dlg, CSha::IDC_STATUS)->text().toStdString();
    }
    std::string Field(CSha* dlg) {
        return Control<QLineEdit>(dlg, CSha::IDC_SIGNATURE)->text().toStdString();
    }
    std::string VerifyErrors() {
        return view->findChild<QLabel*>(QString::number(CRVKMainView::IDC_VERIFY_ERRORS))
            ->text()
            .toStdString();
    }
    void Click(CSha* dlg, int id) { Control<QPushButton>(dlg, id)->click(); }
    void ClickByName(CSha* dlg, const char* name) { dlg->findChild<QPushButton*>(name)->click(); }

    // Pumps until the condition holds; false after 30 s.
    template <typename F> bool PumpUntil(F done) {
        // The condition is checked before each wait of 10 ms, and once more for the result, so one
        // that already holds returns without waiting.
        for (int i = 0; i < 3000 && !done(); ++i)
            fw::WaitAndPumpMessages(10);
        return done();
    }

    // Start, and the run to its end.
    void RunToEnd(CSha* dlg) {
        // The run must count as running as soon as the click returns. The assertions end only this
        // helper, so a test goes on to its own checks after a failure here.
        Click(dlg, CSha::IDC_START);
        ASSERT_TRUE(dlg->IsRunning());
        ASSERT_TRUE(PumpUntil([dlg] { return !dlg->IsRunning(); }));
    }

    // The run's CDB reads: opcode, LBA and count of each.
    struct Read {
        int opcode;
        uint32_t lba, count;
    };
    std::vector<Read> Reads() {
        std::vector<Read> reads;
        std::istringstream log(emulator->Ctl({"log", "D"}));
        for (std::string line; std::getline(log, line);) {
            // The command may stand anywhere in the log line, so the byte positions are counted
            // from where "cdb=" was found.
            const auto at = line.find("cdb=");
            if (at == std::string::npos) continue;
            auto byte = [&](int i) {
                return uint32_t(std::stoul(line.substr(at + 4 + 2 * i, 2), 0, 16));
            };
            const int op = int(byte(0));
            const uint32_t lba = byte(2) << 24 | byte(3) << 16 | byte(4) << 8 | byte(5);
            // The 12-byte commands hold a count of four bytes in 6 to 9, the 10-byte one two bytes
            // in 7 and 8. For 28 00 00 00 00 20 00 00 10 00 the result is LBA 32 and 16 sectors.
            if (op == 0xA8 || op == 0xD8)
                reads.push_back({op, lba, byte(6) << 24 | byte(7) << 16 | byte(8) << 8 | byte(9)});
            else if (op == 0x28)
                reads.push_back({op, lba, byte(7) << 8 | byte(8)});
        }
        return reads;
    }
};

// Each disc goes through the whole cycle: create a signature, close the dialog, then validate once
// with the right text and once with a wrong one. Status 2 stands for a match and 3 for a mismatch.
TEST_F(SignatureDialogTest, CreatedAndValidatedSignaturesMatchTheModel) {
    struct Case {
        const char* name;
        const char* disc;
        bool enhanced;
    };
    const Case cases[] = {
        {"audio", kAudioDisc, false},
        {"two data sessions", kTwoSessionDisc, false},
        {"CD Enhanced", kEnhancedDisc, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StartWith(c.disc);
        // Worked out from the disc model before the dialog opens, so nothing the run does can
        // influence it.
        const std::string expected = Model(Bytes(Ranges(c.enhanced)));

        CSha* dlg = Open(ID_SIGNATURE_CREATE);
        ASSERT_NE(dlg, nullptr);
        EXPECT_TRUE(dlg->isVisible());
        EXPECT_EQ(dlg->windowTitle().toStdString(), "Create Varnet Signature");
        EXPECT_EQ(Status(dlg), "Press START to begin");
        // The second command must neither replace the dialog nor turn it into a validating one.
        EXPECT_EQ(Open(ID_SIGNATURE_VALIDATE), dlg) << "one signature dialog at a time";
        RunToEnd(dlg);
        EXPECT_EQ(Status(dlg), "*** Done ***");
        EXPECT_EQ(Field(dlg), expected);
        EXPECT_EQ(doc->DiscSignature, expected);
        EXPECT_EQ(doc->TestState, 1u);
        EXPECT_EQ(doc->ProgressPercent, 100.0f);
        ClickByName(dlg, "Close");
        // The dialog goes while messages are handled. Only when the frame's pointer is null does
        // the next command create a new dialog, here in its validating form.
        ASSERT_TRUE(PumpUntil([this] { return Frame()->ShaDlg == nullptr; }));

        // Validation: as typed passes; the same text in lower case does not.
        struct Typed {
            std::string text;
            const char *field, *view;
            uint32_t status;
        };
        // The comparison is by exact text, case included. This case needs a signature with at
        // least one letter, as one of digits alone would stay the same in lower case.
        std::string lower = expected;
        for (char& ch : lower)
            ch = char(std::tolower(static_cast<unsigned char>(ch)));
        for (const Typed& t : {Typed{expected, "Disc is Validated", "PASS", 2},
                               Typed{lower, "Validation Failed", "FAIL", 3}}) {
            dlg = Open(ID_SIGNATURE_VALIDATE);
            ASSERT_NE(dlg, nullptr);
            EXPECT_EQ(dlg->windowTitle().toStdString(), "Validate Disc");
            EXPECT_EQ(Status(dlg), "Enter Varnet signature and press START");
            // The signature just created is offered in the field, so validating the same disc
            // again needs no typing.
            EXPECT_EQ(Field(dlg), doc->DiscSignature);
            Control<QLineEdit>(dlg, CSha::IDC_SIGNATURE)->setText(QString::fromStdString(t.text));
            RunToEnd(dlg);
            // After the run the field shows the verdict in place of the signature typed into it.
            EXPECT_EQ(Field(dlg), t.field);
            EXPECT_EQ(VerifyErrors(), t.view);
            EXPECT_EQ(doc->TestOutcomes[kVerifyStatus], t.status);
            dlg->DestroyWindow();
            ASSERT_TRUE(PumpUntil([this] { return Frame()->ShaDlg == nullptr; }));
        }
        // A fresh program for the next disc. The last SetUp is matched by the TearDown that the
        // test framework calls at the end.
        TearDown();
        SetUp();
    }
}

TEST_F(SignatureDialogTest, ReadsEachSessionInItsFormAndNeverTheGap) {
    StartWith(kEnhancedDisc);
    const std::vector<Range> ranges = Ranges(true);
    ASSERT_EQ(ranges.size(), 2u);
    CSha* dlg = Open(ID_SIGNATURE_CREATE);
    // Cleared after the dialog has opened, so the log holds what the run itself reads.
    ASSERT_EQ(emulator->Ctl({"clear-log", "D"}), "ok");
    RunToEnd(dlg);
    // Session 1 in CD-DA reads of 25 sectors, session 2 in raw reads, from each session's
    // first track to its lead-out.
    std::vector<uint32_t> covered(2, 0);
    for (const Read& r : Reads()) {
        // A read that starts in the gap counts as session 1 here and then fails the check against
        // that session's end.
        const int s = r.lba >= uint32_t(ranges[1].from) ? 1 : 0;
        EXPECT_EQ(r.opcode, s == 0 ? 0xD8 : 0xA8) << r.lba;
        EXPECT_GE(r.lba, uint32_t(ranges[s].from));
        EXPECT_LE(r.lba + r.count, uint32_t(ranges[s].to)) << "read past the session";
        EXPECT_LE(r.count, 25u);
        covered[s] += r.count;
    }
    // With the bounds checked for each read, the totals show that the sessions were read to their
    // ends: 375 audio sectors, fifteen reads of 25, and 230 data sectors, nine such reads and one
    // of 5.
    EXPECT_EQ(covered[0], uint32_t(ranges[0].to - ranges[0].from));
    EXPECT_EQ(covered[1], uint32_t(ranges[1].to - ranges[1].from));
}

TEST_F(SignatureDialogTest, DvdIsReadInSixteenSectorReadsAndIsStandardSha1) {
    StartWith(kDvdDisc, false);
    // The DVD document comes later: the tables its disc read fills, on 2048-byte blocks.
    MediaMode = kMediaDvd;
    // The media mode is set first, because this call prepares the drive for the kind of medium it
    // names.
    ASSERT_EQ(doc->m_pDevice->SetDataMode(), SCSI_OK);
    doc->DiscInfo = DiscInfoBlock{};
    doc->DiscInfo.DiscKind = 2;
    doc->DiscInfo.SessionCount = 1;
    doc->DiscInfo.SectorCount = 37;
    doc->SessionTable[0].FirstTrack = 1;
    // Tables as for one session with one track: track 1 starts at 0 and the lead-out at 37 ends
    // the range, so the run covers sectors 0 to 36.
    doc->TrackTable[0][1].Start = 0;
    doc->TrackTable[0][kLeadOutEntry].Start = 37;
    // State 1 is a ready disc; Start refuses to run in the states for no disc or a busy drive.
    doc->TestState = 1;
    const std::vector<uint8_t> bytes = Bytes({{0, 37, false}}, true);
    const std::string sha1 = Model(bytes, "sha1");
    // The sectors make 1184 whole blocks with no words left over, so the signature rule and
    // standard SHA-1 must agree.
    EXPECT_EQ(Model(bytes), sha1);

    CSha* dlg = Open(ID_SIGNATURE_CREATE);
    // Both runs use the same dialog, so the second also shows that a finished run leaves nothing
    // behind in the engine. The digest and the read sizes must not depend on the protection.
    for (uint8_t protection : {0, 1}) {
        SCOPED_TRACE(protection ? "CSS" : "no protection");
        doc->DvdCopyright[4] = protection;
        ASSERT_EQ(emulator->Ctl({"clear-log", "D"}), "ok");
        RunToEnd(dlg);
        EXPECT_EQ(Field(dlg), sha1);
        std::vector<uint32_t> counts;
        for (const Read& r : Reads()) {
            EXPECT_EQ(r.opcode, 0x28);
            counts.push_back(r.count);
        }
        // 37 sectors in reads of 16 leave a last read of 5, which must not reach past the
        // lead-out.
        EXPECT_EQ(counts, (std::vector<uint32_t>{16, 16, 5}));
        // A CSS disc is read in the measure mode without Sum1, ended afterwards.
        const std::string log = emulator->Ctl({"log", "D"});
        const bool modeSet = log.find("cdb=ea150000000000000110") != std::string::npos;
        const bool modeEnded = log.find("cdb=ea17") != std::string::npos;
        EXPECT_EQ(modeSet, protection == 1) << log;
        EXPECT_EQ(modeEnded, protection == 1) << log;
    }
}

TEST_F(SignatureDialogTest, StopThenStartGivesTheDigestOfOneCleanRun) {
    StartWith(kTwoSessionDisc);
    const std::string expected = Model(Bytes(Ranges(false)));
    // Slow reads, so that Stop comes in the middle of the run.
    ASSERT_EQ(emulator->Ctl({"fault", "D", "delay", "40", "count=100000", "opcode=0xA8"}), "ok");
    CSha* dlg = Open(ID_SIGNATURE_CREATE);
    Click(dlg, CSha::IDC_START);
    // Waits until some sectors are done, so that Stop leaves a partly fed digest for the next run
    // to clear.
    ASSERT_TRUE(PumpUntil([this] { return doc->ProgressPercent > 0; }));
    Click(dlg, CSha::IDC_STOP);
    // Status and outcome change with the click itself, before the worker has finished the read it
    // is in.
    EXPECT_EQ(Status(dlg), "*** Aborted ***");
    EXPECT_EQ(doc->TestOutcomes[kVerifyStatus], 4u);
    // Until the worker has ended its read, no second run can start on the same engine.
    if (dlg->IsRunning()) {
        EXPECT_FALSE(Control<QPushButton>(dlg, CSha::IDC_START)->isEnabled());
        Click(dlg, CSha::IDC_START);
    }
    ASSERT_TRUE(PumpUntil([dlg] { return !dlg->IsRunning(); }));
    // The end of the worker must not overwrite the text with that of a finished run, and no digest
    // of the sectors read so far may appear in the field.
    EXPECT_EQ(Status(dlg), "*** Aborted ***");
    EXPECT_EQ(doc->TestState, 1u);
    EXPECT_TRUE(Control<QPushButton>(dlg, CSha::IDC_START)->isEnabled());
    EXPECT_EQ(Field(dlg), "");

    ASSERT_EQ(emulator->Ctl({"clear-faults", "D"}), "ok");
    // The same dialog and engine run again. Words, bit count or an abort flag left from the
    // stopped run would change this digest or end the run early.
    RunToEnd(dlg);
    EXPECT_EQ(Status(dlg), "*** Done ***");
    EXPECT_EQ(Field(dlg), expected);
}

// Closing hides the window at once but keeps the object, since the worker still uses its engine.
// Only after the worker has ended does the dialog go, leaving the document ready and the outcome
// as aborted.
TEST_F(SignatureDialogTest, ClosingDuringARunWaitsForTheWorker) {
    StartWith(kTwoSessionDisc);
    ASSERT_EQ(emulator->Ctl({"fault", "D", "delay", "40", "count=100000", "opcode=0xA8"}), "ok");
    CSha* dlg = Open(ID_SIGNATURE_CREATE);
    Click(dlg, CSha::IDC_START);
    ASSERT_TRUE(dlg->IsRunning());
    ClickByName(dlg, "Close");
    EXPECT_FALSE(dlg->isVisible());
    EXPECT_EQ(Frame()->ShaDlg, dlg) << "the dialog goes only when its worker has ended";
    ASSERT_TRUE(PumpUntil([this] { return Frame()->ShaDlg == nullptr; }));
    EXPECT_EQ(doc->TestState, 1u);
    EXPECT_EQ(doc->TestOutcomes[kVerifyStatus], 4u);
}

TEST_F(SignatureDialogTest, ClosingTheProgramEndsTheRunBeforeTheDocumentGoes) {
    StartWith(kTwoSessionDisc);
    ASSERT_EQ(emulator->Ctl({"fault", "D", "delay", "40", "count=100000", "opcode=0xA8"}), "ok");
    Frame()->m_bQuitOnDestroy = false;
    CSha* dlg = Open(ID_SIGNATURE_CREATE);
    Click(dlg, CSha::IDC_START);
    ASSERT_TRUE(dlg->IsRunning());
    // The worker reads through the document's drive: it must have ended before the
    // document and its drive are freed.
    Frame()->OnClose();
    EXPECT_EQ(theApp.m_pMainWnd, nullptr);
    EXPECT_EQ(theApp.CurrentDocument, nullptr);
}

// Sector 400 lies inside the second track, so the run fails in the middle. Although this is a
// validation, the outcome is 4 for aborted and not 3: a digest that was never finished is not
// compared.
TEST_F(SignatureDialogTest, AFailedReadAbortsTheRun) {
    StartWith(kAudioDisc);
    ASSERT_EQ(emulator->Ctl({"lba-fault", "D", "400"}), "ok");
    CSha* dlg = Open(ID_SIGNATURE_VALIDATE);
    // Stands ready before the run starts, because the failing read reports itself through a
    // message box.
    fw::MessageBoxScript script;
    RunToEnd(dlg);
    EXPECT_EQ(Status(dlg), "*** Aborted ***");
    EXPECT_EQ(doc->TestOutcomes[kVerifyStatus], 4u);
    EXPECT_EQ(doc->TestState, 1u);
    EXPECT_TRUE(Control<QPushButton>(dlg, CSha::IDC_START)->isEnabled());
    // The CD-DA read names its failure.
    ASSERT_EQ(script.Count(), 1u);
    EXPECT_NE(script.Texts()[0].find("Medium Error"), std::string::npos) << script.Texts()[0];
}

TEST_F(SignatureDialogTest, StartRefusesWithoutAReadyDisc) {
    StartWith(kAudioDisc);
    CSha* dlg = Open(ID_SIGNATURE_CREATE);
    ASSERT_EQ(emulator->Ctl({"clear-log", "D"}), "ok");
    // States 0 and 4 count as no disc, 2 and 0x20 as a busy drive. A refused start shows exactly
    // one box and leaves the state as it was.
    struct Case {
        uint32_t state;
        const char* box;
    };
    for (const Case& c : {Case{0, "No Disc in Drive"}, Case{4, "No Disc in Drive"},
                          Case{2, "Drive is Busy"}, Case{0x20, "Drive is Busy"}}) {
        doc->TestState = c.state;
        fw::MessageBoxScript script;
        Click(dlg, CSha::IDC_START);
        EXPECT_FALSE(dlg->IsRunning());
        EXPECT_EQ(script.Texts(), std::vector<std::string>{c.box});
        EXPECT_EQ(doc->TestState, c.state);
    }
    // Decided on the document's state: the drive was not even polled, so a new disc it
    // has to report is still reported to the document's own poll.
    EXPECT_EQ(emulator->Ctl({"log", "D"}).find("cdb="), std::string::npos);
}

TEST_F(SignatureDialogTest, ADiscOfNoSectorsShowsNoProgressUntilItsEnd) {
    StartWith(kAudioDisc);
    // Only the total used for the percentage is zero; the track tables still describe the audio
    // disc. Progress must not be divided by this total, and the end of the run still sets 100.
    doc->DiscInfo.SectorCount = 0;
    CSha* dlg = Open(ID_SIGNATURE_CREATE);
    RunToEnd(dlg);
    EXPECT_EQ(Status(dlg), "*** Done ***");
    EXPECT_EQ(doc->ProgressPercent, 100.0f);
}

TEST_F(SignatureDialogTest, AnimationPlaysDuringARunAndItsLossIsReported) {
    StartWith(kAudioDisc);
    CSha* dlg = Open(ID_SIGNATURE_CREATE);
    auto* animate = dlg->findChild<fw::CAnimateCtrl*>(QString::number(CSha::IDC_ANIMATE));
    ASSERT_NE(animate, nullptr);
    // The animation is loaded with the dialog but stays hidden until a run starts.
    EXPECT_TRUE(animate->IsOpen());
    EXPECT_FALSE(animate->isVisible());
    // Slow reads keep the run going long enough for the animation to move on a few frames. They
    // are cleared as soon as that is seen, so the rest runs at full speed.
    ASSERT_EQ(emulator->Ctl({"fault", "D", "delay", "30", "count=100000", "opcode=0xD8"}), "ok");
    Click(dlg, CSha::IDC_START);
    EXPECT_TRUE(animate->isVisible());
    EXPECT_TRUE(animate->IsPlaying());
    ASSERT_TRUE(PumpUntil([animate] { return animate->CurrentFrame() > 1; }));
    ASSERT_EQ(emulator->Ctl({"clear-faults", "D"}), "ok");
    ASSERT_TRUE(PumpUntil([dlg] { return !dlg->IsRunning(); }));
    EXPECT_FALSE(animate->IsPlaying());
    dlg->DestroyWindow();
    ASSERT_TRUE(PumpUntil([this] { return Frame()->ShaDlg == nullptr; }));

    // With an empty source the next dialog cannot load its animation. That costs one message box,
    // and the run works as before; TearDown puts the source back.
    fw::SetAnimationSource({});
    fw::MessageBoxScript script;
    dlg = Open(ID_SIGNATURE_CREATE);
    EXPECT_EQ(script.Texts(), std::vector<std::string>{"AVI Failure"});
    RunToEnd(dlg);
    EXPECT_EQ(Status(dlg), "*** Done ***");
}

// The engine a validating test feeds as it reads: the same words give the dialog's digest,
// and the status follows the comparison, an abort or QuickScan.
TEST_F(SignatureDialogTest, TestTimeEngineGivesTheDialogsDigest) {
    StartWith(kAudioDisc);
    const std::string expected = Model(Bytes(Ranges(false)));
    struct Case {
        const char* name;
        std::string signature;
        bool aborted, quickScan;
        uint32_t status;
    };
    // The aborted case is fed all sectors and has the right signature, so status 4 shows that an
    // abort outranks a match. One digit too many is enough for a mismatch.
    const Case cases[] = {
        {"same", expected, false, false, 2},
        {"different", expected + "0", false, false, 3},
        {"aborted", expected, true, false, 4},
        {"QuickScan: nothing was hashed", expected, false, true, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new engine for each case, without a visible window. Its job points at the device's
        // transfer buffer, where the test's reads arrive.
        std::unique_ptr<CSha> engine = CSha::CreateTestEngine(doc);
        CRVKDevice& device = *doc->m_pDevice;
        EXPECT_EQ(engine->Job().data, device.m_pTransferBuffer);
        EXPECT_FALSE(engine->isVisible());
        doc->DiscSignature = c.signature;
        // Set to a value that none of the cases expects, so that a status left unwritten is
        // noticed, also in the QuickScan case that must give 0.
        doc->TestOutcomes[kVerifyStatus] = 1;
        if (!c.quickScan)
            for (uint32_t lba = 0; lba < doc->DiscInfo.SectorCount; lba += 25) {
                // The 551 sectors make 22 reads of 25 and a last one of a single sector.
                const uint32_t n = std::min(25u, doc->DiscInfo.SectorCount - lba);
                ASSERT_EQ(device.ReadCdda(lba, n, false), SCSI_OK);
                // Hashed right after its read, because the next read overwrites the buffer. Order
                // and completeness matter: a sector skipped or fed twice changes the digest.
                engine->HashTestSectors(device.m_pTransferBuffer, n);
            }
        EXPECT_EQ(engine->CloseTestDigest(c.aborted, c.quickScan), c.status);
        EXPECT_EQ(doc->TestOutcomes[kVerifyStatus], c.status);
        if (!c.aborted && !c.quickScan) {
            EXPECT_EQ(engine->DigestText, expected);
        }
    }
}

// Emptying the field and pressing OK counts as a cancel but still clears the stored signature,
// while a real Cancel leaves it alone. Callers therefore cannot take IDCANCEL to mean that the
// string is unchanged.
TEST_F(SignatureDialogTest, ExpectedSignaturePrompt) {
    struct Case {
        const char* name;
        const char* typed; // null: Cancel
        int result;
        const char* stored;
    };
    const Case cases[] = {
        {"typed", "ABC123", fw::IDOK, "ABC123"},
        {"emptied", "", fw::IDCANCEL, ""},
        {"cancelled", nullptr, fw::IDCANCEL, "1F2E"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string expected = "1F2E";
        // The prompt works on the caller's string: it shows the old value and writes the new one
        // back into it, so the string must outlive the prompt.
        CAutoVerify prompt(expected);
        DialogDriver driver;
        std::string shown;
        // Registered before DoModal, which does not return until the dialog is closed; the driver
        // fills in the field and presses the button from inside that call.
        driver.WhenShown("CAutoVerify", [&](QDialog& d) {
            EXPECT_EQ(d.windowTitle().toStdString(), "Validate Varnet Signature");
            auto* field = d.findChild<QLineEdit*>(QString::number(CAutoVerify::IDC_SIGNATURE));
            shown = field->text().toStdString();
            if (c.typed) {
                field->setText(c.typed);
                d.findChild<QPushButton*>("OK")->click();
            } else {
                d.findChild<QPushButton*>("Cancel")->click();
            }
        });
        EXPECT_EQ(prompt.DoModal(), c.result);
        EXPECT_EQ(shown, "1F2E");
        EXPECT_EQ(expected, c.stored);
    }
}

} // namespace
