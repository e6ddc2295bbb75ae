// Injected faults as the program sees them through the manager.
#include "ManagerFixture.h"

#include "sync/Clock.h"

#include <cstring>

namespace {

using rvk::sync::WaitResult;

// Six zero bytes are TEST UNIT READY, which moves no data, so its requests pass a null buffer and
// length 0. The 96 in the INQUIRY is its allocation length and must match the 96-byte buffers used
// below.
const std::vector<uint8_t> kTur = {0, 0, 0, 0, 0, 0};
const std::vector<uint8_t> kInquiry = {0x12, 0, 0, 0, 96, 0};

// Waits until the manager ended the request without relying on its event.
bool WaitUntilEnded(const ExecRequest& r) {
    // At most 6000 sleeps of 10 ms, 60 seconds in all, so a request that never ends fails the test
    // instead of blocking it.
    for (int i = 0; i < 6000 && r.Status() == SS_PENDING; ++i)
        rvk::sync::SleepMs(10);
    // Read afresh, so an end during the last sleep still counts; false means the request is still
    // pending.
    return r.Status() != SS_PENDING;
}

// kind and value go into the fault command as text; the other three are what the request block
// must then hold. A status fault replaces the block's status itself, while a hastat or targstat
// fault gives SS_ERR with its own field set and the other left at 0.
struct StatusFault {
    const char* kind;
    const char* value;
    uint8_t status, hastat, targstat;
};

class StatusFaults : public Manager, public testing::WithParamInterface<StatusFault> {};

TEST_P(StatusFaults, ReachTheBlockForTheirCountOnly) {
    const StatusFault& f = GetParam();
    // Drive D is target 0 in the requests and E is target 1. With count=2 the first two commands
    // fail and the third must succeed.
    ASSERT_EQ(Ctl({"fault", "D", f.kind, f.value, "count=2"}), "ok");
    for (int i = 0; i < 2; ++i) {
        ExecRequest r(0, kTur, nullptr, 0, 0);
        EXPECT_EQ(r.Run(), f.status);
        EXPECT_EQ(r.srb.SRB_HaStat, f.hastat);
        EXPECT_EQ(r.srb.SRB_TargStat, f.targstat);
    }
    ExecRequest after(0, kTur, nullptr, 0, 0);
    EXPECT_EQ(after.Run(), SS_COMP);
    EXPECT_EQ(after.srb.SRB_TargStat, STATUS_GOOD);
}

INSTANTIATE_TEST_SUITE_P(Kinds, StatusFaults,
                         testing::Values(StatusFault{"status", "0xE5", SS_ASPI_IS_BUSY, 0, 0},
                                         StatusFault{"status", "0x80", SS_INVALID_CMD, 0, 0},
                                         StatusFault{"hastat", "0x11", SS_ERR, HASTAT_SEL_TO, 0},
                                         StatusFault{"hastat", "0x0E", SS_ERR, HASTAT_BUS_RESET, 0},
                                         StatusFault{"targstat", "0x08", SS_ERR, 0, STATUS_BUSY},
                                         StatusFault{"targstat", "0x28", SS_ERR, 0,
                                                     STATUS_QUEUE_FULL}));

TEST_F(Manager, FaultsCanBeLimitedToOneOpcode) {
    ASSERT_EQ(Ctl({"fault", "D", "targstat", "0x08", "opcode=0x00"}), "ok");
    uint8_t data[96];
    // Sent before the matching command: it must succeed and also leave the fault armed for the
    // TEST UNIT READY that follows.
    ExecRequest inquiry(0, kInquiry, data, 96);
    EXPECT_EQ(inquiry.Run(), SS_COMP);
    ExecRequest tur(0, kTur, nullptr, 0, 0);
    EXPECT_EQ(tur.Run(), SS_ERR);
    EXPECT_EQ(tur.srb.SRB_TargStat, STATUS_BUSY);
    ExecRequest other(1, kTur, nullptr, 0, 0); // another drive is not touched
    EXPECT_EQ(other.Run(), SS_COMP);
}

TEST_F(Manager, SenseFaultsFillFixedFormatSense) {
    struct Case {
        std::vector<std::string> words;
        uint8_t sense[14];
    };
    // Byte 0 is the response code: 0x70, or 0x71 when deferred, plus 0x80 when info is given. Byte
    // 2 joins the key with filemark 0x80, eom 0x40 and ili 0x20, so eom and filemark with key 0
    // give 0xC0. Bytes 3-6 hold info high byte first: -3 becomes FF FF FF FD. Setting
    // response=0x72 changes byte 0 alone; the rest keeps the fixed layout.
    const Case cases[] = {
        {{"key=2", "asc=0x04", "ascq=0x01"},
         {0x70, 0, 0x02, 0, 0, 0, 0, 10, 0, 0, 0, 0, 0x04, 0x01}},
        {{"key=0", "eom", "filemark"}, {0x70, 0, 0xC0, 0, 0, 0, 0, 10, 0, 0, 0, 0, 0, 0}},
        {{"key=0", "ili", "info=-3"},
         {0xF0, 0, 0x20, 0xFF, 0xFF, 0xFF, 0xFD, 10, 0, 0, 0, 0, 0, 0}},
        {{"key=3", "asc=0x11", "info=0x12345678", "deferred"},
         {0xF1, 0, 0x03, 0x12, 0x34, 0x56, 0x78, 10, 0, 0, 0, 0, 0x11, 0}},
        {{"key=5", "asc=0x24", "response=0x72"},
         {0x72, 0, 0x05, 0, 0, 0, 0, 10, 0, 0, 0, 0, 0x24, 0}},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args = {"fault", "E", "sense"};
        args.insert(args.end(), c.words.begin(), c.words.end());
        ASSERT_EQ(Ctl(args), "ok");
        ExecRequest r(1, kTur, nullptr, 0, 0);
        EXPECT_EQ(r.Run(), SS_ERR);
        EXPECT_EQ(r.srb.SRB_TargStat, STATUS_CHKCOND);
        // Fourteen bytes reach exactly through the ASCQ at offset 13.
        EXPECT_EQ(std::vector<uint8_t>(r.srb.SenseArea, r.srb.SenseArea + 14),
                  std::vector<uint8_t>(c.sense, c.sense + 14))
            << c.words[0] << " " << c.words[1];
    }
    // Without a count a sense fault serves one command, which also keeps one case from leaking
    // into the next.
    ExecRequest clean(1, kTur, nullptr, 0, 0);
    EXPECT_EQ(clean.Run(), SS_COMP);
}

TEST_F(Manager, UnitAttentionIsReportedOnce) {
    ASSERT_EQ(Ctl({"fault", "D", "unit-attention", "asc=0x28"}), "ok");
    ExecRequest first(0, kTur, nullptr, 0, 0);
    EXPECT_EQ(first.Run(), SS_ERR);
    // The command names only the asc; key 6, unit attention, comes from the fault kind.
    EXPECT_EQ(first.srb.SenseArea[2], 6);
    EXPECT_EQ(first.srb.SenseArea[12], 0x28);
    ExecRequest second(0, kTur, nullptr, 0, 0);
    EXPECT_EQ(second.Run(), SS_COMP);
}

TEST_F(Manager, ADelayedRequestStaysPendingThenCompletes) {
    ASSERT_EQ(Ctl({"fault", "D", "delay", "1000"}), "ok");
    uint8_t data[96] = {};
    ExecRequest r(0, kInquiry, data, 96);
    EXPECT_EQ(r.Submit(), SS_PENDING);
    // The emulator holds the answer back for a second of program time.
    EXPECT_EQ(r.Status(), SS_PENDING);
    // Byte 8 starts the INQUIRY vendor field. Still 0 here, it shows that the buffer is not filled
    // before the request completes.
    EXPECT_EQ(data[8], 0);
    EXPECT_EQ(r.event.Wait(60000), WaitResult::Signaled);
    EXPECT_EQ(r.Status(), SS_COMP);
    EXPECT_EQ(data[8], 'V');
}

TEST_F(Manager, AnAbortedRequestIsNeverWrittenAgain) {
    // A late answer is due after 300 ms; the abort must win and the block stay as we left it.
    ASSERT_EQ(Ctl({"fault", "D", "delay", "300"}), "ok");
    uint8_t data[96] = {};
    ExecRequest r(0, kInquiry, data, 96);
    ASSERT_EQ(r.Submit(), SS_PENDING);
    SRB_Abort abort{};
    abort.SRB_Cmd = SC_ABORT_SRB;
    abort.SRB_ToAbort = &r.srb;
    ASSERT_EQ(api.send(&abort), SS_COMP);
    EXPECT_EQ(abort.SRB_Status, SS_COMP);
    EXPECT_EQ(r.Status(), SS_ABORTED);

    // After the abort the block and buffer are the caller's again. The pattern makes a late write
    // visible, and the 600 ms sleep outlasts the 300 ms delay.
    std::memset(&r.srb, 0x5A, sizeof r.srb);
    std::memset(data, 0x5A, sizeof data);
    rvk::sync::SleepMs(600);
    ExecRequest later(0, kTur, nullptr, 0, 0); // the drive goes on serving
    EXPECT_EQ(later.Run(), SS_COMP);
    // Both blocks were filled whole by memset, so memcmp can compare padding bytes too.
    SRB_ExecSCSICmd poison;
    std::memset(&poison, 0x5A, sizeof poison);
    EXPECT_EQ(std::memcmp(&r.srb, &poison, sizeof poison), 0);
    for (uint8_t b : data)
        ASSERT_EQ(b, 0x5A);
    // The same abort block still points at r.srb, whose contents are now only the pattern.
    EXPECT_EQ(api.send(&abort), SS_ABORT_FAIL); // no longer pending
}

TEST_F(Manager, AHangingRequestEndsOnlyByItsAbort) {
    ASSERT_EQ(Ctl({"fault", "E", "hang"}), "ok");
    ExecRequest r(1, kTur, nullptr, 0, 0);
    ASSERT_EQ(r.Submit(), SS_PENDING);
    EXPECT_EQ(r.event.Wait(300), WaitResult::Timeout);
    EXPECT_EQ(r.Status(), SS_PENDING);
    SRB_Abort abort{};
    abort.SRB_Cmd = SC_ABORT_SRB;
    abort.SRB_ToAbort = &r.srb;
    EXPECT_EQ(api.send(&abort), SS_COMP);
    EXPECT_EQ(r.Status(), SS_ABORTED);
    // The log shows that the hanging command did reach the drive, and just once.
    EXPECT_EQ(Ctl({"log", "E"}), "cdb=000000000000 dir=none len=0\n");

    // Never submitted, so there is nothing to abort even though the block itself is valid.
    ExecRequest never(1, kTur, nullptr, 0, 0);
    SRB_Abort notPending{};
    notPending.SRB_Cmd = SC_ABORT_SRB;
    notPending.SRB_ToAbort = &never.srb;
    EXPECT_EQ(api.send(&notPending), SS_ABORT_FAIL);
}

TEST_F(Manager, ARequestPendingWhenTheEmulatorStopsEndsAsSelectionTimeout) {
    ASSERT_EQ(Ctl({"fault", "D", "hang"}), "ok");
    ExecRequest r(0, kTur, nullptr, 0, 0);
    ASSERT_EQ(r.Submit(), SS_PENDING);
    // The hang has no end of its own, so stopping the emulator is what must complete the request
    // and signal its event.
    emulator->Stop();
    EXPECT_EQ(r.event.Wait(60000), WaitResult::Signaled);
    EXPECT_EQ(r.Status(), SS_ERR);
    EXPECT_EQ(r.srb.SRB_HaStat, HASTAT_SEL_TO);
}

TEST_F(Manager, NoEventCompletesTheStatusButLeavesTheEventAlone) {
    ASSERT_EQ(Ctl({"fault", "D", "no-event"}), "ok");
    uint8_t data[96] = {};
    ExecRequest r(0, kInquiry, data, 96);
    ASSERT_EQ(r.Submit(), SS_PENDING);
    // The event cannot be waited on here, so the status is polled; the timeout below then proves
    // that the event stayed unset after completion.
    ASSERT_TRUE(WaitUntilEnded(r));
    EXPECT_EQ(r.Status(), SS_COMP);
    EXPECT_EQ(data[8], 'V');
    EXPECT_EQ(r.event.Wait(200), WaitResult::Timeout);
    ExecRequest next(0, kTur, nullptr, 0, 0);
    EXPECT_EQ(next.Run(), SS_COMP); // signalled again
}

TEST_F(Manager, ClearFaultsDisarmsEverything) {
    ASSERT_EQ(Ctl({"fault", "D", "hang", "count=5"}), "ok");
    ASSERT_EQ(Ctl({"fault", "D", "targstat", "8", "count=5"}), "ok");
    // The listing does not follow the order of arming: hang was armed first but comes second. Both
    // still have five uses left when cleared.
    EXPECT_EQ(Ctl({"faults", "D"}), "targstat count=5\nhang count=5\n");
    EXPECT_EQ(Ctl({"clear-faults", "D"}), "ok");
    ExecRequest r(0, kTur, nullptr, 0, 0);
    EXPECT_EQ(r.Run(), SS_COMP);
}

} // namespace
