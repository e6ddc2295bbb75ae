#pragma once
// A file held exclusively for a read-modify-write shared with other programs: an open file
// description write lock (it also meets the POSIX locks of spreadsheet programs), kept from
// the open to Close, also across a Replace, so two programs appending together never lose a
// row.
#include <cstdint>
#include <string>

namespace rvk::framework {

// How long an open waits for a lock another program holds, in program time.
inline constexpr uint32_t kFileLockWaitMs = 10000;

class LockedFile {
public:
    LockedFile() = default;
    ~LockedFile();
    LockedFile(const LockedFile&) = delete;
    LockedFile& operator=(const LockedFile&) = delete;

    // Opens path read-write under the lock, creating it (empty) when create is set. A lock
    // held elsewhere is waited for up to waitMs, the user interface going on meanwhile. After
    // locking, the path must still name the locked file (another program may have renamed a
    // new one in); else it is opened again. readOnly: opened for reading under a read lock,
    // which other readers share.
    bool Open(const std::string& path, bool create, uint32_t waitMs = kFileLockWaitMs,
              bool readOnly = false);
    bool IsOpen() const { return m_fd >= 0; }
    // The failed open met a lock that was not let go in time.
    bool Busy() const { return m_busy; }
    const std::string& Error() const { return m_error; }

    // The whole content.
    bool Read(std::string& bytes);
    // The content replaced by bytes in one atomic step (AtomicReplace.h), the new file locked
    // before it appears.
    bool Replace(const std::string& bytes);
    // bytes added at the end in one write.
    bool Append(const std::string& bytes);
    void Close();

private:
    bool Fail(const char* what);

    int m_fd = -1;
    bool m_readOnly = false;
    std::string m_path;
    std::string m_error;
    bool m_busy = false;
};

} // namespace rvk::framework
