#pragma once
// What the log tests share: files as bytes, their digest, and the worksheet as the
// independent reader (wk1_model.py) lists it.
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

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

inline std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

// The records of the worksheet by the published layout ("LABEL row col fmt text", ...); the
// reader's complaint when it breaks the layout.
inline std::vector<std::string> Wk1Records(const std::string& path) {
    const ChildResult r = RunChild({"/usr/bin/python3", LOGS_MODEL, path});
    if (r.code != 0) return {"reader failed: " + r.output};
    return Lines(r.output);
}

} // namespace rvk::test
