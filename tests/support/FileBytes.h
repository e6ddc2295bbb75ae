#pragma once
// Files as bytes for tests, and their digest by the system's own tool.
#include <fstream>
#include <sstream>
#include <string>

#include "ChildProcess.h"

namespace rvk::test {

inline std::string ReadBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

inline void WriteBytes(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

inline std::string Sha1(const std::string& path) {
    return RunChild({"/usr/bin/sha1sum", path}).output.substr(0, 40);
}

} // namespace rvk::test
