#pragma once
// Points the process's trace (RVK_TRACE) at a file of the test's own while it lives.
#include "trace/Trace.h"

#include <cstdlib>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

namespace rvk::trace::testing {

class TraceCapture {
public:
    explicit TraceCapture(std::string path) : m_path(std::move(path)) {
        setenv("RVK_TRACE", m_path.c_str(), 1);
        Restart();
    }
    ~TraceCapture() {
        unsetenv("RVK_TRACE");
        Restart();
    }
    TraceCapture(const TraceCapture&) = delete;
    TraceCapture& operator=(const TraceCapture&) = delete;

    const std::string& Path() const { return m_path; }
    std::vector<std::string> Lines() const {
        std::vector<std::string> lines;
        std::ifstream in(m_path);
        for (std::string line; std::getline(in, line);)
            lines.push_back(line);
        return lines;
    }
    // The lines without the "2025-01-02 03:04:05.123456 pid/tid " before each; one without it
    // comes back as "malformed: " and the line.
    std::vector<std::string> Bodies() const {
        static const std::regex stamped(R"(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\.\d{6} \d+/\d+ (.*))");
        std::vector<std::string> bodies;
        for (const std::string& line : Lines()) {
            std::smatch m;
            bodies.push_back(std::regex_match(line, m, stamped) ? m[1].str()
                                                                : "malformed: " + line);
        }
        return bodies;
    }
    // The lines with text in them.
    std::vector<std::string> LinesWith(const std::string& text) const {
        std::vector<std::string> found;
        for (const std::string& line : Lines())
            if (line.find(text) != std::string::npos) found.push_back(line);
        return found;
    }

private:
    std::string m_path;
};

} // namespace rvk::trace::testing
