/*
 * These tests drive a SCSI device object against a scripted ASPI layer. The first two need no
 * device: they check how status and sense bytes become a result code, and how that code becomes
 * text. The rest attach to a record found by a device list, queue replies for coming commands,
 * then compare the returned result, the stored result and the log of what was sent. A device must
 * be attached before its commands can reach the drive.
 */
#include "ScsiBaseDevice.h"
#include "CScsiDevice.h"
#include "CScsiDeviceList.h"
#include "ScriptedFixture.h"

#include <atomic>
#include <thread>

// One row of the decoding table; sense bytes a row does not list are zero.
struct SenseCase {
    AspiStatus aspi;
    std::array<uint8_t, 7> sense; // bytes 0-6
    ScsiResult expected;
};

TEST(ScsiBaseDevice, DecodeSense) {
    // The sense key, the low four bits of byte 2, lands in bits 16 to 19 of the result: key 5
    // gives 0x50000. Flag bits in the same byte have codes of their own, from 0x100000 up. Sense
    // counts only with ASPI status 1, so the first row gives 0 despite its key 5.
    const SenseCase cases[] = {
        {0, {0x70, 0, 0x05}, 0},
        {1, {0x70, 0, 0x01}, 0},       // recovered error is success
        {1, {0xF0, 0, 0x02}, 0x20000}, // valid bit ignored
        {1, {0x71, 0, 0x03}, 0x30000}, // deferred
        {1, {0x70, 0, 0x05}, 0x50000},
        {1, {0x70, 0, 0x0F}, 0xF0000},
        {1, {0x70, 0, 0xC0}, 0x110000}, // EOM wins over filemark
        {1, {0x70, 0, 0x80}, 0x100000},
        {1, {0x70, 0, 0x20, 0x00, 0x00, 0x00, 0x10}, 0}, // ILI, positive information
        {1, {0x70, 0, 0x20, 0xFF, 0xFF, 0xFF, 0xF0}, 0x120000},
        {1, {0x70, 0, 0x00}, 0},
        {1, {0x72, 0, 0x05}, 0x140000}, // descriptor format
        {2, {}, 0x140000},
        {25, {}, 0x140000},
        {26, {}, 0x150000},
    };
    for (const SenseCase& c : cases) {
        ScsiBaseDevice d;
        d.m_aspiStatus = c.aspi;
        std::memcpy(d.m_sense, c.sense.data(), c.sense.size());
        EXPECT_EQ(d.DecodeSense(), c.expected) << std::hex << "aspi " << c.aspi << " byte0 "
                                               << int(c.sense[0]) << " byte2 " << int(c.sense[2]);
    }
}

TEST(ScsiBaseDevice, FormatSenseText) {
    char out[200];
    ScsiBaseDevice::FormatSenseText(0x50000, out, sizeof out);
    EXPECT_STREQ(out, "Error code:  50000\r\nDescription: Illegal Request\r\nASC: 00 ASQ: 00");
    // The code is printed in hex with at least four digits, so 0 becomes 0000 while 0x50000 keeps
    // its five.
    ScsiBaseDevice::FormatSenseText(0, out, sizeof out);
    EXPECT_STREQ(out, "Error code:  0000\r\nDescription: No Sense\r\nASC: 00 ASQ: 00");
    ScsiBaseDevice::FormatSenseText(0x160000, out, sizeof out);
    EXPECT_STREQ(out, "Error code:  160000\r\nDescription: Unknown\r\nASC: 00 ASQ: 00");
    ScsiBaseDevice::FormatSenseText(0x150000, out, sizeof out);
    EXPECT_NE(std::strstr(out, "Description: Unknown\r\n"), nullptr);
    ScsiBaseDevice::FormatSenseText(0x140000, out, sizeof out);
    EXPECT_NE(std::strstr(out, "Description: Driver Error\r\n"), nullptr);

    char small[8];
    std::memset(small, 'x', sizeof small);
    ScsiBaseDevice::FormatSenseText(0x20000, small, 1);
    EXPECT_EQ(small[0], 'x'); // too small: untouched
    // Eight bytes hold seven characters and the terminator, so the text is cut after "Error c".
    ScsiBaseDevice::FormatSenseText(0x20000, small, 8);
    EXPECT_STREQ(small, "Error c");
    ScsiBaseDevice::FormatSenseText(0x20000, nullptr, 8); // no crash
}

// Puts one scripted device on the bus and finds it through a real list. The list is a member so
// that it stays alive while the tests use the record taken from it.
class BaseDeviceTest : public ScriptedTest {
protected:
    void SetUp() override {
        ScriptedTest::SetUp();
        m.AddAdapter(7, 8);
        inquiry = MakeInquiry(5, "VARNET  ", "RVK CD ANALYZER ", "1.07");
        m.AddDevice(0, 0, 0, inquiry.data());
        list = std::make_unique<CScsiDeviceList>(true, 5, false);
        ASSERT_EQ(list->m_deviceCount, 1u);
        record = list->GetDevice(0);
    }
    std::array<uint8_t, 96> inquiry;
    std::unique_ptr<CScsiDeviceList> list;
    CScsiDevice* record = nullptr;
};

TEST_F(BaseDeviceTest, AttachReadsInquiryAndDetachKeepsTheLastResult) {
    ScsiBaseDevice d;
    EXPECT_EQ(d.Attach(nullptr), 0x140000u);
    EXPECT_EQ(d.m_result, 0x140000u);
    // Detach returns the stored result, here still the one left by the failed Attach.
    EXPECT_EQ(d.Detach(), 0x140000u);

    d.m_result = 0;
    EXPECT_EQ(d.Attach(record), 0u);
    EXPECT_TRUE(d.m_bAttached);
    EXPECT_EQ(std::memcmp(d.m_inquiry, inquiry.data(), 96), 0);
    // A marker value: the refused second Attach returns its own error, and the marker shows that
    // m_result was not overwritten by it.
    d.m_result = 0x30000;
    EXPECT_EQ(d.Attach(record), 0x140000u); // already attached
    EXPECT_EQ(d.m_result, 0x30000u);        // and not stored
    EXPECT_EQ(d.Detach(), 0x30000u);
    EXPECT_FALSE(d.m_bAttached);
    EXPECT_EQ(d.m_pRecord, nullptr);
    EXPECT_EQ(d.TestUnitReady(), 0x140000u); // nothing is sent without a record
}

TEST_F(BaseDeviceTest, FailedAttachStaysDetachedAndInquiryHandsBackZeroes) {
    // Sense key 4 makes the expected result 0x40000. The opcode ties the reply to INQUIRY, the
    // command Attach sends. The first Attach uses the reply up, so the second succeeds and the
    // reply has to be queued again for the direct Inquiry call.
    ScriptedReply fail = SenseReply(4, 0x44, 0, 1);
    fail.opcode = 0x12;
    m.QueueReply(&fail);
    ScsiBaseDevice d;
    EXPECT_EQ(d.Attach(record), 0x40000u);
    EXPECT_FALSE(d.m_bAttached);
    EXPECT_EQ(d.m_pRecord, nullptr);

    ASSERT_EQ(d.Attach(record), 0u);
    m.QueueReply(&fail);
    uint8_t buffer[300];
    // A non-zero fill tells bytes that Inquiry cleared from bytes it never touched.
    std::memset(buffer, 0xAA, sizeof buffer);
    EXPECT_EQ(d.Inquiry(buffer, 300), 0x40000u);
    for (int i = 0; i < 255; ++i)
        ASSERT_EQ(buffer[i], 0) << i;
    EXPECT_EQ(buffer[255], 0xAA); // at most 255 bytes
    auto log = m.Log(SC_EXEC_SCSI_CMD);
    ASSERT_FALSE(log.empty());
    // The length field checked here is a single byte, so a request for 300 is sent as 255, in the
    // command block and as the transfer length alike.
    EXPECT_EQ(log.back().cdb[4], 255);
    EXPECT_EQ(log.back().bufferLength, 255u);
    EXPECT_EQ(log.back().flags & (SRB_DIR_IN | SRB_DIR_OUT), SRB_DIR_IN);
}

TEST_F(BaseDeviceTest, ExecuteCdbSendsTheBlockAndKeepsTheSense) {
    ScsiBaseDevice d;
    ASSERT_EQ(d.Attach(record), 0u);
    ScriptedReply medium = SenseReply(3, 0x11, 0x05, 1);
    // Sense bytes 3 to 6 form the information field, most significant byte first: 00 01 02 03
    // reads back as 0x00010203.
    medium.sense[3] = 0x00;
    medium.sense[4] = 0x01;
    medium.sense[5] = 0x02;
    medium.sense[6] = 0x03;
    m.QueueReply(&medium);
    // A READ(10) for one block at address 0x1000.
    const uint8_t cdb[10] = {0x28, 0, 0, 0, 0x10, 0, 0, 0, 1, 0};
    uint8_t data[2048];
    EXPECT_EQ(d.ExecuteCdb(cdb, 10, data, sizeof data, SRB_DIR_IN, 1000), 0x30000u);
    EXPECT_EQ(d.m_aspiStatus, ASPI_CHECK_CONDITION);
    // Byte 12 holds the additional sense code given to SenseReply, so more than the seven bytes
    // used for decoding is kept.
    EXPECT_EQ(d.m_sense[12], 0x11);
    EXPECT_EQ(d.GetSenseInformation(), 0x00010203u);
    auto log = m.Log(SC_EXEC_SCSI_CMD);
    ASSERT_FALSE(log.empty());
    EXPECT_EQ(std::memcmp(log.back().cdb, cdb, 10), 0);
    EXPECT_EQ(log.back().cdbLength, 10);
    EXPECT_EQ(log.back().bufferLength, 2048u);
    EXPECT_EQ(log.back().flags & (SRB_DIR_IN | SRB_DIR_OUT), SRB_DIR_IN);
    EXPECT_TRUE(log.back().flags & SRB_EVENT_NOTIFY);
}

TEST_F(BaseDeviceTest, TestUnitReadyNeverWaitsAndRestoresTheRetryTimeouts) {
    ScsiBaseDevice d;
    ASSERT_EQ(d.Attach(record), 0u);
    // The record's retry timeouts as they must stand after every call, whether it fails or
    // succeeds.
    const uint32_t before[6] = {3000, 2000, 1000, 30000, 0, 30000};
    // Two kinds of failure: a check condition with sense key 2, and a busy status that brings no
    // sense key.
    for (auto reply : {SenseReply(2, 0x04, 0x01, 1), StatusReply(SS_ERR, 0, STATUS_BUSY, 1)}) {
        m.QueueReply(&reply);
        // Counted before the call because the log already holds earlier commands, such as the
        // INQUIRY from Attach.
        int sent = int(m.Log(SC_EXEC_SCSI_CMD).size());
        ScsiResult r = d.TestUnitReady();
        EXPECT_NE(r, 0u);
        EXPECT_EQ(d.m_result, r);
        EXPECT_EQ(int(m.Log(SC_EXEC_SCSI_CMD).size()), sent + 1); // asked once, not retried
        for (int i = 0; i < 6; ++i)
            EXPECT_EQ(record->m_retryTimeouts[i], before[i]);
    }
    EXPECT_EQ(d.TestUnitReady(), 0u);
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(record->m_retryTimeouts[i], before[i]);
}

TEST_F(BaseDeviceTest, TestUnitReadyTakesItsOwnMutexAgainAndThreadsAreSerialised) {
    ScsiBaseDevice d;
    ASSERT_EQ(d.Attach(record), 0u);
    // The test holds the device's mutex itself, so TestUnitReady succeeds only if the owning
    // thread may lock it again.
    ASSERT_EQ(d.m_mutex.Lock(0), 0);
    EXPECT_EQ(d.TestUnitReady(), 0u); // held by this thread already
    EXPECT_EQ(d.m_mutex.Unlock(), 0);

    ScriptedReply slow = StatusReply(SS_COMP, 0, 0, -1);
    // The delay keeps a command in progress long enough for the other thread to run into it.
    slow.delayMs = 30;
    m.QueueReply(&slow);
    // Atomic because both threads may increment it; the expectations are checked after the joins,
    // on the main thread.
    std::atomic<int> failures{0};
    auto work = [&] {
        for (int i = 0; i < 5; ++i)
            if (d.TestUnitReady() != 0) ++failures;
    };
    std::thread a(work), b(work);
    a.join();
    b.join();
    EXPECT_EQ(failures, 0);
    // The highest number of commands in progress at once: 2 would mean that the threads overlapped
    // inside the device.
    EXPECT_EQ(m.MaxConcurrent(), 1);
}
