/*
 * Scans scripted adapters and checks which devices end up in the list, with their texts, flags and
 * drive letters, then measures how long a failing command is repeated. The list tests share one
 * set-up of two adapters and four devices, and reach them through the CScsiDeviceList constructor,
 * which already scans. The retry tests call ExecuteWithRetry directly and count attempts in the
 * manager's log. Drive letters are state shared by the whole CScsiDevice class, so they are set
 * before each list test and withdrawn after it.
 */
#include "CAspiRequest.h"
#include "CScsiDevice.h"
#include "CScsiDeviceList.h"
#include "ScriptedFixture.h"
#include "sync/Clock.h"

#include <set>

using rvk::sync::NowMs;

namespace {
char g_letters[29];
int g_count = 0;

// CScsiDevice gets the addresses of both globals, so they must outlive the call. The count is
// taken from the stored copy and so matches the text even if it was cut to fit.
void SetLetters(const char* letters) {
    std::snprintf(g_letters, sizeof g_letters, "%s", letters);
    g_count = int(std::strlen(g_letters));
    CScsiDevice::SetCdromLetters(g_letters, &g_count);
}
} // namespace

class DeviceListTest : public ScriptedTest {
protected:
    void SetUp() override {
        ScriptedTest::SetUp();
        // Adapter 0: own id 3 and "0 targets", meaning 8. Adapter 1: own id 7.
        m.AddAdapter(3, 0);
        m.AddAdapter(7, 8);
        auto analyzer = MakeInquiry(5, "VARNET  ", "RVK CD ANALYZER ", "1.07");
        // Together 0x52: 32-bit wide, synchronous and command queuing. The bits for 16-bit wide
        // and soft reset stay clear, so a mixed-up mask shows in the scan test.
        analyzer[7] = 0x40 | 0x10 | 0x02;
        // Binary 1010: the low three bits give version 2, and the bit above them must be ignored.
        analyzer[2] = 0x0A; // ANSI version in the low 3 bits
        auto disk = MakeInquiry(0, "DISKCO  ", "FIXED DISK      ", "0001");
        auto plain = MakeInquiry(5, "ABC     ", "CDROM42         ", "2.00");
        auto other = MakeInquiry(5, "XYZ     ", "WRITER          ", "3.10");
        m.AddDevice(0, 0, 0, analyzer.data());
        m.AddDevice(0, 1, 0, disk.data());
        m.AddDevice(0, 5, 0, plain.data());
        m.AddDevice(1, 2, 0, other.data());
        // "E" is not mapped: its answer fails with zero address bits.
        m.SetLetter('D', AspiDriveAddress(SS_COMP, 0, 0));
        m.SetLetter('E', AspiDriveAddress(SS_NO_DEVICE, 0, 0));
        m.SetLetter('F', AspiDriveAddress(SS_COMP, 1, 2));
        // The unmapped E comes first on purpose. Its zero address bits equal the analyzer's
        // address 0, 0, 0, so ignoring the failed status would give the analyzer the letter E
        // instead of D.
        SetLetters("EDF");
    }
    void TearDown() override {
        // Letters left in place would carry over into later tests.
        CScsiDevice::SetCdromLetters(nullptr, nullptr);
        ScriptedTest::TearDown();
    }
};

TEST_F(DeviceListTest, ScanListsCdDevicesWithNamesRevisionsAndLetters) {
    CScsiDeviceList list(true, 5, false);
    EXPECT_TRUE(list.m_bAdapterCountKnown);
    EXPECT_EQ(list.m_adapterCount, 2u);
    // Four devices answer, but the disk has type 0 and the filter asks for type 5.
    ASSERT_EQ(list.m_deviceCount, 3u);

    CScsiDevice* analyzer = list.GetDevice(0);
    ASSERT_NE(analyzer, nullptr);
    EXPECT_EQ(analyzer->m_name, "VARNET RVK CD ANALYZER");
    EXPECT_EQ(analyzer->m_displayName, "VARNET RVK CD ANALYZER");
    EXPECT_EQ(analyzer->m_revision, "1.07");
    EXPECT_EQ(analyzer->m_type, 5u);
    EXPECT_EQ(analyzer->m_driveLetter, 'D');
    EXPECT_EQ(analyzer->m_ansiVersion, 2u);
    EXPECT_TRUE(analyzer->m_removable);
    EXPECT_TRUE(analyzer->m_wide32);
    EXPECT_FALSE(analyzer->m_wide16);
    EXPECT_TRUE(analyzer->m_sync);
    EXPECT_TRUE(analyzer->m_cmdQueue);
    EXPECT_FALSE(analyzer->m_softReset);

    CScsiDevice* plain = list.GetDevice(1);
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(plain->m_name, "ABC CDROM42");
    EXPECT_EQ(plain->m_driveLetter, 0); // no letter maps to it
    EXPECT_EQ(list.GetDevice(2)->m_driveLetter, 'F');
    EXPECT_EQ(list.GetDevice(3), nullptr);
    // Searching by address gives the record in the list itself, not a copy.
    EXPECT_EQ(list.FindDevice(1, 2, 0), list.GetDevice(2));
    EXPECT_EQ(list.FindDevice(0, 1, 0), nullptr); // the hard disk was filtered out

    ASSERT_NE(list.GetAdapterInfo(0), nullptr);
    // The adapter reported 0 targets, which is read as 8.
    EXPECT_EQ(list.GetAdapterInfo(0)->maxTargets, 8u);
    EXPECT_EQ(list.GetAdapterInfo(0)->scsiId, 3u);
    EXPECT_EQ(list.GetAdapterInfo(2), nullptr);

    // A set, because neither the order of the questions nor a repeated one matters here.
    std::set<int> asked;
    for (auto& e : m.Log(SC_GET_DEV_TYPE))
        if (e.ha == 0) asked.insert(e.target);
    EXPECT_EQ(asked, (std::set<int>{0, 1, 2, 4, 5, 6, 7})); // never its own id
}

TEST_F(DeviceListTest, RescanAddsNoDuplicatesAndTheFilterDecides) {
    CScsiDeviceList list(true, 5, false);
    // The constructor has already scanned, so this is the second pass. The result is the number of
    // devices listed, not of those newly added.
    EXPECT_EQ(list.Scan(5, false), 3u);
    EXPECT_EQ(list.m_deviceCount, 3u);
    // Already listed: the filter is checked against the record.
    EXPECT_EQ(list.AddDevice(0, 0, 0, 0), ASPI_NO_DEVICE);
    // A filter of -1 accepts any type, while the type 0 asked for above did not match the record.
    EXPECT_EQ(list.AddDevice(0, 0, 0, -1), ASPI_OK);
    // No device answers at target 6, so nothing can be added.
    EXPECT_EQ(list.AddDevice(0, 6, 0, 5), ASPI_NO_DEVICE);

    CScsiDeviceList all(true, -1, false);
    EXPECT_EQ(all.m_deviceCount, 4u);
    ASSERT_NE(all.FindDevice(0, 1, 0), nullptr);
    EXPECT_EQ(all.FindDevice(0, 1, 0)->m_type, 0u);
    all.Clear();
    EXPECT_EQ(all.m_deviceCount, 0u);
    EXPECT_EQ(all.GetDevice(0), nullptr);
}

TEST_F(DeviceListTest, AllLunsStopsAtTheFirstMissingLun) {
    auto lun1 = MakeInquiry(5, "ABC     ", "CDROM42         ", "2.00");
    m.AddDevice(0, 5, 1, lun1.data());
    CScsiDeviceList list(true, 5, true);
    EXPECT_EQ(list.m_deviceCount, 4u);
    EXPECT_NE(list.FindDevice(0, 5, 1), nullptr);
    // Counts the questions in the log, since the device count alone would not show a scan that
    // went on past the gap.
    int lunsAskedOfTarget5 = 0;
    for (auto& e : m.Log(SC_GET_DEV_TYPE))
        if (e.ha == 0 && e.target == 5) ++lunsAskedOfTarget5;
    EXPECT_EQ(lunsAskedOfTarget5, 3); // 0 and 1 found, 2 missing ends it
}

TEST_F(DeviceListTest, FailedInquiryAndFailedAdapterLeaveNothingListed) {
    // The low byte is the adapter count and the byte above it the status. Only two adapters were
    // added, so number 2 is announced but gives no information.
    m.SetSupportInfo((SS_COMP << 8) | 3); // a third adapter that does not answer
    ScriptedReply fail = SenseReply(0x04, 0x44, 0x00, 1);
    // Ties the failure to INQUIRY, so the device type questions before it do not use it up.
    fail.opcode = 0x12;
    m.QueueReply(&fail); // the first INQUIRY, of the analyzer, fails
    CScsiDeviceList list(true, 5, false);
    EXPECT_EQ(list.m_adapterCount, 3u);
    // The failure applies once. The analyzer is lost, but the two later CD devices are still
    // listed and the scan does not stop.
    EXPECT_EQ(list.m_deviceCount, 2u);
    EXPECT_EQ(list.FindDevice(0, 0, 0), nullptr);
}

TEST(InquiryText, TrailingBlanksAreCutButNeverTheFirstCharacter) {
    struct {
        const char* bytes;
        // Passed separately because one text contains a zero byte, where the result must end.
        size_t length;
        const char* expected;
    } cases[] = {
        {"ABC     ", 8, "ABC"},
        {"        ", 8, " "},
        {"A\tB \r\n  ", 8, "A\tB"},
        {"AB\0CD   ", 8, "AB"},
        {"AB\xA0", 3, "AB\xA0"}, // not white space below 0x80
        {"RVK CD ANALYZER ", 16, "RVK CD ANALYZER"},
    };
    // Text of blanks alone keeps one of them, so a field that is not empty never becomes an empty
    // string.
    for (auto& c : cases)
        EXPECT_EQ(TrimInquiryText(reinterpret_cast<const uint8_t*>(c.bytes), c.length), c.expected);
}

// The retry loop, on the scaled clock.
struct RetryCase {
    const char* name;
    ScriptedReply reply;
    AspiStatus expected;
    // A maximum of 1000000 means no real limit: there only the elapsed time is bounded.
    int minAttempts, maxAttempts;
    uint64_t minMs, maxMs; // program time
};

// One adapter with one device at 0, 0, 0, the address that the repeated command uses.
class RetryTest : public ScriptedTest {
protected:
    void SetUp() override {
        ScriptedTest::SetUp();
        m.AddAdapter(7, 8);
        auto inq = MakeInquiry(5, "VARNET  ", "RVK CD ANALYZER ", "1.00");
        m.AddDevice(0, 0, 0, inq.data());
    }
};

TEST_F(RetryTest, EachCauseIsRepeatedUntilItsWindow) {
    // Fails once and then gives way to a good answer, hence exactly two attempts. The replies made
    // with -1 below repeat without end, so there the retry loop itself has to stop.
    ScriptedReply goodAfterUa = SenseReply(6, 0x29, 0, 1);
    // Each cause has its own window: about 2 s for unit attention, 3 s for a bus reset, 4 s for a
    // busy manager and somewhat over 30 s for a busy target, a full queue or a drive becoming
    // ready. Those long ones allow 16 to 34 attempts, so they must pause roughly one to two
    // seconds between tries. Causes with one attempt are final at once, and recovered sense counts
    // as success.
    const RetryCase cases[] = {
        {"unit attention", SenseReply(6, 0x28, 0, -1), 1, 3, 1000000, 2000, 3600},
        {"unit attention once", goodAfterUa, 0, 2, 2, 0, 500},
        {"becoming ready", SenseReply(2, 0x04, 0x01, -1), 1, 16, 34, 31000, 35000},
        {"not ready", SenseReply(2, 0x3A, 0, -1), 1, 1, 1, 0, 500},
        {"recovered", SenseReply(1, 0x17, 0, -1), 0, 1, 1, 0, 500},
        {"deferred sense", SenseReply(6, 0x29, 0, -1, 0x71), 1, 1, 1, 0, 500},
        {"illegal request", SenseReply(5, 0x20, 0, -1), 1, 1, 1, 0, 500},
        {"target busy", StatusReply(SS_ERR, 0, STATUS_BUSY, -1), 20, 16, 34, 31000, 35000},
        {"queue full", StatusReply(SS_ERR, 0, STATUS_QUEUE_FULL, -1), 22, 16, 34, 31000, 35000},
        {"manager busy", StatusReply(SS_ASPI_IS_BUSY, 0, 0, -1), 8, 3, 1000000, 4000, 5600},
        {"bus reset", StatusReply(SS_ERR, HASTAT_BUS_RESET, 0, -1), 17, 3, 1000000, 3000, 4600},
        {"command time-out", StatusReply(SS_ERR, HASTAT_COMMAND_TIMEOUT, 0, -1), 15, 1, 1, 0, 500},
    };
    for (const RetryCase& c : cases) {
        // The cases that must not wait at all run on the real clock, where a busy machine's
        // delays stay far below their bound; the waiting ones go faster, but not so fast that
        // a busy machine's delays, scaled up with them, cross their bound.
        SetTimeScale(c.minMs == 0 ? 1 : 10);
        // The previous reply may repeat without end and its attempts are still in the log, so both
        // must go before this case is counted.
        m.Reset();
        m.AddAdapter(7, 8);
        auto inq = MakeInquiry(5, "VARNET  ", "RVK CD ANALYZER ", "1.00");
        m.AddDevice(0, 0, 0, inq.data());
        m.QueueReply(&c.reply);
        // A fresh record with no device attached is enough, since the request carries the address.
        CScsiDevice record;
        CAspiRequest r;
        r.Init(SC_EXEC_SCSI_CMD, 0, 0, 0);
        static const uint8_t tur[6] = {};
        r.SetCdb(tur, 6);
        // Program time, like the bounds in the table, so the same limits hold at either scale. A
        // window of 31 s takes about 3.1 s of real time at scale 10.
        uint64_t t0 = NowMs();
        EXPECT_EQ(record.ExecuteWithRetry(r, 1000), c.expected) << c.name;
        uint64_t took = NowMs() - t0;
        int attempts = int(m.Log(SC_EXEC_SCSI_CMD).size());
        EXPECT_GE(attempts, c.minAttempts) << c.name;
        EXPECT_LE(attempts, c.maxAttempts) << c.name;
        EXPECT_GE(took, c.minMs) << c.name;
        EXPECT_LE(took, c.maxMs) << c.name;
    }
}
