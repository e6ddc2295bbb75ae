#pragma once
// The emulator's manager library loaded by name, as the program loads it, and an emulator
// process for each test.
#include "EmulatorProcess.h"

#include "aspi/Aspi.h"
#include "sync/Event.h"

#include <gtest/gtest.h>
#include <memory>
#include <vector>

struct ManagerApi {
    PFN_GetASPI32SupportInfo supportInfo = nullptr;
    PFN_SendASPI32Command send = nullptr;
    PFN_GetASPI32Buffer getBuffer = nullptr;
    PFN_FreeASPI32Buffer freeBuffer = nullptr;
    PFN_GetDriveHandleByDriveLetter handleByLetter = nullptr;
    PFN_GetDriveHandleBySCSIAddr handleByAddress = nullptr;
    PFN_GetScsiAddressByDriveLetter addressByLetter = nullptr;
    PFN_GetCdromDriveLetters letters = nullptr;

    // Loaded once and kept, as the program keeps it.
    static const ManagerApi& Get();
};

// One execute request with its own event.
struct ExecRequest {
    SRB_ExecSCSICmd srb{};
    rvk::sync::Event event;

    ExecRequest(uint8_t target, std::vector<uint8_t> cdb, uint8_t* buffer, uint32_t length,
                uint8_t direction = SRB_DIR_IN);
    // Submits; the return value of SendASPI32Command.
    uint32_t Submit();
    // Submits and waits for the completion event; the final request status.
    uint8_t Run();
    uint8_t Status() const { return __atomic_load_n(&srb.SRB_Status, __ATOMIC_ACQUIRE); }
};

class Manager : public testing::Test {
protected:
    void SetUp() override;
    const ManagerApi& api = ManagerApi::Get();
    // Started by SetUp with BenchText().
    std::unique_ptr<rvk::emulator::EmulatorProcess> emulator;
    virtual std::string BenchText() const { return {}; }
    std::string Ctl(const std::vector<std::string>& args) { return emulator->Ctl(args); }
};
