#pragma once
// The text commands of the control socket (and the manager's questions about the bus).
// One command line in, one answer out: "ok\n" and the answer's lines, or "error <why>\n".
#include "ScsiBus.h"

#include <functional>
#include <string>
#include <vector>

namespace rvk::emulator {

class CdDrive;

// The bench's autoloader answers "loader ..." commands (the words after "loader"; the whole
// answer, "ok\n..." or "error ...\n"). Empty: the bench has none.
using LoaderControl = std::function<std::string(const std::vector<std::string>&)>;
void SetLoaderControl(LoaderControl control);

// The bench's USB analog modules answer "module ..." commands (the words after "module").
// Empty: the bench has none.
using ModuleControl = std::function<std::string(const std::vector<std::string>&)>;
void SetModuleControl(ModuleControl control);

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
    std::string DiscCommand(const std::vector<std::string>& args);
    std::string TrayCommand(const std::vector<std::string>& args);
    std::string LbaFaultCommand(const std::vector<std::string>& args);
    std::string ClearLbaFaults(const std::vector<std::string>& args);
    // Runs f on the CD drive a word names, under the bus lock.
    bool WithCdDrive(const std::string& word, std::string& error,
                     const std::function<void(CdDrive&)>& f);

    ScsiBus& m_bus;
};

} // namespace rvk::emulator
