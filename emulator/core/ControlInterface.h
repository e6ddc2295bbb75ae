#pragma once
// The text commands of the control socket (and the manager's questions about the bus).
// One command line in, one answer out: "ok\n" and the answer's lines, or "error <why>\n".
#include "ScsiBus.h"

#include <string>
#include <vector>

namespace rvk::emulator {

class ControlInterface {
public:
    explicit ControlInterface(ScsiBus& bus) : m_bus(bus) {}

    std::string Handle(const std::vector<std::string>& words);

private:
    // "H:T[:L]" or a drive letter.
    bool SelectDrive(const std::string& word, ScsiAddress& address, std::string& error);

    std::string SupportInfo();
    std::string AdapterInquiry(const std::vector<std::string>& args);
    std::string DeviceType(const std::vector<std::string>& args);
    std::string Letters();
    std::string AddressOf(const std::vector<std::string>& args);
    std::string Drives();
    std::string AddDrive(const std::vector<std::string>& args);
    std::string RemoveDrive(const std::vector<std::string>& args);
    std::string SetFault(const std::vector<std::string>& args);
    std::string Faults(const std::vector<std::string>& args);
    std::string ClearFaults(const std::vector<std::string>& args);
    std::string Log(const std::vector<std::string>& args);
    std::string ClearLog(const std::vector<std::string>& args);

    ScsiBus& m_bus;
};

} // namespace rvk::emulator
