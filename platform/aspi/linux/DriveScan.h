#pragma once
// Which entries of the device folder are optical drives, and in what order.
//
// Drive rule: every entry of the folder (RVK_ASPI_DEVICE_DIR, default /dev) named "sr" and a
// decimal number N without leading zeros ("sr0", "sr1", ... "sr10") that is not a directory is
// an optical drive. The drives are ordered by N; the i-th gets drive letter 'D' + i and is
// host adapter i, target 0, LUN 0. At most 23 drives (D to Z) are listed; further ones are
// left out. The sr driver binds every CD/DVD/BD drive, so /dev/sg* is not scanned. An entry
// that cannot be opened is still listed; its commands end with SS_ERR / HASTAT_SEL_TO.
#include <string>
#include <vector>

namespace rvk::aspi::sgio {

inline constexpr int kMaxDrives = 23;

struct OpticalDrive {
    std::string name; // "sr0"
    std::string path; // folder + "/" + name
    unsigned number = 0;
};

std::vector<OpticalDrive> ScanOpticalDrives(const std::string& folder);

// The folder to scan: RVK_ASPI_DEVICE_DIR when set and not empty, else "/dev".
std::string DeviceFolder();

} // namespace rvk::aspi::sgio
