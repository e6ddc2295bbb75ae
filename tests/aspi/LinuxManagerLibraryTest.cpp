// The built libwnaspi32.so, loaded by path as the program loads it, over device folders made
// for the test: which names it exports, which entries become drives, and that every entry
// point answers bad input with a status instead of a crash.
#include "TempFolder.h"
#include "aspi/Aspi.h"
#include "sync/Event.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <fstream>
#include <glob.h>
#include <gtest/gtest.h>
#include <string>
#include <vector>

using rvk::sync::Event;
using rvk::sync::WaitResult;
using rvk::test::TempFolder;

namespace {

// Upper limit for a wait on a completion event, so a signal that does not come fails the test
// instead of hanging it.
constexpr uint32_t kGuardMs = 20000;

// The library's entry points, reached through pointers because the test loads the built file at
// run time. A pointer stays null when the library did not load or does not export that name.
struct Library {
    void* handle = nullptr;
    PFN_GetASPI32SupportInfo supportInfo = nullptr;
    PFN_SendASPI32Command send = nullptr;
    PFN_GetASPI32Buffer getBuffer = nullptr;
    PFN_FreeASPI32Buffer freeBuffer = nullptr;
    PFN_GetDriveHandleByDriveLetter handleByLetter = nullptr;
    PFN_GetDriveHandleBySCSIAddr handleByAddr = nullptr;
    PFN_GetScsiAddressByDriveLetter addressByLetter = nullptr;
    PFN_GetCdromDriveLetters letters = nullptr;
};

Library& Lib() {
    // The initializer runs once, so every test in the process shares one loaded library and
    // whatever state it keeps. It is not unloaded between tests.
    static Library lib = [] {
        Library l;
        // RTLD_NOW makes an unresolved symbol fail the load here rather than at a first call;
        // RTLD_LOCAL keeps the library's symbols from being offered to objects loaded later.
        l.handle = dlopen(RVK_LINUX_ASPI_LIBRARY, RTLD_NOW | RTLD_LOCAL);
        if (!l.handle) return l;
        auto sym = [&](const char* name) { return dlsym(l.handle, name); };
        l.supportInfo = reinterpret_cast<PFN_GetASPI32SupportInfo>(sym("GetASPI32SupportInfo"));
        l.send = reinterpret_cast<PFN_SendASPI32Command>(sym("SendASPI32Command"));
        l.getBuffer = reinterpret_cast<PFN_GetASPI32Buffer>(sym("GetASPI32Buffer"));
        l.freeBuffer = reinterpret_cast<PFN_FreeASPI32Buffer>(sym("FreeASPI32Buffer"));
        l.handleByLetter =
            reinterpret_cast<PFN_GetDriveHandleByDriveLetter>(sym("GetDriveHandleByDriveLetter"));
        l.handleByAddr =
            reinterpret_cast<PFN_GetDriveHandleBySCSIAddr>(sym("GetDriveHandleBySCSIAddr"));
        l.addressByLetter =
            reinterpret_cast<PFN_GetScsiAddressByDriveLetter>(sym("GetScsiAddressByDriveLetter"));
        l.letters = reinterpret_cast<PFN_GetCdromDriveLetters>(sym("GetCdromDriveLetters"));
        return l;
    }();
    return lib;
}

class LinuxManagerLibrary : public testing::Test {
protected:
    // A fatal failure here keeps the test body from running, so no test calls through a null send
    // pointer. The other pointers are checked by the export test.
    void SetUp() override {
        ASSERT_NE(Lib().handle, nullptr) << dlerror();
        ASSERT_NE(Lib().send, nullptr);
    }
    // The environment belongs to the whole process; left set, the variable would still name this
    // test's folder when the next test starts.
    void TearDown() override { unsetenv("RVK_ASPI_DEVICE_DIR"); }

    // Points the manager at folder and returns its support info.
    static uint32_t Use(const std::string& folder) {
        // The variable must be set before supportInfo is called, as that call looks for the
        // drives. Its result holds the status in the second byte and the number of drives in the
        // lowest.
        setenv("RVK_ASPI_DEVICE_DIR", folder.c_str(), 1);
        return Lib().supportInfo();
    }
    static std::string Letters() {
        char out[32];
        // The returned count leaves out the terminating zero. 32 bytes hold the longest list the
        // tests expect, 23 letters, with room to spare.
        int n = Lib().letters(out, sizeof out);
        EXPECT_EQ(n, int(std::strlen(out)));
        return out;
    }
    static std::string Identifier(uint8_t ha) {
        SRB_HAInquiry srb{};
        srb.SRB_Cmd = SC_HA_INQUIRY;
        srb.SRB_HaId = ha;
        // "?" stands for a refused inquiry, so a comparison with a drive name fails visibly.
        if (Lib().send(&srb) != SS_COMP) return "?";
        // strnlen stops at the field's size, so an identifier that fills the field without a
        // terminating zero is still read within bounds.
        return std::string(srb.HA_Identifier, strnlen(srb.HA_Identifier, sizeof srb.HA_Identifier));
    }

    TempFolder folder;
};

} // namespace

TEST_F(LinuxManagerLibrary, ExportsTheEntryPointsAndNothingOfItsInsides) {
    const Library& l = Lib();
    EXPECT_NE(l.supportInfo, nullptr);
    EXPECT_NE(l.getBuffer, nullptr);
    EXPECT_NE(l.freeBuffer, nullptr);
    EXPECT_NE(l.handleByLetter, nullptr);
    EXPECT_NE(l.handleByAddr, nullptr);
    EXPECT_NE(l.addressByLetter, nullptr);
    EXPECT_NE(l.letters, nullptr);
    // The statically linked sync code and the manager's own classes stay private.
    EXPECT_EQ(dlsym(l.handle, "_ZN3rvk4sync14SetEventHandleEl"), nullptr);
    EXPECT_EQ(dlsym(l.handle, "_ZN3rvk4sync5Clock8InstanceEv"), nullptr);
    EXPECT_EQ(dlsym(l.handle, "_ZN3rvk4aspi4sgio18ScanOpticalDrivesERKNSt7__cxx1112basic_"
                              "stringIcSt11char_traitsIcESaIcEEE"),
              nullptr);
    // Both handle functions can be called although this test has set no device folder, and answer
    // -1.
    EXPECT_EQ(l.handleByLetter('D'), -1);
    EXPECT_EQ(l.handleByAddr(0, 0, 0), -1);
}

TEST_F(LinuxManagerLibrary, NoDrivesInAnEmptyOrMissingFolder) {
    // No drives is a successful scan with a count of 0, not an error.
    EXPECT_EQ(Use(folder.Path()), uint32_t(SS_COMP) << 8);
    EXPECT_EQ(Letters(), "");
    EXPECT_EQ(Lib().addressByLetter('D'), AspiDriveAddress(SS_NO_DEVICE, 0, 0));
    SRB_HAInquiry inquiry{};
    inquiry.SRB_Cmd = SC_HA_INQUIRY;
    // Each drive is presented as a host adapter of its own, so without drives even adapter 0 does
    // not exist.
    EXPECT_EQ(Lib().send(&inquiry), SS_INVALID_HA);
    EXPECT_EQ(Use(folder.File("absent")), uint32_t(SS_COMP) << 8);
}

TEST_F(LinuxManagerLibrary, DrivesAreTheSrEntriesInNumberOrder) {
    // Added out of order on purpose: sr10 must come after sr2, while a sort by text would put it
    // before.
    folder.AddFile("sr10");
    folder.AddFile("sr2");
    folder.AddFile("sr0");
    folder.AddSymlink("sr1", folder.File("gone")); // listed though it cannot be opened
    folder.AddFolder("sr3");                       // a folder is no drive
    // Near misses of the name pattern: a leading zero, no number, letters for or after the number,
    // a prefix, another device name and a suffix.
    for (const char* other : {"sr01", "sr", "srx", "sr4a", "xsr5", "sg0", "sr0.bak"})
        folder.AddFile(other);

    EXPECT_EQ(Use(folder.Path()), (uint32_t(SS_COMP) << 8) | 4);
    EXPECT_EQ(Letters(), "DEFG");
    EXPECT_EQ(Identifier(0), "sr0");
    EXPECT_EQ(Identifier(1), "sr1");
    EXPECT_EQ(Identifier(2), "sr2");
    EXPECT_EQ(Identifier(3), "sr10");
}

TEST_F(LinuxManagerLibrary, AtMostTwentyThreeDrives) {
    // Two entries more than there are letters from D to Z. As the drives are in number order, sr23
    // and sr24 are the ones left out and sr22 becomes adapter 22.
    for (int i = 0; i < 25; ++i)
        folder.AddFile("sr" + std::to_string(i));
    EXPECT_EQ(Use(folder.Path()), (uint32_t(SS_COMP) << 8) | 23);
    EXPECT_EQ(Letters(), "DEFGHIJKLMNOPQRSTUVWXYZ");
    EXPECT_EQ(Identifier(22), "sr22");
    // Three bytes hold two letters and the terminating zero: the list is cut to fit and the count
    // tells what was written.
    char small[3];
    EXPECT_EQ(Lib().letters(small, sizeof small), 2);
    EXPECT_STREQ(small, "DE");
    // Without a buffer, or with one of size 0, not even the terminating zero can be written, so
    // the count is 0.
    EXPECT_EQ(Lib().letters(nullptr, 8), 0);
    EXPECT_EQ(Lib().letters(small, 0), 0);
}

TEST_F(LinuxManagerLibrary, LettersAndAddressesAgree) {
    folder.AddFile("sr0");
    folder.AddFile("sr1");
    folder.AddFile("sr2");
    ASSERT_EQ(Use(folder.Path()) & 0xFF, 3u);
    std::string letters = Letters();
    ASSERT_EQ(letters, "DEF");
    for (size_t i = 0; i < letters.size(); ++i) {
        SCOPED_TRACE(letters[i]);
        // The position in the letter list is the adapter number, always with target 0: 'E' is at
        // index 1 and so gives adapter 1. Lower-case letters must find the same drive.
        uint32_t expected = AspiDriveAddress(SS_COMP, uint8_t(i), 0);
        EXPECT_EQ(Lib().addressByLetter(letters[i]), expected);
        EXPECT_EQ(Lib().addressByLetter(char(letters[i] - 'A' + 'a')), expected);
    }
    // With D, E and F taken, these are letters before and after the range, one of them lower-case,
    // and characters that are no letters. char(0xC4) is negative where char is signed, which would
    // expose an index computed from it without a check.
    for (char other : {'A', 'C', 'G', 'Z', 'g', '1', '\0', char(0xC4)})
        EXPECT_EQ(Lib().addressByLetter(other), AspiDriveAddress(SS_NO_DEVICE, 0, 0)) << int(other);
}

TEST_F(LinuxManagerLibrary, AdapterInquiryAndDeviceType) {
    folder.AddFile("sr0");
    folder.AddFile("sr1");
    ASSERT_EQ(Use(folder.Path()) & 0xFF, 2u);

    SRB_HAInquiry inquiry{};
    inquiry.SRB_Cmd = SC_HA_INQUIRY;
    inquiry.SRB_HaId = 1;
    ASSERT_EQ(Lib().send(&inquiry), SS_COMP);
    EXPECT_EQ(inquiry.SRB_Status, SS_COMP);
    EXPECT_EQ(inquiry.HA_Count, 2);
    EXPECT_EQ(inquiry.HA_SCSI_ID, 7);
    EXPECT_EQ(inquiry.HA_MaxTargets, 8);
    EXPECT_GT(inquiry.HA_MaxTransfer, 0u);
    // The same block is sent again with the first adapter number past the two drives. The status
    // in the block must change along with the returned one.
    inquiry.SRB_HaId = 2;
    EXPECT_EQ(Lib().send(&inquiry), SS_INVALID_HA);
    EXPECT_EQ(inquiry.SRB_Status, SS_INVALID_HA);

    // A drive answers at target 0, lun 0 of its own adapter and nowhere else. Here an adapter that
    // does not exist gives SS_NO_DEVICE, whereas the adapter inquiry above gives SS_INVALID_HA.
    struct Case {
        uint8_t ha, target, lun, expected;
    } cases[] = {{0, 0, 0, SS_COMP},      {1, 0, 0, SS_COMP},      {2, 0, 0, SS_NO_DEVICE},
                 {0, 1, 0, SS_NO_DEVICE}, {0, 7, 0, SS_NO_DEVICE}, {1, 0, 1, SS_NO_DEVICE}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << int(c.ha) << ":" << int(c.target) << ":" << int(c.lun));
        SRB_GDEVBlock gdev{};
        gdev.SRB_Cmd = SC_GET_DEV_TYPE;
        gdev.SRB_HaId = c.ha;
        gdev.SRB_Target = c.target;
        gdev.SRB_Lun = c.lun;
        EXPECT_EQ(Lib().send(&gdev), c.expected);
        EXPECT_EQ(gdev.SRB_Status, c.expected);
        if (c.expected == SS_COMP) {
            // 5 is the SCSI peripheral device type of CD and DVD drives. The file behind sr0 is an
            // ordinary one, so the answer cannot come from a device.
            EXPECT_EQ(gdev.SRB_DeviceType, 5);
        }
    }
}

// Its own CTest entry runs it with RVK_TRACE set from the start, as a user would: the library's
// copy of the trace writer then names what the kernel said.
TEST_F(LinuxManagerLibrary, CommandsToANonDeviceFailCleanly) {
    const char* trace = std::getenv("RVK_TRACE");
    // Lines from an earlier run would upset the count of three below. The file is removed before
    // the first command of this test is sent.
    if (trace) std::remove(trace);
    folder.AddFile("sr0");                         // opens, but is no device
    folder.AddSymlink("sr1", folder.File("gone")); // cannot be opened at all
    ASSERT_EQ(Use(folder.Path()) & 0xFF, 2u);
    // Adapter 0 is used again after adapter 1 to show that a failed open on one drive does not
    // disturb the other; this also gives the third trace line.
    for (uint8_t ha : {0, 1, 0}) {
        SCOPED_TRACE(int(ha));
        Event done;
        // The fill pattern shows at the end that a failed command wrote nothing into the caller's
        // buffer.
        std::vector<uint8_t> buffer(96, 0xEE);
        SRB_ExecSCSICmd srb{};
        srb.SRB_Cmd = SC_EXEC_SCSI_CMD;
        srb.SRB_HaId = ha;
        srb.SRB_Flags = SRB_EVENT_NOTIFY;
        srb.SRB_BufPointer = buffer.data();
        srb.SRB_BufLen = 96;
        srb.SRB_SenseLen = SENSE_LEN;
        srb.SRB_CDBLen = 6;
        // INQUIRY, with the number of bytes wanted in byte 4 of the command; it matches
        // SRB_BufLen.
        srb.CDBByte[0] = 0x12;
        srb.CDBByte[4] = 96;
        srb.SRB_PostProc = done.Handle();
        // Even a drive that cannot be opened takes the request as pending. The failure arrives
        // with the event, so the block and the buffer must outlive the wait.
        ASSERT_EQ(Lib().send(&srb), SS_PENDING);
        ASSERT_EQ(done.Wait(kGuardMs), WaitResult::Signaled);
        EXPECT_EQ(srb.SRB_Status, SS_ERR);
        EXPECT_EQ(srb.SRB_HaStat, HASTAT_SEL_TO);
        EXPECT_EQ(srb.SRB_TargStat, 0);
        EXPECT_EQ(buffer, std::vector<uint8_t>(96, 0xEE));
    }
    if (!trace) return;
    std::ifstream in(trace);
    std::vector<std::string> lines;
    // Drops what stands before "sgio" on each line. A line without that word is kept whole,
    // because npos + 1 wraps to 0, and is then shown by the comparisons below.
    for (std::string line; std::getline(in, line);)
        lines.push_back(line.substr(line.find(" sgio ") + 1));
    const std::string sr0 = "sgio " + folder.File("sr0") + " INQUIRY: SG_IO failed: ENOTTY";
    const std::string sr1 = "sgio " + folder.File("sr1") + " INQUIRY: open failed: ENOENT";
    ASSERT_EQ(lines.size(), 3u);
    // rfind with position 0 matches at the start of the line only, so whatever follows the error
    // name may vary.
    EXPECT_EQ(lines[0].rfind(sr0, 0), 0u) << lines[0];
    EXPECT_EQ(lines[1].rfind(sr1, 0), 0u) << lines[1];
    EXPECT_EQ(lines[2].rfind(sr0, 0), 0u) << lines[2];
}

TEST_F(LinuxManagerLibrary, BadBlocksGetAStatusNotACrash) {
    folder.AddFile("sr0");
    ASSERT_EQ(Use(folder.Path()) & 0xFF, 1u);
    EXPECT_EQ(Lib().send(nullptr), SS_INVALID_SRB);

    // One block is used for all the cases: each field is put right before the next one is spoiled,
    // so every refusal has a single cause.
    SRB_ExecSCSICmd srb{};
    srb.SRB_Cmd = SC_EXEC_SCSI_CMD;
    srb.SRB_CDBLen = 6;
    srb.SRB_BufLen = 16; // and no buffer
    EXPECT_EQ(Lib().send(&srb), SS_INVALID_SRB);
    srb.SRB_BufLen = 0;
    // With the length back at 0 the missing buffer no longer matters, and adapter 1 is the first
    // one past the single drive.
    srb.SRB_HaId = 1;
    EXPECT_EQ(Lib().send(&srb), SS_INVALID_HA);
    srb.SRB_HaId = 0;
    srb.SRB_CDBLen = 0;
    EXPECT_EQ(Lib().send(&srb), SS_INVALID_SRB);
    srb.SRB_CDBLen = 6;
    srb.SRB_Flags = SRB_DIR_IN | SRB_DIR_OUT;
    EXPECT_EQ(Lib().send(&srb), SS_INVALID_SRB);

    // srb was refused each time it was sent, so there is no pending request to abort. A null block
    // gets the same answer.
    SRB_Abort abort{};
    abort.SRB_Cmd = SC_ABORT_SRB;
    abort.SRB_ToAbort = &srb;
    EXPECT_EQ(Lib().send(&abort), SS_ABORT_FAIL);
    abort.SRB_ToAbort = nullptr;
    EXPECT_EQ(Lib().send(&abort), SS_ABORT_FAIL);

    SRB_Header unknown{0x7F, 0, 0, 0};
    EXPECT_EQ(Lib().send(&unknown), SS_INVALID_CMD);
}

TEST_F(LinuxManagerLibrary, TransferBuffers) {
    ASPI32BUFF buffer{};
    buffer.AB_BufLen = 65536;
    buffer.AB_ZeroFill = 1;
    ASSERT_EQ(Lib().getBuffer(&buffer), 1);
    ASSERT_NE(buffer.AB_BufPointer, nullptr);
    // The buffer must begin on a 4096-byte boundary.
    EXPECT_EQ(reinterpret_cast<uintptr_t>(buffer.AB_BufPointer) % 4096, 0u);
    EXPECT_EQ(std::vector<uint8_t>(buffer.AB_BufPointer, buffer.AB_BufPointer + 65536),
              std::vector<uint8_t>(65536, 0));
    std::memset(buffer.AB_BufPointer, 0xFF, 65536); // all of it is ours to write
    // Freeing clears the pointer in the caller's block, which is how the second call knows that
    // there is nothing left to free.
    EXPECT_EQ(Lib().freeBuffer(&buffer), 1);
    EXPECT_EQ(buffer.AB_BufPointer, nullptr);
    EXPECT_EQ(Lib().freeBuffer(&buffer), 0) << "a freed buffer is not freed twice";

    // The limit of 16 MiB is itself allowed, one byte more is not. The largest 32-bit length is
    // there to catch a size that wraps when it is rounded up.
    struct Case {
        uint32_t length;
        int expected;
    } cases[] = {
        {1, 1}, {16u * 1024 * 1024, 1}, {0, 0}, {16u * 1024 * 1024 + 1, 0}, {0xFFFFFFFFu, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.length);
        ASPI32BUFF b{};
        b.AB_BufLen = c.length;
        EXPECT_EQ(Lib().getBuffer(&b), c.expected);
        EXPECT_EQ(b.AB_BufPointer != nullptr, c.expected == 1);
        // After a refused allocation the pointer is null, so freeing must report 0 as well; after
        // a successful one it must report 1 and release the memory.
        EXPECT_EQ(Lib().freeBuffer(&b), c.expected);
    }
    EXPECT_EQ(Lib().getBuffer(nullptr), 0);
    EXPECT_EQ(Lib().freeBuffer(nullptr), 0);
}

// Only where this machine has optical drives: INQUIRY on the first one.
TEST_F(LinuxManagerLibrary, InquiryOnARealDrive) {
    glob_t found{};
    // The count is read before globfree releases the result. Without a match the test is skipped
    // rather than failed.
    bool any = glob("/dev/sr[0-9]*", 0, nullptr, &found) == 0 && found.gl_pathc > 0;
    globfree(&found);
    if (!any) GTEST_SKIP() << "no /dev/sr* on this machine";
    ASSERT_GT(Use("/dev") & 0xFF, 0u);
    Event done;
    uint8_t data[96] = {};
    SRB_ExecSCSICmd srb{};
    srb.SRB_Cmd = SC_EXEC_SCSI_CMD;
    srb.SRB_Flags = SRB_DIR_IN | SRB_EVENT_NOTIFY;
    srb.SRB_BufPointer = data;
    srb.SRB_BufLen = sizeof data;
    srb.SRB_SenseLen = SENSE_LEN;
    srb.SRB_CDBLen = 6;
    srb.CDBByte[0] = 0x12;
    srb.CDBByte[4] = sizeof data;
    srb.SRB_PostProc = done.Handle();
    ASSERT_EQ(Lib().send(&srb), SS_PENDING);
    ASSERT_EQ(done.Wait(kGuardMs), WaitResult::Signaled);
    // A drive that cannot be opened or refuses the pass-through is reported as a selection
    // time-out, so this tells nothing about the command itself.
    if (srb.SRB_HaStat == HASTAT_SEL_TO)
        GTEST_SKIP() << "no permission to pass commands to the drive";
    EXPECT_EQ(srb.SRB_Status, SS_COMP);
    // The low five bits of the first INQUIRY byte are the device type; the upper three are masked
    // off as they hold the qualifier.
    EXPECT_EQ(data[0] & 0x1F, 5);
}
