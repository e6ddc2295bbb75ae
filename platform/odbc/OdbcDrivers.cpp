/*
 * Names the one workbook driver and packs the list into a caller's buffer.
 */
#include "odbc/OdbcDrivers.h"

#include <cstring>

namespace rvk::odbc {

std::vector<std::string> InstalledDrivers() {
    return {kExcelDriver};
}

bool GetInstalledDrivers(char* buffer, size_t size, size_t& used) {
    std::string list;
    for (const std::string& name : InstalledDrivers())
        list += name + '\0';
    list += '\0';
    // Set before the check, so a null buffer still yields the size needed.
    used = list.size();
    if (!buffer || list.size() > size) return false;
    std::memcpy(buffer, list.data(), list.size());
    return true;
}

} // namespace rvk::odbc
