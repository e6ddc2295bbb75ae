#pragma once
// The manager library's side of the emulator: it answers the ASPI entry points by asking the
// emulator process, one connection per request. Execute requests end on their own thread;
// the caller's block is written only under the lock and only while the request is pending.
#include "aspi/ManagerBackend.h"

#include <list>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace rvk::emulator {

class SocketConnection;

class EmulatorManager final : public aspi::ManagerBackend {
public:
    static EmulatorManager& Instance();
    ~EmulatorManager();

    uint32_t SupportInfo() override;
    uint32_t Send(void* srb) override;
    std::string Letters() override;
    uint32_t AddressOf(char letter) override;

private:
    struct Pending;

    EmulatorManager() = default;
    // The answer's first body line for a control query; false on an error or no emulator.
    bool Query(const std::vector<std::string>& words, std::string& body,
               std::string* error = nullptr);
    uint8_t AdapterInquiry(SRB_HAInquiry* srb);
    uint8_t DeviceType(SRB_GDEVBlock* srb);
    uint8_t Execute(SRB_ExecSCSICmd* srb);
    uint8_t Abort(SRB_Abort* srb);
    void Complete(Pending* pending);
    void ReapFinished();

    std::mutex m_lock;
    std::list<std::unique_ptr<Pending>> m_pending;
};

} // namespace rvk::emulator
