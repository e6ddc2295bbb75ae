/*
 * Checks how a request turns its status bytes into one result code, what it copies in and out, and
 * how Execute waits, polls and aborts. The first tests fill the request by hand; the timed ones
 * send it to a scripted manager that can delay its answer, withhold the completion signal or never
 * finish. Their bounds are in program time, read through NowMs.
 */
#include "CAspiRequest.h"
#include "ScriptedFixture.h"
#include "sync/Clock.h"

using rvk::sync::kInfinite;
using rvk::sync::NowMs;

struct ResultCase {
    uint8_t status, haStat, targStat, sense0;
    AspiStatus expected;
};

// The bytes are judged in order: request status, host adapter status, target status, then sense.
// Completed with 0x11, 0x02 and 0x70 in the other bytes still gives 0, and an error with adapter
// status 0x0C gives 25 although the target status 0x02 alone would give 1.
TEST(AspiRequest, ResultCodeFromTheThreeStatusBytes) {
    const ResultCase cases[] = {
        {SS_PENDING, 0, 0, 0, 0},
        {SS_COMP, 0x11, 0x02, 0x70, 0},
        {SS_ABORTED, 0, 0, 0, 2},
        {SS_ABORT_FAIL, 0, 0, 0, 2},
        {0x80, 0, 0, 0, 3},
        {0x81, 0, 0, 0, 4},
        {0x82, 0, 0, 0, 5},
        {0xE0, 0, 0, 0, 6},
        {0xE4, 0, 0, 0, 7},
        {0xE5, 0, 0, 0, 8},
        {0xE6, 0, 0, 0, 9},
        {0xE8, 0, 0, 0, 25},
        {0x05, 0, 0, 0, 25},
        {SS_ERR, 0x11, 0, 0, 10},
        {SS_ERR, 0x12, 0, 0, 11},
        {SS_ERR, 0x13, 0, 0, 12},
        {SS_ERR, 0x14, 0, 0, 13},
        {SS_ERR, 0x09, 0, 0, 14},
        {SS_ERR, 0x0B, 0, 0, 15},
        {SS_ERR, 0x0D, 0, 0, 16},
        {SS_ERR, 0x0E, 0, 0, 17},
        {SS_ERR, 0x0F, 0, 0, 18},
        {SS_ERR, 0x10, 0, 0, 19},
        {SS_ERR, 0x01, 0, 0, 25},
        {SS_ERR, 0x0C, 0x02, 0, 25},
        {SS_ERR, 0, 0x08, 0, 20},
        {SS_ERR, 0, 0x18, 0, 21},
        {SS_ERR, 0, 0x28, 0, 22},
        {SS_ERR, 0, 0x02, 0, 1},
        {SS_ERR, 0, 0x04, 0, 25},
        // Ended with an error but good target status: the sense decides.
        {SS_ERR, 0, 0, 0x00, 0},
        {SS_ERR, 0, 0, 0x70, 1},
    };
    for (const ResultCase& c : cases) {
        // A new request for each case keeps bytes of the previous one from deciding the result.
        CAspiRequest r;
        r.Init(SC_EXEC_SCSI_CMD, 0, 0, 0);
        r.Exec().SRB_Status = c.status;
        r.Exec().SRB_HaStat = c.haStat;
        r.Exec().SRB_TargStat = c.targStat;
        r.Exec().SenseArea[0] = c.sense0;
        EXPECT_EQ(r.GetResultCode(), c.expected)
            << std::hex << "status " << int(c.status) << " ha " << int(c.haStat) << " target "
            << int(c.targStat) << " sense " << int(c.sense0);
    }
}

TEST(AspiRequest, InitKeepsTheAddressOnlyForDeviceCommandsAndClampsCdbAndSense) {
    CAspiRequest r;
    // An adapter inquiry keeps adapter 3 but drops target 5; the device command below, given the
    // same arguments, keeps both.
    r.Init(SC_HA_INQUIRY, 3, 5, 1);
    EXPECT_EQ(r.Exec().SRB_HaId, 3);
    EXPECT_EQ(r.Exec().SRB_Target, 0);
    r.Init(SC_EXEC_SCSI_CMD, 3, 5, 1);
    EXPECT_EQ(r.Exec().SRB_Target, 5);
    EXPECT_EQ(r.Exec().SRB_Lun, 1);
    uint8_t cdb[20];
    for (int i = 0; i < 20; ++i)
        cdb[i] = uint8_t(i + 1);
    r.SetCdb(cdb, 20);
    // Byte i of the source holds i + 1, so the value 16 at index 15 shows that the last byte that
    // fits was copied.
    EXPECT_EQ(r.Exec().SRB_CDBLen, 16);
    EXPECT_EQ(r.Exec().CDBByte[15], 16);
    r.Exec().SenseArea[15] = 0x5A;
    uint8_t sense[20];
    std::memset(sense, 0xEE, sizeof sense);
    r.GetSense(sense, 20);
    EXPECT_EQ(sense[15], 0x5A);
    EXPECT_EQ(sense[16], 0xEE); // never more than the 16-byte sense area
}

class AspiRequestTiming : public ScriptedTest {
protected:
    void SetUp() override {
        ScriptedTest::SetUp();
        m.AddAdapter(7, 8);
        auto inq = MakeInquiry(5, "VARNET  ", "RVK CD ANALYZER ", "1.00");
        m.AddDevice(0, 0, 0, inq.data());
    }
    // Builds a reply that ends as completed after delayMs, or never when that is -1. With signal 0
    // it ends without telling the waiting caller.
    static ScriptedReply Hang(int32_t delayMs, int32_t signal = 1) {
        ScriptedReply r = StatusReply(SS_COMP, 0, 0);
        r.delayMs = delayMs;
        r.signal = signal;
        return r;
    }
    CAspiRequest MakeTur() {
        CAspiRequest r;
        r.Init(SC_EXEC_SCSI_CMD, 0, 0, 0);
        // Six zero bytes are the TEST UNIT READY command, which transfers no data.
        static const uint8_t tur[6] = {};
        r.SetCdb(tur, 6);
        return r;
    }
};

// The manager learns how long the caller waits, so that it can give the drive as long.
TEST_F(AspiRequestTiming, TheRequestCarriesItsTimeOutToTheManager) {
    // The time is rounded up to whole seconds, 1500 ms becoming 2, so the manager never gets less
    // than the caller waits. An infinite wait has a value of its own.
    const struct {
        uint32_t waitMs;
        uint16_t field;
    } cases[] = {{1000, 1}, {1500, 2}, {120000, 120}, {7200000, 7200}, {kInfinite, kAspiNoTimeout}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.waitMs);
        // Empties the log, so that exactly one entry is expected per round; the adapter and device
        // have to be added again afterwards.
        m.Reset();
        m.AddAdapter(7, 8);
        auto inq = MakeInquiry(5, "VARNET  ", "RVK CD ANALYZER ", "1.00");
        m.AddDevice(0, 0, 0, inq.data());
        m.DefaultGood(1);
        CAspiRequest r = MakeTur();
        EXPECT_EQ(r.Execute(c.waitMs), ASPI_OK);
        const auto log = m.Log(SC_EXEC_SCSI_CMD);
        ASSERT_EQ(log.size(), 1u);
        EXPECT_EQ(log[0].timeoutSec, c.field);
    }
}

TEST_F(AspiRequestTiming, NeverCompletingRequestIsAbortedWithinItsBounds) {
    ScriptedReply hang = Hang(-1);
    m.QueueReply(&hang);
    CAspiRequest r = MakeTur();
    uint64_t t0 = NowMs();
    EXPECT_EQ(r.Execute(1000), ASPI_ABORTED);
    uint64_t took = NowMs() - t0;
    // 1 s of waiting, then polling until more than 2 whole seconds have passed.
    EXPECT_GE(took, 3000u);
    EXPECT_LT(took, 5500u);
    EXPECT_EQ(m.AbortCount(), 1);
    // The abort has also ended the hung request, so the manager holds nothing that refers to it
    // any more.
    EXPECT_EQ(m.PendingCount(), 0);
}

TEST_F(AspiRequestTiming, InfiniteTimeoutWaitsAndNeverAborts) {
    // Longer than the waits of the neighbouring tests, yet the reply is awaited and its own result
    // returned.
    ScriptedReply slow = Hang(2500);
    m.QueueReply(&slow);
    CAspiRequest r = MakeTur();
    EXPECT_EQ(r.Execute(kInfinite), ASPI_OK);
    EXPECT_EQ(m.AbortCount(), 0);
}

TEST_F(AspiRequestTiming, UnsignalledCompletionIsFoundByThePoll) {
    // The reply ends at 1500 ms: after the wait of 1000 ms has run out, but before polling gives
    // up at about 3000 ms. The result is therefore the reply's own status, not an abort.
    ScriptedReply quiet = Hang(1500, 0);
    quiet.status = SS_ERR;
    quiet.targStat = STATUS_BUSY;
    m.QueueReply(&quiet);
    CAspiRequest r = MakeTur();
    EXPECT_EQ(r.Execute(1000), ASPI_TARGET_BUSY);
    EXPECT_EQ(m.AbortCount(), 0);
}

TEST_F(AspiRequestTiming, AbortThatNeverEndsReportsAbortedAndAnAbortIsNeverAbortedAgain) {
    // Now the abort hangs as well. Execute must still return, and the lower bound is 3 s for the
    // request plus 4 s for its abort.
    m.AbortsStayPending(1);
    ScriptedReply hang = Hang(-1);
    m.QueueReply(&hang);
    CAspiRequest r = MakeTur();
    uint64_t t0 = NowMs();
    EXPECT_EQ(r.Execute(1000), ASPI_ABORTED);
    EXPECT_GE(NowMs() - t0, 7000u); // plus up to 4 s waiting for the abort
    EXPECT_EQ(m.AbortCount(), 1);

    CAspiRequest abort;
    abort.Init(SC_ABORT_SRB, 0, 0, 0);
    abort.Execute(1000);
    EXPECT_EQ(m.AbortCount(), 2); // itself, never an abort of the abort
    // Done while r and abort still exist, because neither the hung request nor the aborts have
    // ended.
    m.Reset();
}
