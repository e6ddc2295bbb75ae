#include "TraceFile.h"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace rvk::trace {

TraceFile::TraceFile(const std::string& path) {
    if (path.empty()) return;
    m_fd = open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NOCTTY, 0600);
}

TraceFile::~TraceFile() {
    if (m_fd >= 0) close(m_fd);
}

void TraceFile::WriteLine(std::string_view text) const {
    if (m_fd < 0) return;
    std::string line;
    line.reserve(text.size() + 1);
    line.append(text);
    line.push_back('\n');
    // One write: a partial one is not continued, since the rest could land after another line.
    while (write(m_fd, line.data(), line.size()) < 0 && errno == EINTR) {
    }
}

} // namespace rvk::trace
