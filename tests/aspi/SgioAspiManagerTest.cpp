// The manager's request handling, with a scripted link in place of SG_IO: what reaches the
// drive, what comes back into the caller's block, and that an aborted block is never touched.
#include "SgioAspiManager.h"
#include "TempFolder.h"
#include "TraceCapture.h"
#include "sync/Event.h"

#include <condition_variable>
#include <cstring>
#include <gtest/gtest.h>
#include <map>
#include <mutex>
#include <regex>
#include <thread>
#include <vector>

using namespace rvk::aspi::sgio;
using rvk::sync::Event;
using rvk::sync::WaitResult;
using rvk::test::TempFolder;

namespace {

// Guard for waits that must end; a test that stalls fails instead of hanging.
constexpr uint32_t kGuardMs = 20000;

// One command as it looked when the link received it, copied so that it can be examined after the
// command is gone.
struct Seen {
    std::vector<uint8_t> cdb;
    DataDirection direction;
    std::vector<uint8_t> data; // the bounce buffer's content when the drive got it
    unsigned timeoutMs = 0;
};

// Plays the drive for one manager worker. A test sets outcome, reply and sense, sends a request
// and reads back what arrived through SeenCommands. Hold stops the worker inside Execute, which
// lets a test act while a request is running or queued; WaitEntered tells when the worker has got
// there.
class ScriptedLink : public ScsiLink {
public:
    SgioOutcome Execute(ScsiCommand& command) override {
        std::unique_lock<std::mutex> lock(m_mutex);
        // Must be taken before the reply is copied, since the reply goes into the same bounce
        // buffer and would hide what the manager had put there.
        Seen seen{std::vector<uint8_t>(command.cdb, command.cdb + command.cdbLen),
                  command.direction,
                  std::vector<uint8_t>(command.data.get(), command.data.get() + command.dataLen),
                  command.timeoutMs};
        m_seen.push_back(seen);
        ++m_entered;
        m_changed.notify_all();
        // Waiting gives up the mutex, so Release, WaitEntered and SeenCommands work from the
        // test's thread while the command is held.
        m_changed.wait(lock, [this] { return !m_hold; });
        // A reply longer than the request is cut to the bounce buffer's size, as with Drain, which
        // asks for 4 bytes while a 32-byte reply may be set.
        size_t replyBytes = std::min<size_t>(reply.size(), command.dataLen);
        if (command.direction == DataDirection::In && replyBytes > 0)
            std::memcpy(command.data.get(), reply.data(), replyBytes);
        if (!sense.empty())
            std::memcpy(command.sense, sense.data(), std::min(sense.size(), sizeof command.sense));
        SgioOutcome o = outcome;
        // Filled in from the command, so tests need to script only resid to say how much was left
        // over.
        o.dxferLen = command.dataLen;
        return o;
    }

    // Call it before sending: a command that has already passed the wait in Execute is no longer
    // stopped.
    void Hold() {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_hold = true;
    }
    void Release() {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_hold = false;
        m_changed.notify_all();
    }
    // The count runs from the link's creation and is never reset, so a test sending several
    // commands has to wait for 1, 2, 3 and so on. False means that the guard time ran out.
    bool WaitEntered(int count) {
        std::unique_lock<std::mutex> lock(m_mutex);
        return m_changed.wait_for(lock, std::chrono::milliseconds(kGuardMs),
                                  [&] { return m_entered >= count; });
    }
    std::vector<Seen> SeenCommands() {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_seen;
    }

    // Execute reads these three on the worker's thread, while tests write them without the mutex.
    // Set them before sending the request that is to use them.
    SgioOutcome outcome;
    std::vector<uint8_t> reply;
    std::vector<uint8_t> sense;

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_hold = false;
    int m_entered = 0;
    std::vector<Seen> m_seen;
};

// Gives each test a manager over two made-up drives, sr0 as adapter 0 and sr1 as adapter 1, with a
// ScriptedLink for each. The links are shared between the manager and the map, so a test reaches a
// drive's link by its name.
class SgioAspiManagerTest : public testing::Test {
protected:
    void SetUp() override {
        folder.AddFile("sr0");
        folder.AddFile("sr1");
        // The manager asks this function for a link when it finds a new drive. created counts the
        // calls, which shows whether a rescan made links anew.
        manager = std::make_unique<SgioAspiManager>([this](const OpticalDrive& drive) {
            auto link = std::make_shared<ScriptedLink>();
            links[drive.name] = link;
            ++created;
            return link;
        });
        // 0x0102 is the success status in the second byte and two drives in the lowest. The scan
        // has to come first, because the links do not exist before it.
        ASSERT_EQ(manager->SupportInfo(folder.Path()), 0x0102u);
    }

    // An execute block for a 6-byte INQUIRY-like command on adapter ha.
    static SRB_ExecSCSICmd Exec(uint8_t ha, uint8_t flags, uint8_t* buffer, uint32_t length,
                                const Event* event) {
        SRB_ExecSCSICmd srb{};
        srb.SRB_Cmd = SC_EXEC_SCSI_CMD;
        srb.SRB_HaId = ha;
        srb.SRB_Flags = flags | (event ? SRB_EVENT_NOTIFY : 0);
        srb.SRB_BufPointer = buffer;
        srb.SRB_BufLen = length;
        srb.SRB_SenseLen = SENSE_LEN;
        srb.SRB_CDBLen = 6;
        // The length byte of the command holds just the low 8 bits of length; the callers here
        // pass at most 96.
        uint8_t cdb[6] = {0x12, 0, 0, 0, uint8_t(length), 0};
        std::memcpy(srb.CDBByte, cdb, 6);
        srb.SRB_PostProc = event ? event->Handle() : rvk::sync::kNoEvent;
        return srb;
    }

    uint32_t Abort(void* block, uint8_t ha = 0) {
        SRB_Abort abort{};
        abort.SRB_Cmd = SC_ABORT_SRB;
        abort.SRB_HaId = ha;
        abort.SRB_ToAbort = block;
        uint32_t r = manager->SendCommand(&abort);
        // The outcome of the abort is both returned and stored in the abort block, and the two
        // must agree. The status of the aborted block is a separate matter that the tests check
        // themselves.
        EXPECT_EQ(abort.SRB_Status, r);
        return r;
    }

    // Runs one plain request on the drive and waits for it: everything sent before it on that
    // drive has then been dealt with by the worker.
    void Drain(uint8_t ha) {
        Event done;
        uint8_t buffer[4];
        SRB_ExecSCSICmd srb = Exec(ha, SRB_DIR_IN, buffer, sizeof buffer, &done);
        ASSERT_EQ(manager->SendCommand(&srb), SS_PENDING);
        ASSERT_EQ(done.Wait(kGuardMs), WaitResult::Signaled);
    }

    TempFolder folder;
    std::map<std::string, std::shared_ptr<ScriptedLink>> links;
    int created = 0;
    // Declared last and so destroyed first: the function given to it uses links and created, which
    // must still exist while the manager does.
    std::unique_ptr<SgioAspiManager> manager;
};

} // namespace

TEST_F(SgioAspiManagerTest, CompletionFillsBlockThenStatusThenEvent) {
    ScriptedLink& link = *links["sr1"];
    link.outcome.status = STATUS_CHKCOND;
    // Of the 96 bytes requested 60 are left over, so 36 arrived and no more than these may be
    // copied to the caller.
    link.outcome.resid = 96 - 36;
    link.outcome.senseWritten = 18;
    link.reply.assign(36, 0x5A);
    link.sense = {0x70, 0, 0x05, 0, 0, 0, 0, 10, 0, 0, 0, 0, 0x24, 0x00, 0, 0, 0, 0};

    Event done;
    std::vector<uint8_t> buffer(100, 0xEE); // 96 for the request, 4 guard bytes
    SRB_ExecSCSICmd srb = Exec(1, SRB_DIR_IN, buffer.data(), 96, &done);
    // The drive supplies 18 bytes of sense but the block has room for 14, so the copy must end
    // there. The 0xCC fill makes a longer copy show at index 14.
    srb.SRB_SenseLen = 14;
    std::memset(srb.SenseArea, 0xCC, sizeof srb.SenseArea);
    ASSERT_EQ(manager->SendCommand(&srb), SS_PENDING);
    ASSERT_EQ(done.Wait(kGuardMs), WaitResult::Signaled);

    // A check condition makes the request an error for the caller, although the adapter status
    // stays good because the drive did answer.
    EXPECT_EQ(srb.SRB_Status, SS_ERR);
    EXPECT_EQ(srb.SRB_HaStat, HASTAT_OK);
    EXPECT_EQ(srb.SRB_TargStat, STATUS_CHKCOND);
    EXPECT_EQ(0, std::memcmp(srb.SenseArea, link.sense.data(), 14));
    EXPECT_EQ(srb.SenseArea[14], 0xCC) << "sense beyond SRB_SenseLen is left alone";
    EXPECT_EQ(std::vector<uint8_t>(buffer.begin(), buffer.begin() + 36), link.reply);
    // From byte 36 to 99 nothing may change: the 60 bytes the drive did not deliver and the 4
    // guard bytes.
    EXPECT_EQ(std::vector<uint8_t>(buffer.begin() + 36, buffer.end()),
              std::vector<uint8_t>(64, 0xEE));
    ASSERT_EQ(link.SeenCommands().size(), 1u);
    EXPECT_EQ(link.SeenCommands()[0].cdb, (std::vector<uint8_t>{0x12, 0, 0, 0, 96, 0}));
    EXPECT_TRUE(links["sr0"]->SeenCommands().empty()) << "adapter 1 is the second drive";
}

TEST_F(SgioAspiManagerTest, DirectionFlagsChooseTheTransfer) {
    // The length decides first: with 0 bytes there is no transfer whatever the flags say. With a
    // length and no flag the request counts as a read.
    struct Case {
        uint8_t flags;
        uint32_t length;
        DataDirection expected;
    } cases[] = {
        {SRB_DIR_IN, 8, DataDirection::In},
        {SRB_DIR_OUT, 8, DataDirection::Out},
        {0, 8, DataDirection::In},
        {0, 0, DataDirection::None},
        {SRB_DIR_IN, 0, DataDirection::None},
        {SRB_DIR_OUT, 0, DataDirection::None},
    };
    ScriptedLink& link = *links["sr0"];
    size_t n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "flags " << int(c.flags) << " length " << c.length);
        Event done;
        uint8_t buffer[8] = {1, 2, 3, 4, 5, 6, 7, 8};
        SRB_ExecSCSICmd srb = Exec(0, c.flags, buffer, c.length, &done);
        ASSERT_EQ(manager->SendCommand(&srb), SS_PENDING);
        ASSERT_EQ(done.Wait(kGuardMs), WaitResult::Signaled);
        EXPECT_EQ(srb.SRB_Status, SS_COMP);
        auto seen = link.SeenCommands();
        // The link keeps the commands of the earlier cases, so each round must add exactly one.
        ASSERT_EQ(seen.size(), ++n);
        EXPECT_EQ(seen.back().direction, c.expected);
        if (c.expected == DataDirection::Out) {
            EXPECT_EQ(seen.back().data, (std::vector<uint8_t>{1, 2, 3, 4, 5, 6, 7, 8}));
        } else if (c.expected == DataDirection::In) {
            // The caller's bytes 1 to 8 must not show up here: the bounce buffer of a read is
            // cleared, so bytes a drive leaves unwritten are not old memory.
            EXPECT_EQ(seen.back().data, std::vector<uint8_t>(8, 0)) << "a read starts from zeroes";
        }
    }
}

TEST_F(SgioAspiManagerTest, WrittenDataIsTakenAtSubmission) {
    ScriptedLink& link = *links["sr0"];
    link.Hold();
    Event done;
    uint8_t buffer[4] = {9, 8, 7, 6};
    SRB_ExecSCSICmd srb = Exec(0, SRB_DIR_OUT, buffer, sizeof buffer, &done);
    ASSERT_EQ(manager->SendCommand(&srb), SS_PENDING);
    // Cleared as soon as SendCommand has returned. The drive must still get 9, 8, 7, 6, so the
    // manager needs its own copy by then; one taken later on the worker could hold zeroes.
    std::memset(buffer, 0, sizeof buffer);
    link.Release();
    ASSERT_EQ(done.Wait(kGuardMs), WaitResult::Signaled);
    EXPECT_EQ(link.SeenCommands()[0].data, (std::vector<uint8_t>{9, 8, 7, 6}));
}

TEST_F(SgioAspiManagerTest, OverRunNeverWritesPastTheBuffer) {
    ScriptedLink& link = *links["sr0"];
    // A negative resid means excess data: 16 bytes were requested and 48 offered. The buffer has
    // 32 guard bytes behind the 16, so writing the whole amount would show.
    link.outcome.resid = -32; // the drive had more to say than the buffer holds
    link.reply.assign(16, 0x11);
    Event done;
    std::vector<uint8_t> buffer(48, 0xEE);
    SRB_ExecSCSICmd srb = Exec(0, SRB_DIR_IN, buffer.data(), 16, &done);
    ASSERT_EQ(manager->SendCommand(&srb), SS_PENDING);
    ASSERT_EQ(done.Wait(kGuardMs), WaitResult::Signaled);
    EXPECT_EQ(srb.SRB_Status, SS_ERR);
    // The overrun is reported as an error, yet the 16 bytes that fit are still handed over.
    EXPECT_EQ(srb.SRB_HaStat, HASTAT_DO_DU);
    EXPECT_EQ(std::vector<uint8_t>(buffer.begin(), buffer.begin() + 16), link.reply);
    EXPECT_EQ(std::vector<uint8_t>(buffer.begin() + 16, buffer.end()),
              std::vector<uint8_t>(32, 0xEE));
}

TEST_F(SgioAspiManagerTest, AbortOfARunningRequestLeavesTheBlockAlone) {
    ScriptedLink& link = *links["sr0"];
    link.reply.assign(32, 0x77);
    link.Hold();
    Event done;
    std::vector<uint8_t> buffer(32, 0);
    SRB_ExecSCSICmd srb = Exec(0, SRB_DIR_IN, buffer.data(), 32, &done);
    ASSERT_EQ(manager->SendCommand(&srb), SS_PENDING);
    // Without this wait the request might still be queued when the abort arrives, which is the
    // case of the next test.
    ASSERT_TRUE(link.WaitEntered(1));

    ASSERT_EQ(Abort(&srb), SS_COMP);
    EXPECT_EQ(srb.SRB_Status, SS_ABORTED);
    // The abort itself signals the event, so a caller waiting for the request wakes although the
    // drive is still busy with it.
    EXPECT_TRUE(done.IsSignaled());
    EXPECT_EQ(Abort(&srb), SS_ABORT_FAIL) << "an aborted request is no longer pending";

    // The caller owns the block again: anything it writes there must stay.
    SRB_ExecSCSICmd poisoned;
    std::memset(&poisoned, 0xA5, sizeof poisoned);
    // The whole block is overwritten bytewise, padding included, so that the memcmp below detects
    // a late write to any part of it.
    std::memcpy(&srb, &poisoned, sizeof srb);
    std::fill(buffer.begin(), buffer.end(), 0xA5);
    // The abort has signalled the event already; only after a reset can a second signal be
    // noticed.
    done.Reset();
    link.Release();
    // The worker deals with requests in order, so once this later one has finished, the held
    // command's completion has been handled too and any stray write would have happened.
    Drain(0);
    EXPECT_EQ(0, std::memcmp(&srb, &poisoned, sizeof srb));
    EXPECT_EQ(buffer, std::vector<uint8_t>(32, 0xA5));
    EXPECT_FALSE(done.IsSignaled()) << "the late completion must not signal the event again";
}

TEST_F(SgioAspiManagerTest, AbortOfAQueuedRequestNeverReachesTheDrive) {
    ScriptedLink& link = *links["sr0"];
    link.Hold();
    Event first, second;
    uint8_t a[4], b[4];
    SRB_ExecSCSICmd srbA = Exec(0, SRB_DIR_IN, a, 4, &first);
    SRB_ExecSCSICmd srbB = Exec(0, SRB_DIR_IN, b, 4, &second);
    // A different command byte marks the second request, so it can be told apart among the
    // commands the link has seen.
    srbB.CDBByte[0] = 0x25;
    ASSERT_EQ(manager->SendCommand(&srbA), SS_PENDING);
    // The worker is now held inside the first request, which guarantees that the second one stays
    // in the queue until it is aborted.
    ASSERT_TRUE(link.WaitEntered(1));
    ASSERT_EQ(manager->SendCommand(&srbB), SS_PENDING);
    ASSERT_EQ(Abort(&srbB), SS_COMP);
    EXPECT_EQ(srbB.SRB_Status, SS_ABORTED);
    link.Release();
    ASSERT_EQ(first.Wait(kGuardMs), WaitResult::Signaled);
    EXPECT_EQ(srbA.SRB_Status, SS_COMP);
    // Gives the worker the chance to reach the place of the aborted request; checked earlier, its
    // absence would prove nothing.
    Drain(0);
    for (const Seen& seen : link.SeenCommands())
        EXPECT_NE(seen.cdb[0], 0x25);
    EXPECT_EQ(Abort(&srbA), SS_ABORT_FAIL) << "a completed request cannot be aborted";
}

TEST_F(SgioAspiManagerTest, AbortOfWhatIsNotPendingFails) {
    // A well-formed block that is not sent. Its status of 0 must survive, because the manager may
    // write only to blocks it has pending.
    SRB_ExecSCSICmd never = Exec(0, SRB_DIR_IN, nullptr, 0, nullptr);
    EXPECT_EQ(Abort(&never), SS_ABORT_FAIL);
    EXPECT_EQ(never.SRB_Status, 0) << "an unknown block is not written to";
    EXPECT_EQ(Abort(nullptr), SS_ABORT_FAIL);
}

TEST_F(SgioAspiManagerTest, APendingBlockSentAgainIsRefusedUntouched) {
    ScriptedLink& link = *links["sr0"];
    link.Hold();
    Event done;
    uint8_t buffer[4];
    SRB_ExecSCSICmd srb = Exec(0, SRB_DIR_IN, buffer, 4, &done);
    ASSERT_EQ(manager->SendCommand(&srb), SS_PENDING);
    // The refusal is returned but not written into the block: there it would replace SS_PENDING
    // while the first sending is still running.
    EXPECT_EQ(manager->SendCommand(&srb), SS_INVALID_SRB);
    EXPECT_EQ(srb.SRB_Status, SS_PENDING);
    link.Release();
    ASSERT_EQ(done.Wait(kGuardMs), WaitResult::Signaled);
    EXPECT_EQ(srb.SRB_Status, SS_COMP);
    // One command at the link shows that the refused second sending was not queued behind the
    // first.
    EXPECT_EQ(link.SeenCommands().size(), 1u);
}

TEST_F(SgioAspiManagerTest, BadRequestsEndAtOnceAndReachNoDrive) {
    uint8_t buffer[8];
    // Each case spoils one field of an otherwise good read request, so the expected status can
    // have no other cause. For "both directions" SRB_DIR_IN is already set and the change adds the
    // other flag.
    struct Case {
        const char* what;
        void (*change)(SRB_ExecSCSICmd&);
        uint32_t expected;
    } cases[] = {
        {"adapter past the last drive", [](SRB_ExecSCSICmd& s) { s.SRB_HaId = 2; }, SS_INVALID_HA},
        {"target 1", [](SRB_ExecSCSICmd& s) { s.SRB_Target = 1; }, SS_NO_DEVICE},
        {"lun 1", [](SRB_ExecSCSICmd& s) { s.SRB_Lun = 1; }, SS_NO_DEVICE},
        {"empty CDB", [](SRB_ExecSCSICmd& s) { s.SRB_CDBLen = 0; }, SS_INVALID_SRB},
        {"CDB of 17 bytes", [](SRB_ExecSCSICmd& s) { s.SRB_CDBLen = 17; }, SS_INVALID_SRB},
        {"length without buffer", [](SRB_ExecSCSICmd& s) { s.SRB_BufPointer = nullptr; },
         SS_INVALID_SRB},
        {"both directions", [](SRB_ExecSCSICmd& s) { s.SRB_Flags |= SRB_DIR_OUT; }, SS_INVALID_SRB},
        {"above 16 MiB", [](SRB_ExecSCSICmd& s) { s.SRB_BufLen = 16u * 1024 * 1024 + 1; },
         SS_BUFFER_TO_BIG},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Event done;
        SRB_ExecSCSICmd srb = Exec(0, SRB_DIR_IN, buffer, sizeof buffer, &done);
        c.change(srb);
        EXPECT_EQ(manager->SendCommand(&srb), c.expected);
        EXPECT_EQ(srb.SRB_Status, c.expected);
        // A request refused at once does not signal its event, so a caller must look at the
        // returned status before it waits.
        EXPECT_FALSE(done.IsSignaled());
    }
    EXPECT_EQ(manager->SendCommand(nullptr), SS_INVALID_SRB);
    SRB_Header reset{SC_RESET_DEV, 0, 0, 0};
    EXPECT_EQ(manager->SendCommand(&reset), SS_INVALID_CMD);
    Drain(0); // a request sent after the bad ones is the first the drive sees
    EXPECT_EQ(links["sr0"]->SeenCommands().size(), 1u);
    EXPECT_TRUE(links["sr1"]->SeenCommands().empty());
}

// A pass-through the kernel refuses still reads as a selection time-out to the program; the
// trace says why.
TEST_F(SgioAspiManagerTest, TheTraceNamesTheErrnoOfARefusedPassThrough) {
    // A folder apart from the device folder, declared before the capture so that it is still there
    // when the capture ends.
    TempFolder traceFolder;
    rvk::trace::testing::TraceCapture trace(traceFolder.File("trace"));
    // An errno stands for a pass-through that did not take place, while the other link plays a
    // drive that answers with sense data. Both end as SS_ERR, and the adapter status tells them
    // apart.
    links["sr0"]->outcome.error = EPERM;
    ScriptedLink& answering = *links["sr1"];
    answering.outcome.status = STATUS_CHKCOND;
    // The driver's sense flag accompanies a normal check condition and must not be taken for a
    // failed transport: the adapter status below stays HASTAT_OK.
    answering.outcome.driverStatus = kDriverSense;
    answering.outcome.senseWritten = 18;

    for (uint8_t ha : {0, 1}) {
        Event done;
        uint8_t buffer[96];
        SRB_ExecSCSICmd srb = Exec(ha, SRB_DIR_IN, buffer, sizeof buffer, &done);
        ASSERT_EQ(manager->SendCommand(&srb), SS_PENDING);
        // Waiting before the next request also fixes the order of the trace lines, sr0 first,
        // though each drive has its own link.
        ASSERT_EQ(done.Wait(kGuardMs), WaitResult::Signaled);
        EXPECT_EQ(srb.SRB_Status, SS_ERR);
        EXPECT_EQ(srb.SRB_HaStat, ha == 0 ? HASTAT_SEL_TO : HASTAT_OK);
    }
    std::vector<std::string> lines = trace.LinesWith(" sgio ");
    ASSERT_EQ(lines.size(), 2u);
    // The time taken differs from run to run, so its form alone is checked: digits, a point, three
    // decimals and "ms".
    const std::string tail = R"( \d+\.\d{3} ms)";
    EXPECT_TRUE(std::regex_search(
        lines[0],
        std::regex(" sgio " + folder.File("sr0") +
                   R"( INQUIRY: SG_IO failed: EPERM \(Operation not permitted\))" + tail + "$")))
        << lines[0];
    EXPECT_TRUE(std::regex_search(
        lines[1], std::regex(" sgio " + folder.File("sr1") +
                             " INQUIRY: status 02 host 0000 driver 0008 resid 0 of 96 sense 18" +
                             tail + "$")))
        << lines[1];
}

TEST_F(SgioAspiManagerTest, RescanKeepsKnownDrivesAndAddsNewOnes) {
    folder.AddFile("sr2");
    // SetUp has already scanned this folder once; the second scan finds three drives and must make
    // a link for sr2 alone, which brings created from 2 to 3.
    EXPECT_EQ(manager->SupportInfo(folder.Path()), 0x0103u);
    EXPECT_EQ(created, 3) << "sr0 and sr1 keep their links";
    char letters[8];
    EXPECT_EQ(manager->DriveLetters(letters, sizeof letters), 3);
    EXPECT_STREQ(letters, "DEF");
}

// The drive gets each request's own time-out and a minute: a two-hour scan is never cut short,
// a one-second command frees a hung drive soon after its caller gave up.
TEST_F(SgioAspiManagerTest, TheDriveGetsTheRequestsOwnTimeOutAndAMargin) {
    struct Case {
        uint32_t callerMs; // as the program waits; 0: a block that gives none
        unsigned driveMs;
    };
    // The caller's time is rounded up to whole seconds and 60 are added: 1 ms gives 1 + 60 = 61 s,
    // and 7200001 ms gives 7201 + 60 = 7261 s. The largest value stays as it is instead of
    // wrapping. A block without a time gets 180 s, the same as one asking for 120.
    const Case cases[] = {{1000, 61000},      {1, 61000},         {120000, 180000},
                          {7200000, 7260000}, {7200001, 7261000}, {0xFFFFFFFFu, 0xFFFFFFFFu},
                          {0, 180000}};
    int sent = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.callerMs);
        Event done(false);
        uint8_t buffer[36] = {};
        SRB_ExecSCSICmd srb = Exec(0, SRB_DIR_IN, buffer, sizeof buffer, &done);
        // 0 is stored directly, as a block that gives no time-out has it; the other times go
        // through the encoding of the field.
        srb.SRB_TimeoutSec = c.callerMs ? AspiTimeoutField(c.callerMs) : 0;
        ASSERT_EQ(manager->SendCommand(&srb), SS_PENDING);
        // sent counts across the cases because the link's own count does, so this waits for the
        // current command and not for an earlier one.
        ASSERT_TRUE(links["sr0"]->WaitEntered(++sent));
        ASSERT_EQ(done.Wait(kGuardMs), WaitResult::Signaled);
        EXPECT_EQ(links["sr0"]->SeenCommands().back().timeoutMs, c.driveMs);
    }
}
