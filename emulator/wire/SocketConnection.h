#pragma once
// One stream connection on the emulator's local socket: lines and raw byte blocks.
#include <cstdint>
#include <string>
#include <vector>

namespace rvk::emulator {

class SocketConnection {
public:
    static constexpr size_t kMaxLine = 1 << 20;

    SocketConnection() = default;
    explicit SocketConnection(int fd) : m_fd(fd) {}
    ~SocketConnection();
    SocketConnection(const SocketConnection&) = delete;
    SocketConnection& operator=(const SocketConnection&) = delete;

    // Connects to the socket at path; false when nobody listens there.
    bool Connect(const std::string& path);
    bool IsOpen() const { return m_fd >= 0; }
    int Fd() const { return m_fd; }
    void Close();
    // Ends both directions without closing, so a thread blocked in a read wakes up.
    void Shutdown();
    // Limits each blocking read to realMs real milliseconds (0: no limit).
    void SetReadTimeout(int realMs);

    bool WriteAll(const void* data, size_t size);
    bool WriteLine(const std::string& line) {
        return WriteAll((line + "\n").data(), line.size() + 1);
    }
    // A line without its '\n'; false at the end of the stream, on an error or an overlong line.
    bool ReadLine(std::string& line);
    bool ReadExact(uint8_t* out, size_t size);
    // Everything up to the end of the stream.
    std::string ReadAll();

private:
    bool Fill();

    int m_fd = -1;
    std::vector<char> m_buffer;
    size_t m_start = 0;
};

} // namespace rvk::emulator
