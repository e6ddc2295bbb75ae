#include "DriveScan.h"

#include <algorithm>
#include <cstdlib>
#include <dirent.h>
#include <sys/stat.h>

namespace rvk::aspi::sgio {

namespace {

// "sr" + digits, no leading zero, small enough to order: the number, else -1.
long DriveNumber(const char* name) {
    if (name[0] != 's' || name[1] != 'r') return -1;
    const char* digits = name + 2;
    size_t n = 0;
    while (digits[n] >= '0' && digits[n] <= '9')
        ++n;
    if (n == 0 || digits[n] != '\0' || n > 6) return -1;
    if (n > 1 && digits[0] == '0') return -1;
    return std::strtol(digits, nullptr, 10);
}

} // namespace

std::vector<OpticalDrive> ScanOpticalDrives(const std::string& folder) {
    std::vector<OpticalDrive> drives;
    DIR* dir = opendir(folder.c_str());
    if (!dir) return drives;
    while (dirent* entry = readdir(dir)) {
        long number = DriveNumber(entry->d_name);
        if (number < 0) continue;
        std::string path = folder + "/" + entry->d_name;
        struct stat st {};
        // An entry we cannot even stat is listed, so the user sees it and its commands fail.
        if (stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) continue;
        drives.push_back({entry->d_name, path, unsigned(number)});
    }
    closedir(dir);
    std::sort(drives.begin(), drives.end(),
              [](const OpticalDrive& a, const OpticalDrive& b) { return a.number < b.number; });
    if (drives.size() > size_t(kMaxDrives)) drives.resize(kMaxDrives);
    return drives;
}

std::string DeviceFolder() {
    const char* dir = std::getenv("RVK_ASPI_DEVICE_DIR");
    return (dir && *dir) ? std::string(dir) : std::string("/dev");
}

} // namespace rvk::aspi::sgio
