#pragma once
// A plain binary file: 64-bit positions and lengths, reads that report how much came back,
// writes that write everything or fail, and a close that reports its own error.
#include <cstddef>
#include <cstdint>
#include <string>

namespace rvk::framework {

class CFile {
public:
    enum OpenFlags : uint32_t {
        modeRead = 0x0000,
        modeWrite = 0x0001,
        modeReadWrite = 0x0002,
        // Created when missing; emptied when present unless modeNoTruncate is given too.
        modeCreate = 0x1000,
        modeNoTruncate = 0x2000,
    };
    enum SeekPosition { begin = 0, current = 1, end = 2 };

    CFile() = default;
    // Closes an open file; its close error is lost, so callers that care call Close.
    ~CFile();
    CFile(const CFile&) = delete;
    CFile& operator=(const CFile&) = delete;

    bool Open(const std::string& path, uint32_t flags);
    bool IsOpen() const { return m_fd >= 0; }
    const std::string& GetFilePath() const { return m_path; }

    // Reads up to count bytes, going on after short reads until count or the end of the file:
    // returns the bytes read, fewer at the end or after an error (then LastError is set).
    // Nothing past them is touched.
    size_t Read(void* buffer, size_t count);
    // Writes all count bytes, or returns false (LastError set; some may have been written).
    bool Write(const void* buffer, size_t count);
    // The new position, or -1 when the seek failed (the position stays).
    int64_t Seek(int64_t offset, SeekPosition from);
    int64_t GetPosition() const;
    // The file's length, or -1 when it cannot be told.
    int64_t GetLength() const;
    // Closes the file: false when the system reports an error on close (a write it could
    // not complete). A closed file closes again as true.
    bool Close();

    // The errno of the last failed call, 0 after a good open.
    int LastError() const { return m_error; }

private:
    int m_fd = -1;
    int m_error = 0;
    std::string m_path;
};

} // namespace rvk::framework
