#pragma once
// What the log tests share: files as lines and the worksheet as the independent reader
// (wk1_model.py) lists it.
#include <sstream>
#include <string>
#include <vector>

#include "ChildProcess.h"
#include "FileBytes.h"

namespace rvk::test {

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
