#pragma once
// A file that whole lines are appended to. Every line goes out in one write on a descriptor
// opened with O_APPEND, so lines of several threads or programs never mix.
#include <string>
#include <string_view>

namespace rvk::trace {

class TraceFile {
public:
    // Created with mode 0600 when missing. A path that cannot be opened gives a closed file,
    // whose lines go nowhere.
    explicit TraceFile(const std::string& path);
    ~TraceFile();
    TraceFile(const TraceFile&) = delete;
    TraceFile& operator=(const TraceFile&) = delete;

    bool IsOpen() const { return m_fd >= 0; }
    // Appends text and a newline.
    void WriteLine(std::string_view text) const;

private:
    int m_fd = -1;
};

} // namespace rvk::trace
