/*
 * Runs the drive objects against a scripted SCSI manager and compares the requests they send, the
 * replies they decode and the state they keep. The fixture puts two analyzers on the manager and
 * lists them; a test attaches a drive to a list entry, calls a method and reads the newest logged
 * request. Special replies are queued before the call that takes them, and a default good answer
 * covers the rest. Media mode and the old TOC form outlive a drive, so teardown puts them back.
 */
#include "CMasterDrive.h"
#include "CRVKDevice.h"
#include "CScsiDevice.h"
#include "CScsiDeviceList.h"
#include "MediaMode.h"
#include "ScriptedFixture.h"
#include "framework/MessageBoxScript.h"

#include <functional>

namespace {

// Joins the bytes with single spaces and none in front, so {0x43, 0x00} gives "43 00"; n of 0
// gives an empty string.
std::string Hex(const uint8_t* p, size_t n) {
    std::string s;
    // Holds a space, two digits and the terminator, which is just what the longer format writes.
    char b[4];
    for (size_t i = 0; i < n; ++i) {
        std::snprintf(b, sizeof b, i ? " %02X" : "%02X", p[i]);
        s += b;
    }
    return s;
}

} // namespace

class DriveTest : public ScriptedTest {
protected:
    void SetUp() override {
        ScriptedTest::SetUp();
        m.DefaultGood(1);
        m.AddAdapter(7, 8);
        auto analyzer = MakeInquiry(5, "VARNET  ", "RVK CD ANALYZER ", "1.07");
        m.AddDevice(0, 0, 0, analyzer.data());
        // Same adapter and target, but LUN 1: list entry 1 is the drive for the LUN tests.
        m.AddDevice(0, 0, 1, analyzer.data());
        list = std::make_unique<CScsiDeviceList>(true, 5, true);
        // A fatal failure in SetUp keeps the test body from running, so tests may use entries 0
        // and 1 without checking.
        ASSERT_EQ(list->m_deviceCount, 2u);
    }
    // Both settings are shared by all drives in the process. Resetting them here rather than in
    // the test also covers a test that stops early at an ASSERT.
    void TearDown() override {
        MediaMode = kMediaCd;
        CRVKDevice::SetOldTocForm(false);
        ScriptedTest::TearDown();
    }
    // Newest command request. With nothing logged it gives an empty entry, so a comparison fails
    // instead of back() being called on an empty log.
    ScriptedLogEntry Last() {
        auto log = m.Log(SC_EXEC_SCSI_CMD);
        return log.empty() ? ScriptedLogEntry{} : log.back();
    }
    // Uses the logged length, so a block of the wrong size (6, 10 or 12 bytes) shows up as a
    // mismatch too.
    std::string LastCdb() {
        ScriptedLogEntry e = Last();
        return Hex(e.cdb, e.cdbLength);
    }
    rvk::framework::MessageBoxScript boxes;
    // Lives in the fixture and so outlasts the drives, which are locals of the test bodies.
    std::unique_ptr<CScsiDeviceList> list;
};

// One row of the command table. The pointer handed to run is the test's output buffer; rows whose
// method has no output argument ignore it.
struct CommandCase {
    const char* name;
    std::function<ScsiResult(CRVKDevice&, uint8_t*)> run;
    const char* cdb;
    // Size of the request's data buffer, which can differ from the length inside the block:
    // ReadDiscStructure 1 has 08 04 (2052) in its block but a buffer of 8.
    uint32_t length;
    uint8_t direction; // SRB_DIR_IN, SRB_DIR_OUT or 0
    uint32_t timeout;
};

TEST_F(DriveTest, EveryAnalyzerCommandSendsItsBlock) {
    uint32_t a = 0, b = 0;
    // Numbers are big-endian: sector 150 is 00 00 00 96. A TOC request for 4000 bytes is cut to
    // 1203 (04 B3), while 804 (03 24) passes unchanged. In CD mode the blank scan takes minute,
    // second and frame in plain binary: 4501 is 1 x 4500 + 1, hence 01 00 01, and 335252 is
    // 74:30:02, hence 4A 1E 02. Bulk reads are sized by sector: 2352 bytes raw or audio, 2048
    // data, 96 subcode.
    const CommandCase cases[] = {
        {"ReadCapacity", [&](CRVKDevice& d, uint8_t*) { return d.ReadCapacity(&a, &b); },
         "25 00 00 00 00 00 00 00 00 00", 8, SRB_DIR_IN, 1000},
        {"ReadFullToc 4000",
         [](CRVKDevice& d, uint8_t* o) { return d.ReadFullToc(1, o, 4000, nullptr); },
         "43 00 02 00 00 00 01 04 B3 00", 1203, SRB_DIR_IN, 1000},
        {"ReadFullToc 804",
         [](CRVKDevice& d, uint8_t* o) { return d.ReadFullToc(2, o, 804, nullptr); },
         "43 00 02 00 00 00 02 03 24 00", 804, SRB_DIR_IN, 1000},
        {"ReadAtip", [](CRVKDevice& d, uint8_t* o) { return d.ReadAtip(o); },
         "43 00 04 00 00 00 00 00 1C 00", 28, SRB_DIR_IN, 1000},
        {"ReadCdText", [](CRVKDevice& d, uint8_t*) { return d.ReadCdText(); },
         "43 00 05 00 00 00 00 10 00 00", 4096, SRB_DIR_IN, 1000},
        {"ReadRaw12", [](CRVKDevice& d, uint8_t*) { return d.ReadRaw12(0x12345, 25); },
         "A8 00 00 01 23 45 00 00 00 19 00 00", 25 * 2352, SRB_DIR_IN, 120000},
        {"Read10", [](CRVKDevice& d, uint8_t*) { return d.Read10(16, 32); },
         "28 00 00 00 00 10 00 00 20 00", 32 * 2048, SRB_DIR_IN, 1000},
        {"Seek", [](CRVKDevice& d, uint8_t*) { return d.Seek(0x010203); },
         "2B 00 00 01 02 03 00 00 00 00", 0, 0, 120000},
        {"ReadMcn", [](CRVKDevice& d, uint8_t*) { return d.ReadMcn(); },
         "42 00 40 02 00 00 00 00 18 00", 24, SRB_DIR_IN, 1000},
        {"ReadPosition", [](CRVKDevice& d, uint8_t*) { return d.ReadPosition(); },
         "42 00 40 01 00 00 00 00 10 00", 16, SRB_DIR_IN, 1000},
        {"ReadIsrc", [](CRVKDevice& d, uint8_t*) { return d.ReadIsrc(7); },
         "42 00 40 03 00 00 07 00 18 00", 24, SRB_DIR_IN, 120000},
        {"Reserve", [](CRVKDevice& d, uint8_t*) { return d.Reserve(); }, "16 00 00 00 00 00", 0, 0,
         1000},
        {"Release", [](CRVKDevice& d, uint8_t*) { return d.Release(); }, "17 00 00 00 00 00", 0, 0,
         1000},
        {"SetSpeed", [](CRVKDevice& d, uint8_t*) { return d.SetSpeed(); }, "15 00 00 00 08 00", 8,
         SRB_DIR_OUT, 1000},
        {"SetDataMode", [](CRVKDevice& d, uint8_t*) { return d.SetDataMode(); },
         "15 00 00 00 14 00", 20, SRB_DIR_OUT, 1000},
        {"SetAudioMode", [](CRVKDevice& d, uint8_t*) { return d.SetAudioMode(); },
         "15 00 00 00 14 00", 20, SRB_DIR_OUT, 1000},
        {"ReadDiscStructure 0",
         [](CRVKDevice& d, uint8_t* o) { return d.ReadDiscStructure(1, 0x30000, 0, o); },
         "AD 00 00 03 00 00 01 00 08 04 00 00", 2052, SRB_DIR_IN, 1000},
        {"ReadDiscStructure 1",
         [](CRVKDevice& d, uint8_t* o) { return d.ReadDiscStructure(0, 0, 1, o); },
         "AD 00 00 00 00 00 00 01 08 04 00 00", 8, SRB_DIR_IN, 1000},
        {"ReadDiscStructure 0F",
         [](CRVKDevice& d, uint8_t* o) { return d.ReadDiscStructure(0, 0, 0x0F, o); },
         "AD 00 00 00 00 00 00 0F 08 04 00 00", 22, SRB_DIR_IN, 1000},
        {"GetConfiguration", [](CRVKDevice& d, uint8_t*) { return d.GetConfiguration(1, 0); },
         "46 01 00 00 00 00 00 00 20 00", 32, SRB_DIR_IN, 1000},
        {"ReadTrackInfo", [](CRVKDevice& d, uint8_t*) { return d.ReadTrackInfo(0x102); },
         "52 01 00 00 00 02 00 00 24 00", 36, SRB_DIR_IN, 1000},
        {"ReadSubcode", [](CRVKDevice& d, uint8_t*) { return d.ReadSubcode(150, 25); },
         "D8 00 00 00 00 96 00 00 00 19 03 00", 25 * 96, SRB_DIR_IN, 120000},
        {"ReadCdda", [](CRVKDevice& d, uint8_t*) { return d.ReadCdda(150, 25, false); },
         "D8 00 00 00 00 96 00 00 00 19 00 00", 25 * 2352, SRB_DIR_IN, 120000},
        {"SetMeasureMode Sum8", [](CRVKDevice& d, uint8_t*) { return d.SetMeasureMode(false); },
         "EA 15 00 00 00 00 00 00 01 10 00 00", 0, 0, 1000},
        {"SetMeasureMode Sum1", [](CRVKDevice& d, uint8_t*) { return d.SetMeasureMode(true); },
         "EA 15 00 00 00 00 00 00 01 12 00 00", 0, 0, 1000},
        {"ClearMeasureMode", [](CRVKDevice& d, uint8_t*) { return d.ClearMeasureMode(); },
         "EA 15 00 00 00 00 00 00 00 00 00 00", 0, 0, 1000},
        {"EndMeasureMode", [](CRVKDevice& d, uint8_t*) { return d.EndMeasureMode(); },
         "EA 17 00 00 00 00 00 00 00 00 00 00", 0, 0, 1000},
        {"SetAnalogMeasureMode", [](CRVKDevice& d, uint8_t*) { return d.SetAnalogMeasureMode(8); },
         "EA 15 10 00 00 00 00 00 08 00 00 00", 0, 0, 1000},
        {"ReadErrorCounters", [](CRVKDevice& d, uint8_t* o) { return d.ReadErrorCounters(o); },
         "EA 16 00 00 00 00 00 00 00 00 34 00", 52, SRB_DIR_IN, 1000},
        {"ReadAnalogValues", [](CRVKDevice& d, uint8_t* o) { return d.ReadAnalogValues(o); },
         "EA 16 10 00 00 00 00 00 00 00 10 00", 16, SRB_DIR_IN, 1000},
        {"StartBlankScan",
         [](CRVKDevice& d, uint8_t*) { return d.StartBlankScan(4501, 4500 * 74 + 75 * 30 + 2); },
         "F3 1F 03 01 01 00 01 4A 1E 02 00 00", 0, 0, 7200000},
        {"StopScan", [](CRVKDevice& d, uint8_t*) { return d.StopScan(); },
         "F3 1F 04 00 00 00 00 00 00 00 00 00", 0, 0, 1000},
        {"ReadBlankScanResults",
         [](CRVKDevice& d, uint8_t* o) { return d.ReadBlankScanResults(o); },
         "F5 00 00 0C 00 00 00 00 00 D0 00 00", 208, SRB_DIR_IN, 1000},
    };
    // No serial port is needed, since the commands checked here go through the SCSI manager.
    CRVKDevice drive(rvk::serial::kInvalidPort);
    ASSERT_EQ(drive.Attach(list->GetDevice(0)), 0u);
    // Larger than the 4000 passed to ReadFullToc, so even a length that was not cut would fit.
    uint8_t out[4096];
    for (const CommandCase& c : cases) {
        // EXPECT rather than ASSERT, so one wrong row does not hide those after it; the name in
        // the message tells which row failed.
        EXPECT_EQ(c.run(drive, out), 0u) << c.name;
        ScriptedLogEntry e = Last();
        EXPECT_EQ(Hex(e.cdb, e.cdbLength), c.cdb) << c.name;
        EXPECT_EQ(e.bufferLength, c.length) << c.name;
        // Masks out the other request flags; 0 means that neither direction bit is set, as for
        // commands without data.
        EXPECT_EQ(e.flags & (SRB_DIR_IN | SRB_DIR_OUT), c.direction) << c.name;
        EXPECT_EQ(drive.m_lastTimeoutMs, c.timeout) << c.name;
        // The drive must keep the same result that the call returned.
        EXPECT_EQ(drive.m_result, 0u) << c.name;
    }
}

TEST_F(DriveTest, ParameterListsOfSpeedAndModes) {
    CRVKDevice drive(rvk::serial::kInvalidPort);
    ASSERT_EQ(drive.Attach(list->GetDevice(0)), 0u);
    // The seventh byte carries the speed and is not simply the index: 0 and 3 stand for
    // themselves, but index 4 gives 05 and index 5 gives 06.
    const std::pair<uint32_t, const char*> speeds[] = {{0, "00 00 00 00 31 02 00 01"},
                                                       {3, "00 00 00 00 31 02 03 01"},
                                                       {4, "00 00 00 00 31 02 05 01"},
                                                       {5, "00 00 00 00 31 02 06 01"}};
    for (auto& [index, list8] : speeds) {
        drive.m_speedIndex = index;
        drive.SetSpeed();
        EXPECT_EQ(Hex(Last().dataOut, 8), list8) << index;
    }
    // Empties the log of the speed requests, so the count below covers SetDataMode alone; the
    // default answer and adapter are then set up again.
    m.Reset();
    m.DefaultGood(1);
    m.AddAdapter(7, 8);
    drive.SetDataMode();
    auto log = m.Log(SC_EXEC_SCSI_CMD);
    // SetDataMode sends two lists, page 31 and then page 01. The command table above sees just the
    // second, as it looks at the last request. The ASSERT guards the indexing that follows.
    ASSERT_EQ(log.size(), 2u);
    EXPECT_EQ(Hex(log[0].cdb, 6), "15 00 00 00 10 00");
    // A 4-byte header, whose 08 announces an 8-byte block descriptor, then the page: 4 + 8 + 4 =
    // 16 bytes. The descriptor ends in the block size, 00 08 00 = 2048.
    EXPECT_EQ(Hex(log[0].dataOut, 16), "00 00 00 08 00 00 00 00 00 00 08 00 31 02 06 00");
    EXPECT_EQ(Hex(log[1].dataOut, 20),
              "00 00 00 08 00 00 00 00 00 00 08 00 01 06 00 0A 00 00 00 00");
    // Audio mode differs in the block size, 00 09 30 = 2352, and in the contents of page 01.
    drive.SetAudioMode();
    EXPECT_EQ(Hex(Last().dataOut, 20),
              "00 00 00 08 00 00 00 00 00 00 09 30 01 06 11 00 01 00 00 00");
}

TEST_F(DriveTest, LunOldTocFormAndDvdScanAddresses) {
    CRVKDevice lun1(rvk::serial::kInvalidPort);
    ASSERT_EQ(lun1.Attach(list->GetDevice(1)), 0u);
    lun1.ReadSubcode(0, 1);
    // The LUN sits in the top three bits of byte 1: 1 << 5 = 0x20.
    EXPECT_EQ(Last().cdb[1], 0x20);
    EXPECT_EQ(Last().lun, 1);

    // The old form moves format 2 from byte 2 to the top two bits of the last byte: 2 << 6 = 0x80.
    // Byte 1 stays 00 here although the drive is on LUN 1.
    CRVKDevice::SetOldTocForm(true);
    // Exactly the 1203 bytes to which the request for 4000 is cut; a larger cap would overrun this
    // array.
    uint8_t toc[1203];
    lun1.ReadFullToc(1, toc, 4000, nullptr);
    EXPECT_EQ(LastCdb(), "43 00 00 00 00 00 01 04 B3 80");

    // In DVD mode the scan addresses go out as plain 24-bit sector numbers instead of minute,
    // second and frame: 4501 is 00 11 95.
    MediaMode = kMediaDvd;
    lun1.StartBlankScan(4501, 0x123456);
    EXPECT_EQ(LastCdb(), "F3 1F 03 01 00 11 95 12 34 56 00 00");
}

TEST_F(DriveTest, RepliesAreReadAsThePartsSay) {
    CRVKDevice drive(rvk::serial::kInvalidPort);
    ASSERT_EQ(drive.Attach(list->GetDevice(0)), 0u);
    ScriptedReply capacity = StatusReply(SS_COMP, 0, 0);
    capacity.opcode = 0x25;
    capacity.dataLength = 8;
    // Two big-endian 32-bit values: last sector 0x00054FFF and block size 0x00000800 = 2048.
    const uint8_t cap[8] = {0x00, 0x05, 0x4F, 0xFF, 0x00, 0x00, 0x08, 0x00};
    std::memcpy(capacity.data, cap, 8);
    m.QueueReply(&capacity);
    uint32_t last = 1, block = 1;
    EXPECT_EQ(drive.ReadCapacity(&last, &block), 0u);
    EXPECT_EQ(last, 0x054FFFu);
    EXPECT_EQ(block, 2048u);

    // The sense key lands in the upper half of the result: key 2, NOT READY, gives 0x20000.
    ScriptedReply fail = SenseReply(2, 0x3A, 0);
    fail.opcode = 0x25;
    m.QueueReply(&fail);
    EXPECT_EQ(drive.ReadCapacity(&last, &block), 0x20000u);
    EXPECT_EQ(last, 0u); // from the zeroed reply
    EXPECT_EQ(block, 0u);

    ScriptedReply toc = StatusReply(SS_COMP, 0, 0);
    toc.opcode = 0x43;
    toc.dataLength = 4;
    // The length is the big-endian number in the first two bytes, 01 2E = 302, handed on as it
    // stands without counting its own two bytes.
    toc.data[0] = 0x01;
    toc.data[1] = 0x2E;
    m.QueueReply(&toc);
    uint8_t out[1300];
    // The marker shows how far the call clears the buffer, which is longer than the 1203 bytes
    // requested.
    std::memset(out, 0xAA, sizeof out);
    uint32_t tocLength = 0;
    EXPECT_EQ(drive.ReadFullToc(1, out, 4000, &tocLength), 0u);
    EXPECT_EQ(tocLength, 0x12Eu);
    EXPECT_EQ(out[1202], 0); // zeroed up to the 1203 bytes asked for
    EXPECT_EQ(out[1203], 0xAA);

    m.QueueReply(&fail);
    tocLength = 77;
    fail.opcode = 0x43;
    m.QueueReply(&fail);
    drive.ReadFullToc(1, out, 804, &tocLength);
    EXPECT_EQ(tocLength, 77u); // not set when the request did not go through
}

TEST_F(DriveTest, WithoutATransferBufferBulkReadsFailAndNothingIsFreed) {
    // Must come before the drive is made, because its constructor asks for the transfer buffer.
    m.FailBuffers(1);
    {
        // The inner scope ends the drive's life before the boxes are checked, so a message from
        // its destructor would be noticed as well.
        CRVKDevice drive(rvk::serial::kInvalidPort);
        EXPECT_EQ(drive.m_pTransferBuffer, nullptr);
        ASSERT_EQ(drive.Attach(list->GetDevice(0)), 0u);
        // Counted after Attach, so that requests made while attaching do not matter.
        int sent = m.LogCount();
        EXPECT_EQ(drive.Read10(0, 1), 0x140000u);
        EXPECT_EQ(drive.ReadRaw12(0, 1), 0x140000u);
        EXPECT_EQ(drive.ReadCdda(0, 1, false), 0x140000u);
        EXPECT_EQ(drive.ReadCdText(), 0x140000u);
        EXPECT_EQ(drive.m_result, 0x140000u);
        EXPECT_EQ(m.LogCount(), sent); // nothing reached the manager
    }
    // A single message for the whole life of the drive: the four refused reads add none.
    EXPECT_EQ(boxes.Texts(), (std::vector<std::string>{"Cannot allocate memory"}));
}

// The size is checked before anything is sent. The buffer holds 65536 bytes: 28 audio sectors need
// 65856 and 33 data sectors 67584, while 27 audio sectors need 63504 and fit.
TEST_F(DriveTest, ReadsLargerThanTheTransferBufferAreRefused) {
    CRVKDevice drive(rvk::serial::kInvalidPort);
    ASSERT_EQ(drive.Attach(list->GetDevice(0)), 0u);
    int sent = m.LogCount();
    EXPECT_EQ(drive.ReadCdda(0, 28, false), 0x140000u); // 28 x 2352 > 64 KiB
    EXPECT_EQ(drive.Read10(0, 33), 0x140000u);
    EXPECT_EQ(m.LogCount(), sent);
    EXPECT_EQ(drive.ReadCdda(0, 27, false), 0u);
}

TEST_F(DriveTest, ReadsIntoTheCallersBufferLeaveTheTransferBuffer) {
    CRVKDevice drive(rvk::serial::kInvalidPort);
    ASSERT_EQ(drive.Attach(list->GetDevice(0)), 0u);
    // Marks the drive's own buffer, so a read that went there instead of to the caller would
    // change its first byte.
    std::memset(drive.m_pTransferBuffer, 0x5A, 2352);
    struct Case {
        const char* name;
        uint8_t opcode;
        // Takes the buffer as an argument so that the same read can be tried with a large enough
        // one and with a short one.
        std::function<ScsiResult(CRVKDevice&, std::span<uint8_t>)> read;
        const char* cdb;
    };
    const Case cases[] = {
        {"raw", 0xA8, [](CRVKDevice& d, std::span<uint8_t> b) { return d.ReadRaw12(7, 1, b); },
         "A8 00 00 00 00 07 00 00 00 01 00 00"},
        {"data", 0x28, [](CRVKDevice& d, std::span<uint8_t> b) { return d.Read10(7, 1, b); },
         "28 00 00 00 00 07 00 00 01 00"},
        {"audio", 0xD8,
         [](CRVKDevice& d, std::span<uint8_t> b) { return d.ReadCdda(7, 1, false, b); },
         "D8 00 00 00 00 07 00 00 00 01 00 00"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedReply reply = StatusReply(SS_COMP, 0, 0);
        reply.opcode = c.opcode;
        reply.dataLength = 4;
        std::memcpy(reply.data, "\x01\x02\x03\x04", 4);
        m.QueueReply(&reply);
        // Enough for one sector of each kind; the data read needs just 2048 of it.
        std::vector<uint8_t> own(2352, 0);
        EXPECT_EQ(c.read(drive, own), 0u);
        EXPECT_EQ(LastCdb(), c.cdb);
        EXPECT_EQ(own[0], 1);
        EXPECT_EQ(own[3], 4);
        EXPECT_EQ(drive.m_pTransferBuffer[0], 0x5A);
        const int sent = m.LogCount();
        // Shorter than one sector of each kind, so the read must be refused, with the result kept
        // and no request logged.
        std::vector<uint8_t> small(100);
        EXPECT_EQ(c.read(drive, small), 0x140000u);
        EXPECT_EQ(drive.m_result, 0x140000u);
        EXPECT_EQ(m.LogCount(), sent);
    }
}

struct PollStep {
    int replyKind; // 0 good, else the ASC of a NOT READY, or -1 a transport failure
    // State that PollDiscState must return for this reply.
    uint32_t expected;
};

// Scripts the answer to the next TEST UNIT READY (opcode 0). ASC 4 gets ASCQ 1, the drive becoming
// ready; other codes get ASCQ 0.
static void QueuePoll(Scripted& m, int kind) {
    ScriptedReply r = kind == 0    ? StatusReply(SS_COMP, 0, 0)
                      : kind == -1 ? StatusReply(SS_ERR, HASTAT_TIMEOUT, 0)
                                   : SenseReply(2, uint8_t(kind), kind == 4 ? 1 : 0);
    r.opcode = 0x00;
    m.QueueReply(&r);
}

// Each sequence sets a start state and feeds one reply per poll. On insertion, ASC 4 takes 0 to
// 16, and good replies then lead to 2 and to 1, where it stays. A transport failure leaves the
// state alone. The classes differ in two places: from 4 a good reply takes the analyzer to 2 but
// leaves the master at 4, and ASC 57 takes the analyzer through 4 to 0 but the master to 8.
TEST_F(DriveTest, PollFollowsTheDisc) {
    struct Sequence {
        const char* name;
        uint32_t start;
        std::vector<PollStep> steps;
        bool master;
    } sequences[] = {
        {"insertion", 0, {{4, 16}, {0, 2}, {0, 1}, {0, 1}}, false},
        {"removal", 1, {{0x3A, 4}, {0x3A, 0}}, false},
        {"transport failure", 2, {{-1, 2}, {0, 1}}, false},
        {"unreadable toc", 1, {{0x57, 4}, {0x57, 0}}, false},
        {"state 8 stays", 8, {{0, 8}}, false},
        {"removed then back", 4, {{0, 2}}, false},
        {"master 4 stays 4", 4, {{0, 4}, {0x3A, 0}}, true},
        {"master toc unreadable", 0, {{0x57, 8}, {0, 8}}, true},
        {"master insertion", 0, {{4, 16}, {0, 2}, {0, 1}, {0x3A, 4}}, true},
    };
    // The master takes this by reference and may change it, so it is declared outside the loop and
    // outlives each master.
    int readCd = 1;
    for (auto& s : sequences) {
        // Fresh drives for each sequence, so nothing carries over from the one before.
        CRVKDevice analyzer(rvk::serial::kInvalidPort);
        CMasterDrive master(readCd);
        // The cast gives both branches a common type. Attach goes through the base, while the
        // state and the poll are taken from the concrete class.
        ScsiBaseDevice& base = s.master ? static_cast<ScsiBaseDevice&>(master) : analyzer;
        ASSERT_EQ(base.Attach(list->GetDevice(0)), 0u);
        uint32_t& state = s.master ? master.m_state : analyzer.m_state;
        state = s.start;
        for (size_t i = 0; i < s.steps.size(); ++i) {
            QueuePoll(m, s.steps[i].replyKind);
            uint32_t got = s.master ? master.PollDiscState() : analyzer.PollDiscState();
            EXPECT_EQ(got, s.steps[i].expected) << s.name << " step " << i;
        }
    }
}

// In these two states a poll returns the state unchanged without asking the drive, so it cannot
// disturb whatever set them.
TEST_F(DriveTest, BusyStatesSendNothing) {
    CRVKDevice analyzer(rvk::serial::kInvalidPort);
    ASSERT_EQ(analyzer.Attach(list->GetDevice(0)), 0u);
    int readCd = 1;
    CMasterDrive master(readCd);
    ASSERT_EQ(master.Attach(list->GetDevice(0)), 0u);
    int sent = m.LogCount();
    for (uint32_t busy : {0x20u, 0x4000u}) {
        analyzer.m_state = busy;
        master.m_state = busy;
        EXPECT_EQ(analyzer.PollDiscState(), busy);
        EXPECT_EQ(master.PollDiscState(), busy);
    }
    EXPECT_EQ(m.LogCount(), sent);
}

TEST_F(DriveTest, MasterDriveReadsAndSwitchesItsAudioRead) {
    // Selects the audio read: 1 for READ CD (BE), 0 for the vendor read (D8). The drive clears it
    // when READ CD is refused.
    int readCd = 1;
    CMasterDrive master(readCd);
    ASSERT_EQ(master.Attach(list->GetDevice(1)), 0u);
    master.Read10(16, 1);
    EXPECT_EQ(master.m_lastTimeoutMs, 120000u); // the analyzer's waits 1000 ms
    master.ReadRaw12(0, 25);
    EXPECT_EQ(master.m_lastTimeoutMs, 120000u);
    master.ReadCdda(0x0102, 25, false);
    EXPECT_EQ(LastCdb(), "BE 00 00 00 01 02 00 00 19 10 00 00");

    ScriptedReply refuse = SenseReply(5, 0x20, 0, 1);
    // Refuses just the probing read; the mode select before it still gets the default good answer.
    refuse.opcode = 0xBE;
    m.QueueReply(&refuse);
    // SetAudioMode sends the mode select and then tries an audio read. The refusal is returned as
    // key 5, 0x50000, shown in a message box, and switches the flag for later calls.
    EXPECT_EQ(master.SetAudioMode(), 0x50000u);
    EXPECT_EQ(readCd, 0);
    ASSERT_EQ(boxes.Texts().size(), 1u);
    EXPECT_EQ(boxes.Texts()[0],
              "Error code:  50000\r\nDescription: Illegal Request\r\nASC: 00 ASQ: 00");
    auto log = m.Log(SC_EXEC_SCSI_CMD);
    // Guards the size() - 2 below, which would wrap around on a shorter log.
    ASSERT_GE(log.size(), 2u);
    EXPECT_EQ(Hex(log[log.size() - 2].cdb, 6), "15 00 00 00 14 00");

    // The next call probes with the vendor read, on LUN 1.
    EXPECT_EQ(master.SetAudioMode(), 0u);
    // Byte 1 carries LUN 1 as 0x20 in this block, whereas it stayed 00 in the READ CD block above.
    EXPECT_EQ(LastCdb(), "D8 20 00 00 00 00 00 00 00 01 00 00");
    EXPECT_EQ(readCd, 0);
}
