// The Linux library's manager: SG_IO on the optical drives of DeviceFolder().
#include "SgioAspiManager.h"
#include "SgioLink.h"
#include "aspi/ManagerBackend.h"

namespace rvk::aspi {

namespace {

// Only SupportInfo goes straight to m_manager, because it rescans on each call; the other entry
// points pass through Scanned().
class LinuxManager final : public ManagerBackend {
public:
    uint32_t SupportInfo() override { return m_manager.SupportInfo(sgio::DeviceFolder()); }
    uint32_t Send(void* srb) override { return Scanned().SendCommand(srb); }
    uint32_t AddressOf(char letter) override { return Scanned().AddressOfLetter(letter); }
    std::string Letters() override {
        char letters[32] = {};
        int n = Scanned().DriveLetters(letters, int(sizeof letters));
        // n leaves out the terminator, so two drives give a string of length 2.
        return std::string(letters, size_t(n));
    }

private:
    // Makes sure a drive table exists before a command or letter is looked up in it.
    sgio::SgioAspiManager& Scanned() {
        m_manager.EnsureScanned(sgio::DeviceFolder());
        return m_manager;
    }

    sgio::SgioAspiManager m_manager{
        [](const sgio::OpticalDrive& drive) -> std::shared_ptr<sgio::ScsiLink> {
            return std::make_shared<sgio::SgioLink>(drive.path);
        }};
};

} // namespace

ManagerBackend& TheManager() {
    // Built by the first call; the language makes that construction thread-safe.
    static LinuxManager manager;
    return manager;
}

} // namespace rvk::aspi
