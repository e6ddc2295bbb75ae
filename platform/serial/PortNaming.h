#pragma once
// How a port name ("COM1" to "COM4") becomes a tty path; the rule is in README.md.
#include <string>

namespace rvk::serial {

class PortNaming {
public:
    // 1 to 4 for "COM1" to "COM4" exactly, else 0.
    static int PortNumber(const std::string& name);
    // The tty path for name, or an empty text when the name is not one of the four ports.
    static std::string DevicePath(const std::string& name);
};

} // namespace rvk::serial
