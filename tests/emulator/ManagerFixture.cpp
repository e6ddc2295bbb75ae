/*
 * Binds the manager library's functions by name once per process and wraps a single execute
 * request so that a test can submit it and wait for its end. SetUp ends a test early when the
 * functions it checks are absent, then starts the emulator the requests go to.
 */
#include "ManagerFixture.h"

#include <dlfcn.h>

const ManagerApi& ManagerApi::Get() {
    static ManagerApi api = [] {
        ManagerApi a;
        void* lib = dlopen("libwnaspi32.so", RTLD_NOW | RTLD_LOCAL);
        // The static is initialised once, so after a failed load every pointer stays null and
        // later calls do not try again.
        if (!lib) return a;
        a.supportInfo =
            reinterpret_cast<PFN_GetASPI32SupportInfo>(dlsym(lib, "GetASPI32SupportInfo"));
        a.send = reinterpret_cast<PFN_SendASPI32Command>(dlsym(lib, "SendASPI32Command"));
        a.getBuffer = reinterpret_cast<PFN_GetASPI32Buffer>(dlsym(lib, "GetASPI32Buffer"));
        a.freeBuffer = reinterpret_cast<PFN_FreeASPI32Buffer>(dlsym(lib, "FreeASPI32Buffer"));
        a.handleByLetter = reinterpret_cast<PFN_GetDriveHandleByDriveLetter>(
            dlsym(lib, "GetDriveHandleByDriveLetter"));
        a.handleByAddress =
            reinterpret_cast<PFN_GetDriveHandleBySCSIAddr>(dlsym(lib, "GetDriveHandleBySCSIAddr"));
        a.addressByLetter = reinterpret_cast<PFN_GetScsiAddressByDriveLetter>(
            dlsym(lib, "GetScsiAddressByDriveLetter"));
        a.letters = reinterpret_cast<PFN_GetCdromDriveLetters>(dlsym(lib, "GetCdromDriveLetters"));
        return a;
    }();
    return api;
}

ExecRequest::ExecRequest(uint8_t target, std::vector<uint8_t> cdb, uint8_t* buffer, uint32_t length,
                         uint8_t direction) {
    srb.SRB_Cmd = SC_EXEC_SCSI_CMD;
    srb.SRB_HaId = 0;
    srb.SRB_Target = target;
    srb.SRB_Flags = uint8_t(direction | SRB_EVENT_NOTIFY);
    srb.SRB_BufPointer = buffer;
    srb.SRB_BufLen = length;
    srb.SRB_SenseLen = SENSE_LEN;
    srb.SRB_CDBLen = uint8_t(cdb.size());
    // The loop stops at CDB_MAX_LEN, so a longer cdb cannot run past CDBByte.
    for (size_t i = 0; i < cdb.size() && i < CDB_MAX_LEN; ++i)
        srb.CDBByte[i] = cdb[i];
    srb.SRB_PostProc = event.Handle();
}

uint32_t ExecRequest::Submit() {
    return ManagerApi::Get().send(&srb);
}

uint8_t ExecRequest::Run() {
    uint32_t r = Submit();
    // Any other value is already the final status. A refused request leaves its event unsignaled,
    // so waiting here would last the full 60 seconds.
    if (r != SS_PENDING) return uint8_t(r);
    // A guard against a hang, not a measurement.
    EXPECT_EQ(event.Wait(60000), rvk::sync::WaitResult::Signaled);
    return Status();
}

void Manager::SetUp() {
    ASSERT_NE(api.send, nullptr) << "libwnaspi32.so not found on the library path";
    ASSERT_NE(api.letters, nullptr);
    emulator = std::make_unique<rvk::emulator::EmulatorProcess>(BenchText());
    ASSERT_TRUE(emulator->Started()) << emulator->StartError();
}
