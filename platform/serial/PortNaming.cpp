/*
 * Turns a port name into a tty path: a variable for that one port wins, then a folder shared by
 * all ports, then the system's own ttyS devices.
 */
#include "PortNaming.h"

#include <cstdlib>

namespace rvk::serial {

int PortNaming::PortNumber(const std::string& name) {
    if (name.size() != 4 || name.compare(0, 3, "COM") != 0) return 0;
    char digit = name[3];
    if (digit < '1' || digit > '4') return 0;
    return digit - '0';
}

std::string PortNaming::DevicePath(const std::string& name) {
    int n = PortNumber(name);
    if (n == 0) return {};
    std::string variable = "RVK_COM" + std::to_string(n);
    // An unset or empty variable falls through to the next rule.
    if (const char* path = std::getenv(variable.c_str()); path && *path) return path;
    if (const char* dir = std::getenv("RVK_SERIAL_DIR"); dir && *dir) {
        std::string folder = dir;
        if (folder.back() != '/') folder += '/';
        return folder + name;
    }
    // The ttyS devices count from 0, so "COM3" gives /dev/ttyS2.
    return "/dev/ttyS" + std::to_string(n - 1);
}

} // namespace rvk::serial
