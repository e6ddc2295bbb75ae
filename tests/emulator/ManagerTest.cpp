// The emulator's manager library against a running emulator: what the program's ASPI binding
// and device scan see.
#include "Benches.h"
#include "ManagerFixture.h"

#include <cstdlib>
#include <cstring>
#include <string>

namespace benches = rvk::test::benches;

using rvk::emulator::EmulatorProcess;

namespace {

// Drives sit at 0:0, 0:2 and 1:4, so both adapters have free targets to probe. The hard disk at
// 0:2 has no letter.
const std::string kTwoAdapters =
    benches::kAdapter + "adapter 1 id=3 max-targets=0\n" + benches::Analyzer("0:0", "letter=D") +
    "drive 0:2 type=0 vendor=DISKCO product=\"HARD DISK\" revision=0.9a ansi=3 flags=0x32\n"
    "drive 1:4 type=5 vendor=OTHER product=CDROM letter=E\n";

class TwoAdapters : public Manager {
    std::string BenchText() const override { return kTwoAdapters; }
};

TEST_F(Manager, SupportInfoCountsTheDemoAdapter) {
    // The status is in the second byte and the adapter count in the lowest: SS_COMP is 1, so one
    // adapter gives 0x0101.
    EXPECT_EQ(api.supportInfo(), (uint32_t(SS_COMP) << 8) | 1u);
}

TEST_F(TwoAdapters, AdapterInquiryReportsIdsAndMaximumTargetsAsTheBenchSays) {
    EXPECT_EQ(api.supportInfo(), (uint32_t(SS_COMP) << 8) | 2u);
    SRB_HAInquiry ha{};
    ha.SRB_Cmd = SC_HA_INQUIRY;
    ha.SRB_HaId = 1;
    EXPECT_EQ(api.send(&ha), SS_COMP);
    EXPECT_EQ(ha.SRB_Status, SS_COMP);
    EXPECT_EQ(ha.HA_Count, 2);
    EXPECT_EQ(ha.HA_SCSI_ID, 3);
    EXPECT_EQ(ha.HA_MaxTargets, 0); // the scan reads 0 as 8 itself
    // Adapters count from 0, so with two of them number 2 is the first that does not exist. The
    // block's own status must agree with the return value.
    SRB_HAInquiry missing{};
    missing.SRB_Cmd = SC_HA_INQUIRY;
    missing.SRB_HaId = 2;
    EXPECT_EQ(api.send(&missing), SS_INVALID_HA);
    EXPECT_EQ(missing.SRB_Status, SS_INVALID_HA);
}

TEST_F(TwoAdapters, GetDeviceTypeCompletesAtOnce) {
    struct Case {
        uint8_t ha, target;
        uint8_t status, type;
    };
    // Target 4 is empty on adapter 0 but holds a drive on adapter 1, so a lookup that ignored the
    // adapter would fail here. With adapter 5 the missing adapter is reported, not a missing
    // device.
    for (Case c :
         {Case{0, 0, SS_COMP, 5}, Case{0, 2, SS_COMP, 0}, Case{1, 4, SS_COMP, 5},
          Case{0, 4, SS_NO_DEVICE, 0}, Case{0, 7, SS_NO_DEVICE, 0}, Case{5, 0, SS_INVALID_HA, 0}}) {
        SRB_GDEVBlock dev{};
        dev.SRB_Cmd = SC_GET_DEV_TYPE;
        dev.SRB_HaId = c.ha;
        dev.SRB_Target = c.target;
        EXPECT_EQ(api.send(&dev), c.status) << int(c.ha) << ":" << int(c.target);
        EXPECT_EQ(dev.SRB_Status, c.status);
        // The type means something only on success; the failing cases carry 0 as a filler.
        if (c.status == SS_COMP) {
            EXPECT_EQ(dev.SRB_DeviceType, c.type);
        }
    }
}

TEST_F(TwoAdapters, InquiryBytesFollowTheBench) {
    uint8_t data[96];
    // The fill tells a byte written as 0 from one never written: bytes 36 and 95 must come back as
    // 0, not 0xEE.
    std::memset(data, 0xEE, sizeof data);
    ExecRequest r(2, {0x12, 0, 0, 0, 96, 0}, data, 96, 0); // no direction: the scan sends it so
    EXPECT_EQ(r.Run(), SS_COMP);
    EXPECT_EQ(r.srb.SRB_HaStat, HASTAT_OK);
    EXPECT_EQ(r.srb.SRB_TargStat, STATUS_GOOD);
    EXPECT_EQ(data[0], 0);    // hard disk
    EXPECT_EQ(data[1], 0);    // fixed
    EXPECT_EQ(data[2], 3);    // ANSI version
    EXPECT_EQ(data[3], 2);    // response format
    // The field counts the bytes that follow byte 4, so a 96-byte reply gives 96 - 5 = 91.
    EXPECT_EQ(data[4], 91);   // additional length
    EXPECT_EQ(data[7], 0x32); // flags
    // Vendor takes 8 characters, product 16 and revision 4, padded with spaces: DISKCO gets two
    // and HARD DISK seven.
    EXPECT_EQ(std::string(reinterpret_cast<char*>(data + 8), 28), "DISKCO  HARD DISK       0.9a");
    EXPECT_EQ(data[36], 0);
    EXPECT_EQ(data[95], 0);

    ExecRequest analyzer(0, {0x12, 0, 0, 0, 96, 0}, data, 96);
    EXPECT_EQ(analyzer.Run(), SS_COMP);
    EXPECT_EQ(data[0], 5);
    // Bit 7 marks a removable medium; the hard disk above has it clear.
    EXPECT_EQ(data[1], 0x80);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(data + 8), 24), "VARNET  RVK CD ANALYZER ");
}

TEST_F(Manager, InquiryHonoursTheAllocationLength) {
    uint8_t data[96];
    std::memset(data, 0xEE, sizeof data);
    // The CDB asks for 36 bytes although the buffer holds 96. Bytes from 36 on must keep the fill,
    // while byte 4 still gives the length of the uncut reply.
    ExecRequest r(0, {0x12, 0, 0, 0, 36, 0}, data, 96);
    EXPECT_EQ(r.Run(), SS_COMP);
    EXPECT_EQ(data[4], 91);
    EXPECT_EQ(data[35] == 0xEE, false);
    EXPECT_EQ(data[36], 0xEE);
    EXPECT_EQ(data[95], 0xEE);
}

TEST_F(Manager, OverRunFillsTheBufferAndNeverWritesBeyondIt) {
    // 96 bytes of inquiry into a 36-byte buffer with guards around it.
    std::vector<uint8_t> block(8 + 36 + 64, 0xA5);
    // The reply is 60 bytes longer than the buffer, so the 64 guard bytes behind it would catch
    // the whole excess.
    ExecRequest r(0, {0x12, 0, 0, 0, 96, 0}, block.data() + 8, 36);
    EXPECT_EQ(r.Run(), SS_ERR);
    EXPECT_EQ(r.srb.SRB_HaStat, HASTAT_DO_DU);
    // The first 8 skips the front guard, the second is the vendor's offset in the inquiry data.
    EXPECT_EQ(std::string(reinterpret_cast<char*>(block.data() + 8 + 8), 8), "VARNET  ");
    for (size_t i = 0; i < 8; ++i)
        EXPECT_EQ(block[i], 0xA5) << i;
    for (size_t i = 8 + 36; i < block.size(); ++i)
        EXPECT_EQ(block[i], 0xA5) << i;
}

TEST_F(Manager, TestUnitReadyIsGoodAndUnknownOpcodesAreIllegal) {
    ExecRequest tur(1, {0, 0, 0, 0, 0, 0}, nullptr, 0, 0);
    EXPECT_EQ(tur.Run(), SS_COMP);

    ExecRequest bad(1, {0xE7, 0, 0, 0, 0, 0, 0, 0, 0, 0}, nullptr, 0, 0);
    // This fill and the shorter sense length must be set before Run, as the constructor asks for
    // SENSE_LEN bytes. With 14, bytes 0 to 13 are written and bytes 14 and 15 keep 0xCC.
    std::memset(bad.srb.SenseArea, 0xCC, SENSE_LEN);
    bad.srb.SRB_SenseLen = 14; // the sense is cut to what the block asks for
    EXPECT_EQ(bad.Run(), SS_ERR);
    // The adapter did its part, so its status is OK; the failure shows in the target status, which
    // says that sense data is there.
    EXPECT_EQ(bad.srb.SRB_HaStat, HASTAT_OK);
    EXPECT_EQ(bad.srb.SRB_TargStat, STATUS_CHKCOND);
    // Fixed-format sense: key 5 is an illegal request and code 0x20 with qualifier 0 an invalid
    // opcode. Byte 7 still announces 10 more bytes, 18 in all, though only 14 were copied.
    EXPECT_EQ(bad.srb.SenseArea[0], 0x70);
    EXPECT_EQ(bad.srb.SenseArea[2], 5);
    EXPECT_EQ(bad.srb.SenseArea[7], 10);
    EXPECT_EQ(bad.srb.SenseArea[12], 0x20);
    EXPECT_EQ(bad.srb.SenseArea[13], 0);
    EXPECT_EQ(bad.srb.SenseArea[14], 0xCC);
    EXPECT_EQ(bad.srb.SenseArea[15], 0xCC);
}

TEST_F(Manager, MalformedRequestsAreRefusedAtOnce) {
    uint8_t data[16];
    struct Case {
        uint8_t cdbLength;
        uint8_t* buffer;
        uint32_t length;
        uint8_t flags;
        uint8_t ha, target;
        uint8_t status;
    };
    // Each case spoils one thing in a request that is otherwise good: a CDB length just outside 1
    // to 16, a null buffer with a length, both directions at once, an empty target, a missing
    // adapter.
    for (Case c : {Case{0, data, 16, SRB_DIR_IN, 0, 0, SS_INVALID_SRB},
                   Case{17, data, 16, SRB_DIR_IN, 0, 0, SS_INVALID_SRB},
                   Case{6, nullptr, 16, SRB_DIR_IN, 0, 0, SS_INVALID_SRB},
                   Case{6, data, 16, SRB_DIR_IN | SRB_DIR_OUT, 0, 0, SS_INVALID_SRB},
                   Case{6, data, 16, SRB_DIR_IN, 0, 5, SS_NO_DEVICE},
                   Case{6, data, 16, SRB_DIR_IN, 3, 0, SS_INVALID_HA}}) {
        ExecRequest r(c.target, {0x12, 0, 0, 0, 16, 0}, c.buffer, c.length, c.flags);
        // The constructor has set length 6 and adapter 0, so the case's values must be written
        // after it.
        r.srb.SRB_CDBLen = c.cdbLength;
        r.srb.SRB_HaId = c.ha;
        EXPECT_EQ(r.Submit(), c.status);
        EXPECT_EQ(r.Status(), c.status);
        // The final status came back from the call itself, so no completion is signaled;
        // ExecRequest::Run relies on this when it returns without waiting.
        EXPECT_FALSE(r.event.IsSignaled());
    }
    EXPECT_EQ(Ctl({"log", "D"}), "ok"); // nothing reached the drive
}

TEST_F(Manager, LettersAndAddressesAgree) {
    char letters[8] = {};
    EXPECT_EQ(api.letters(letters, sizeof letters), 2);
    EXPECT_STREQ(letters, "DE");
    char one[2] = {};
    // Two bytes hold one letter and the terminator. The result counts the letters written, 1, not
    // the two drives present.
    EXPECT_EQ(api.letters(one, sizeof one), 1);
    EXPECT_STREQ(one, "D");
    EXPECT_EQ(api.addressByLetter('D'), AspiDriveAddress(SS_COMP, 0, 0));
    // A lower-case letter finds the same drive as its capital.
    EXPECT_EQ(api.addressByLetter('e'), AspiDriveAddress(SS_COMP, 0, 1));
    EXPECT_EQ(api.addressByLetter('F'), AspiDriveAddress(SS_NO_DEVICE, 0, 0));
    // Letter D and address 0:0 name a drive that exists, yet neither call gives a handle.
    EXPECT_EQ(api.handleByLetter('D'), -1);
    EXPECT_EQ(api.handleByAddress(0, 0, 0), -1);
}

TEST_F(Manager, DrivesCanBeAddedAndRemovedWhileRunning) {
    EXPECT_EQ(Ctl({"add-drive", "0:3", "type=5", "vendor=NEW", "product=CD DRIVE", "letter=F"}),
              "ok");
    // Each refused request has one obstacle: 0:3 was taken just above, letter D belongs to another
    // drive although 0:4 is free, and target 7 cannot be used. The letters DEF below show that
    // none of them left a drive behind.
    EXPECT_EQ(Ctl({"add-drive", "0:3", "vendor=A", "product=B"}), "error address already in use");
    EXPECT_EQ(Ctl({"add-drive", "0:4", "vendor=A", "product=B", "letter=D"}),
              "error drive letter already in use");
    EXPECT_EQ(Ctl({"add-drive", "0:7", "vendor=A", "product=B"}),
              "error target not usable on this adapter");
    char letters[8] = {};
    api.letters(letters, sizeof letters);
    EXPECT_STREQ(letters, "DEF");
    uint8_t data[96] = {};
    ExecRequest r(3, {0x12, 0, 0, 0, 96, 0}, data, 96);
    EXPECT_EQ(r.Run(), SS_COMP);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(data + 8), 24), "NEW     CD DRIVE        ");

    EXPECT_EQ(Ctl({"remove-drive", "F"}), "ok");
    SRB_GDEVBlock dev{};
    dev.SRB_Cmd = SC_GET_DEV_TYPE;
    dev.SRB_Target = 3;
    EXPECT_EQ(api.send(&dev), SS_NO_DEVICE);
    // The array still holds DEF, so the call must write a new terminator over the F for this to
    // read DE.
    api.letters(letters, sizeof letters);
    EXPECT_STREQ(letters, "DE");
    // A drive can be named by letter or by address; this one is already gone.
    EXPECT_EQ(Ctl({"remove-drive", "0:3"}), "error no drive at 0:3");
}

TEST_F(Manager, TheLogListsWhatTheDriveReceived) {
    uint8_t data[512] = {1, 2, 3};
    ExecRequest inquiry(0, {0x12, 0, 0, 0, 96, 0}, data, 96);
    inquiry.Run();
    // The log shows 256 of these 512 bytes: 010203 and then 253 zero bytes at two digits each.
    uint8_t out[512] = {1, 2, 3};
    // Bytes 2 to 5 are the block address, 9, and bytes 7 and 8 the count, one block of 512 bytes.
    ExecRequest write(0, {0x2A, 0, 0, 0, 0, 9, 0, 0, 1, 0}, out, 512, SRB_DIR_OUT);
    EXPECT_EQ(write.Run(), SS_ERR); // the base drive does not write
    ExecRequest tur(0, {0, 0, 0, 0, 0, 0}, nullptr, 0, 0);
    tur.Run();
    // Data out shows, up to its first 256 bytes.
    EXPECT_EQ(Ctl({"log", "0:0:0"}), "cdb=120000006000 dir=in len=96\n"
                                     "cdb=2a000000000900000100 dir=out len=512 out=010203" +
                                         std::string(2 * 253, '0') +
                                         "\n"
                                         "cdb=000000000000 dir=none len=0\n");
    // The log is kept per drive: E received nothing, so its answer is the bare ok that D gives
    // once cleared.
    EXPECT_EQ(Ctl({"log", "E"}), "ok");
    EXPECT_EQ(Ctl({"clear-log", "D"}), "ok");
    EXPECT_EQ(Ctl({"log", "D"}), "ok");
}

TEST(ManagerBuffers, AllocateZeroAndFree) {
    // No emulator is started here, as the buffer functions must work without one.
    const ManagerApi& api = ManagerApi::Get();
    ASSERT_NE(api.getBuffer, nullptr);
    EXPECT_EQ(api.getBuffer(nullptr), 0);
    ASPI32BUFF empty{nullptr, 0, 1, 0};
    EXPECT_EQ(api.getBuffer(&empty), 0);
    // One byte over the limit of 16 MiB; the next test shows that the limit itself is accepted.
    ASPI32BUFF huge{nullptr, (16u << 20) + 1, 0, 0};
    EXPECT_EQ(api.getBuffer(&huge), 0);
    EXPECT_EQ(huge.AB_BufPointer, nullptr);

    // The third field asks for a zeroed buffer, and the odd length shows that the bytes past the
    // last full page are zeroed too.
    ASPI32BUFF b{nullptr, 65536 + 3, 1, 0};
    ASSERT_EQ(api.getBuffer(&b), 1);
    ASSERT_NE(b.AB_BufPointer, nullptr);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(b.AB_BufPointer) % 4, 0u);
    // Counting first gives one failure instead of up to 65539.
    size_t nonZero = 0;
    for (uint32_t i = 0; i < b.AB_BufLen; ++i)
        nonZero += b.AB_BufPointer[i] != 0;
    EXPECT_EQ(nonZero, 0u);
    b.AB_BufPointer[b.AB_BufLen - 1] = 1; // the whole length is usable
    EXPECT_EQ(api.freeBuffer(&b), 1);
    EXPECT_EQ(b.AB_BufPointer, nullptr);
    // The first free cleared the pointer, so a second one finds nothing to release and returns 0.
    EXPECT_EQ(api.freeBuffer(&b), 0);
    EXPECT_EQ(api.freeBuffer(nullptr), 0);
}

// The transfer buffers are those of the manager the program meets on a real machine:
// page-aligned, and no pointer left behind when none is handed out.
TEST(ManagerBuffers, AreTheLinuxManagersOwn) {
    const ManagerApi& api = ManagerApi::Get();
    uint8_t stale = 0;
    // The pointer starts out non-null, so a refused call has to clear it. The last length would
    // wrap to 0 if it were rounded up to a page in 32 bits.
    for (uint32_t length : {0u, (16u << 20) + 1, 0xFFFFFFFFu}) {
        SCOPED_TRACE(length);
        ASPI32BUFF b{&stale, length, 0, 0};
        EXPECT_EQ(api.getBuffer(&b), 0);
        EXPECT_EQ(b.AB_BufPointer, nullptr);
    }
    for (uint32_t length : {1u, 65536u + 3, 16u << 20}) {
        SCOPED_TRACE(length);
        ASPI32BUFF b{nullptr, length, 0, 0};
        ASSERT_EQ(api.getBuffer(&b), 1);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(b.AB_BufPointer) % 4096, 0u);
        EXPECT_EQ(api.freeBuffer(&b), 1);
    }
}

TEST(ManagerWithoutEmulator, ReportsNoAdapters) {
    const ManagerApi& api = ManagerApi::Get();
    ASSERT_NE(api.supportInfo, nullptr);
    // No socket exists at this path, so the library finds no emulator. A plain TEST is needed
    // because the Manager fixture would start one.
    setenv("RVK_EMULATOR", "/nonexistent/rvk-emulator.sock", 1);
    EXPECT_EQ(api.supportInfo(), uint32_t(SS_COMP) << 8);
    SRB_HAInquiry ha{};
    ha.SRB_Cmd = SC_HA_INQUIRY;
    EXPECT_EQ(api.send(&ha), SS_INVALID_HA);
    // The x shows that the call writes an empty string even when it returns 0.
    char letters[4] = {'x'};
    EXPECT_EQ(api.letters(letters, sizeof letters), 0);
    EXPECT_STREQ(letters, "");
    EXPECT_EQ(api.addressByLetter('D'), AspiDriveAddress(SS_NO_DEVICE, 0, 0));
    unsetenv("RVK_EMULATOR");
}

TEST(ManagerReconnect, FollowsTheEmulatorItIsPointedAt) {
    const ManagerApi& api = ManagerApi::Get();
    ASSERT_NE(api.supportInfo, nullptr);
    setenv("RVK_EMULATOR", "/nonexistent/rvk-emulator.sock", 1); // restored by each kit
    {
        // The inner scope ends this emulator before the next check, which must see the dead path
        // again and count no adapters.
        EmulatorProcess first("adapter 0\nadapter 1\n");
        ASSERT_TRUE(first.Started()) << first.StartError();
        EXPECT_EQ(api.supportInfo() & 0xFF, 2u);
    }
    EXPECT_EQ(api.supportInfo(), uint32_t(SS_COMP) << 8);
    EmulatorProcess second;
    ASSERT_TRUE(second.Started()) << second.StartError();
    // The library stays loaded throughout, so the count going 2, 0, 1 shows that it looks for the
    // emulator anew instead of keeping its first answer.
    EXPECT_EQ(api.supportInfo() & 0xFF, 1u);
}

TEST(EmulatorProcessKit, ABadBenchDoesNotStart) {
    EmulatorProcess bad("adapter 0\ndrive 0:9 vendor=A product=B\n");
    EXPECT_FALSE(bad.Started());
    // The drive stands on the second line of the bench text, and the message must name that line.
    EXPECT_NE(bad.StartError().find("line 2: target not usable"), std::string::npos)
        << bad.StartError();
}

} // namespace
