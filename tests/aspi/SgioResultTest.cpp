/*
 * Feeds hand-made kernel results through MapSgioResult and compares the ASPI completion it returns
 * with an expected one, so no device is needed. Ran builds the outcome of a command that reached
 * the kernel and Failed builds one whose call gave an errno; both feed the table and the tests
 * after it. The table fixes one case per row, a sweep then checks the data bound over many
 * residuals, and the last test checks the text DescribeOutcome makes of the same kind of input.
 * The tests share only constant data, so their order does not matter.
 */
#include "SgioResult.h"
#include "aspi/Aspi.h"

#include <cerrno>
#include <gtest/gtest.h>

using namespace rvk::aspi::sgio;

namespace {

// One case: the outcome, the caller's data and sense room, and the completion expected. The fields
// are filled by position in kRows, so a change of their order must be made in every row too.
struct Row {
    const char* what;
    SgioOutcome in;
    uint32_t bufLen;
    // An upper bound on the sense bytes reported, next to what was written: 18 written with room
    // for 8 gives 8, while 5 written with room for 16 gives 5.
    uint8_t senseLen;
    AspiCompletion out;
};

// The residual is the part of dxfer that did not move, so 96 with a residual of 60 means 36 bytes
// arrived; a negative one means an over-run. Host and driver have the same type and stand side by
// side, so the compiler won't notice if they are swapped. The error field keeps its default, which
// marks the call itself as having gone through.
SgioOutcome Ran(uint8_t status, uint16_t host, uint16_t driver, uint32_t dxfer, int32_t resid,
                uint8_t sense = 0, uint8_t masked = 0) {
    SgioOutcome o;
    o.status = status;
    o.maskedStatus = masked;
    o.hostStatus = host;
    o.driverStatus = driver;
    o.dxferLen = dxfer;
    o.resid = resid;
    o.senseWritten = sense;
    return o;
}

SgioOutcome Failed(int error) {
    // These values would on their own read as a check condition with an over-run and 18 sense
    // bytes. The rows built from them expect zero data, zero sense and no target status, so a
    // mapping that looks at them before the errno fails the test.
    SgioOutcome o = Ran(0x02, kDidError, 0x08, 96, -4, 18);
    o.error = error; // whatever else is there was never filled by the kernel
    return o;
}

// Rows with two conditions at once fix the precedence: a host time-out with residual -4 reports
// the time-out, not the over-run, yet still counts 16 data bytes. An over-run and a check
// condition are both kept, in the host and target fields. Two rows fix how the status byte is
// derived: masked 0x01 shifted left by one gives 0x02, and 0x03 without its lowest bit gives 0x02
// as well.
const Row kRows[] = {
    {"full read", Ran(0, kDidOk, 0, 96, 0), 96, 16, {SS_COMP, HASTAT_OK, 0, 96, 0}},
    {"short answer is no error", Ran(0, kDidOk, 0, 96, 60), 96, 16, {SS_COMP, HASTAT_OK, 0, 36, 0}},
    {"no data phase", Ran(0, kDidOk, 0, 0, 0), 0, 16, {SS_COMP, HASTAT_OK, 0, 0, 0}},
    {"check condition with sense",
     Ran(0x02, kDidOk, kDriverSense, 0, 0, 18),
     0,
     16,
     {SS_ERR, HASTAT_OK, STATUS_CHKCOND, 0, 16}},
    {"sense bounded by SRB_SenseLen",
     Ran(0x02, kDidOk, kDriverSense, 0, 0, 18),
     0,
     8,
     {SS_ERR, HASTAT_OK, STATUS_CHKCOND, 0, 8}},
    {"sense bounded by what was written",
     Ran(0x02, kDidOk, kDriverSense, 0, 0, 5),
     0,
     16,
     {SS_ERR, HASTAT_OK, STATUS_CHKCOND, 0, 5}},
    {"status only in masked form",
     Ran(0, kDidOk, 0, 0, 0, 0, 0x01),
     0,
     16,
     {SS_ERR, HASTAT_OK, STATUS_CHKCOND, 0, 0}},
    {"reserved low status bit dropped",
     Ran(0x03, kDidOk, 0, 0, 0),
     0,
     16,
     {SS_ERR, HASTAT_OK, STATUS_CHKCOND, 0, 0}},
    {"target busy", Ran(0x08, kDidOk, 0, 0, 0), 0, 16, {SS_ERR, HASTAT_OK, STATUS_BUSY, 0, 0}},
    {"reservation conflict",
     Ran(0x18, kDidOk, 0, 0, 0),
     0,
     16,
     {SS_ERR, HASTAT_OK, STATUS_RESCONF, 0, 0}},
    {"queue full", Ran(0x28, kDidOk, 0, 0, 0), 0, 16, {SS_ERR, HASTAT_OK, STATUS_QUEUE_FULL, 0, 0}},
    {"no connect", Ran(0, kDidNoConnect, 0, 0, 0), 0, 16, {SS_ERR, HASTAT_SEL_TO, 0, 0, 0}},
    {"bad target", Ran(0, kDidBadTarget, 0, 0, 0), 0, 16, {SS_ERR, HASTAT_SEL_TO, 0, 0, 0}},
    {"transport disrupted",
     Ran(0, kDidTransportDisrupted, 0, 0, 0),
     0,
     16,
     {SS_ERR, HASTAT_SEL_TO, 0, 0, 0}},
    {"host time-out",
     Ran(0, kDidTimeOut, 0, 0, 0),
     0,
     16,
     {SS_ERR, HASTAT_COMMAND_TIMEOUT, 0, 0, 0}},
    {"mid-layer abort",
     Ran(0, kDidAbort, 0, 0, 0),
     0,
     16,
     {SS_ERR, HASTAT_COMMAND_TIMEOUT, 0, 0, 0}},
    {"bus busy", Ran(0, kDidBusBusy, 0, 0, 0), 0, 16, {SS_ERR, HASTAT_BUS_FREE, 0, 0, 0}},
    {"bus reset", Ran(0, kDidReset, 0, 0, 0), 0, 16, {SS_ERR, HASTAT_BUS_RESET, 0, 0, 0}},
    {"parity", Ran(0, kDidParity, 0, 0, 0), 0, 16, {SS_ERR, HASTAT_PARITY_ERROR, 0, 0, 0}},
    {"host internal error", Ran(0, kDidError, 0, 0, 0), 0, 16, {SS_ERR, HASTAT_PHASE_ERR, 0, 0, 0}},
    {"unknown host byte", Ran(0, 0x0B, 0, 0, 0), 0, 16, {SS_ERR, HASTAT_PHASE_ERR, 0, 0, 0}},
    {"driver time-out",
     Ran(0, kDidOk, kDriverTimeout, 0, 0),
     0,
     16,
     {SS_ERR, HASTAT_COMMAND_TIMEOUT, 0, 0, 0}},
    {"driver error", Ran(0, kDidOk, 0x04, 0, 0), 0, 16, {SS_ERR, HASTAT_PHASE_ERR, 0, 0, 0}},
    {"sense flag alone is no error",
     Ran(0, kDidOk, kDriverSense, 8, 0, 0),
     8,
     16,
     {SS_COMP, HASTAT_OK, 0, 8, 0}},
    {"over-run copies only the buffer",
     Ran(0, kDidOk, 0, 16, -8),
     16,
     16,
     {SS_ERR, HASTAT_DO_DU, 0, 16, 0}},
    {"over-run with check condition",
     Ran(0x02, kDidOk, kDriverSense, 16, -1, 18),
     16,
     16,
     {SS_ERR, HASTAT_DO_DU, STATUS_CHKCOND, 16, 16}},
    {"host error outranks over-run",
     Ran(0, kDidTimeOut, 0, 16, -4),
     16,
     16,
     {SS_ERR, HASTAT_COMMAND_TIMEOUT, 0, 16, 0}},
    {"residual beyond the transfer",
     Ran(0, kDidOk, 0, 16, 40),
     16,
     16,
     {SS_COMP, HASTAT_OK, 0, 0, 0}},
    {"transfer larger than the caller's buffer",
     Ran(0, kDidOk, 0, 64, 0),
     16,
     16,
     {SS_ERR, HASTAT_DO_DU, 0, 16, 0}},
    {"device not opened", Failed(ENOENT), 96, 16, {SS_ERR, HASTAT_SEL_TO, 0, 0, 0}},
    {"pass-through refused", Failed(EPERM), 96, 16, {SS_ERR, HASTAT_SEL_TO, 0, 0, 0}},
    {"not a device", Failed(ENOTTY), 96, 16, {SS_ERR, HASTAT_SEL_TO, 0, 0, 0}},
};

} // namespace

TEST(SgioResult, MapsEveryOutcomeOfTheTable) {
    for (const Row& row : kRows) {
        // The checks below don't stop the loop, so a failure needs the row's name to be traced to
        // its case.
        SCOPED_TRACE(row.what);
        AspiCompletion c = MapSgioResult(row.in, row.bufLen, row.senseLen);
        EXPECT_EQ(c.status, row.out.status);
        EXPECT_EQ(c.haStat, row.out.haStat);
        EXPECT_EQ(c.targStat, row.out.targStat);
        EXPECT_EQ(c.dataBytes, row.out.dataBytes);
        EXPECT_EQ(c.senseBytes, row.out.senseBytes);
    }
}

TEST(SgioResult, NeverMoreDataThanEitherBuffer) {
    // Whatever the residual says, the copy fits the caller's buffer and the bounce buffer.
    for (int32_t resid : {-100000, -1, 0, 1, 15, 16, 17, 100000}) {
        for (uint32_t bufLen : {0u, 1u, 8u, 16u}) {
            SCOPED_TRACE(testing::Message() << "resid " << resid << " bufLen " << bufLen);
            // The transfer length equals bufLen here, so the single upper bound below covers both
            // buffers.
            AspiCompletion c = MapSgioResult(Ran(0, kDidOk, 0, bufLen, resid), bufLen, 16);
            EXPECT_LE(c.dataBytes, bufLen);
            // Only the sign of the residual decides success. With bufLen 16, a residual of 17
            // moves nothing and still completes, while -1 is an error, even when bufLen is 0.
            EXPECT_EQ(c.status == SS_COMP, resid >= 0);
        }
    }
}

TEST(SgioResult, DescribesTheErrnoOrWhatTheKernelReported) {
    SgioOutcome notOpened = Failed(EACCES);
    // With the same kind of errno, this flag alone changes the text from "SG_IO failed" to "open
    // failed".
    notOpened.openFailed = true;
    // An errno without a known name, such as 4095, is printed as its number. Without an errno the
    // text lists the raw fields instead: status, host and driver in hex, residual, length and
    // sense count in decimal.
    const std::pair<SgioOutcome, const char*> cases[] = {
        {Failed(EPERM), "SG_IO failed: EPERM (Operation not permitted)"},
        {notOpened, "open failed: EACCES (Permission denied)"},
        {Failed(4095), "SG_IO failed: 4095 (unknown error)"},
        {Ran(0x02, kDidOk, kDriverSense, 96, 60, 18),
         "status 02 host 0000 driver 0008 resid 60 of 96 sense 18"},
        {Ran(0, kDidTimeOut, 0, 2352, 2352), "status 00 host 0003 driver 0000 resid 2352 of 2352 "
                                             "sense 0"},
    };
    for (const auto& [outcome, text] : cases)
        EXPECT_EQ(DescribeOutcome(outcome), text);
}
