/*
 * Keeps named segments in files of a per-user folder and uses two file locks to tell who is using
 * them. The guard lock on the .lock file is held briefly around opening, closing and table
 * lookups; the shared lock on the .shm file is held for as long as the segment is open. Create
 * takes the guard, tries to lock the data file exclusively to learn whether anyone holds it, maps
 * it and enters this process in the holder table that HasHolder searches. Close undoes this under
 * the same guard.
 */
#include "NamedSharedMemory.h"

#include "ProcessHandle.h"
#include "UserNamespace.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace rvk::sync {

namespace {

constexpr uint32_t kMagic = 0x4D485352; // "RSHM"
constexpr uint32_t kVersion = 1;
constexpr size_t kHeaderBytes = 4096; // keeps the view page-aligned
constexpr int kMaxHolders = 16;

// Holds the per-name guard lock that serialises opening, closing and reading the holder table.
class GuardLock {
public:
    // flock belongs to the open file, so two objects in one process that opened the same name
    // exclude each other as well.
    explicit GuardLock(int fd) : m_fd(fd) {
        while (flock(m_fd, LOCK_EX) != 0 && errno == EINTR) {
        }
    }
    ~GuardLock() { flock(m_fd, LOCK_UN); }
    GuardLock(const GuardLock&) = delete;
    GuardLock& operator=(const GuardLock&) = delete;

private:
    int m_fd;
};

int OpenPrivateFile(int dirFd, const std::string& name) {
    int fd = openat(dirFd, name.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) return -1;
    struct stat st {};
    // Checked on the opened descriptor, so the answer is about the very file that will be used;
    // O_NOFOLLOW has already refused a symbolic link as the last component.
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != geteuid()) {
        close(fd);
        return -1;
    }
    return fd;
}

bool LockNonBlocking(int fd, int op) {
    int rc;
    while ((rc = flock(fd, op | LOCK_NB)) != 0 && errno == EINTR) {
    }
    return rc == 0;
}

} // namespace

// Processes share this layout, so changing it needs a new kVersion. With 16 holders of 32 bytes it
// takes 528 bytes, within kHeaderBytes. A pid of 0 marks a free entry.
struct NamedSharedMemory::Header {
    struct Holder {
        int32_t pid;
        uint32_t reserved;
        uint64_t startTime;
        char program[16];
    };
    uint32_t magic;
    uint32_t version;
    uint64_t size;
    Holder holders[kMaxHolders];
};

NamedSharedMemory::~NamedSharedMemory() {
    Close();
}

NamedSharedMemory::Header* NamedSharedMemory::header() const {
    static_assert(sizeof(Header) <= kHeaderBytes);
    return static_cast<Header*>(m_base);
}

bool NamedSharedMemory::Create(std::string_view name, size_t size, std::string_view program,
                               const std::string& dir, const Initializer& init) {
    Close();
    if (!IsValidObjectName(name) || size == 0 || program.size() > kMaxProgramName) return false;
    m_dirFd = OpenUserDirectory(dir.empty() ? DefaultUserDirectory() : dir);
    if (m_dirFd < 0) return false;
    std::string base(name);
    m_fileName = base + ".shm";
    m_guardFd = OpenPrivateFile(m_dirFd, base + ".lock");
    if (m_guardFd < 0) {
        Close();
        return false;
    }

    bool ok = false;
    {
        GuardLock guard(m_guardFd);
        // Opened only under the guard: the last holder unlinks the file under it, and a descriptor
        // opened earlier could refer to a file that no longer has a name.
        m_dataFd = OpenPrivateFile(m_dirFd, m_fileName);
        if (m_dataFd >= 0) {
            // An exclusive lock is only granted when no live process holds the segment.
            bool live = !LockNonBlocking(m_dataFd, LOCK_EX);
            size_t total = kHeaderBytes + size;
            struct stat st {};
            bool sized = true;
            if (!live) {
                // Left by crashed holders or never made: start from zeros.
                sized = ftruncate(m_dataFd, 0) == 0 && ftruncate(m_dataFd, total) == 0;
                // Downgrade; every other opener waits on the guard, so nobody slips in.
                sized = sized && flock(m_dataFd, LOCK_SH) == 0;
            } else {
                sized = LockNonBlocking(m_dataFd, LOCK_SH) && fstat(m_dataFd, &st) == 0 &&
                        static_cast<size_t>(st.st_size) >= total;
                // A larger segment is mapped whole but reported at the requested size: asking for
                // 400 bytes of a 1000-byte one needs 4496, maps 5096 and gives a Size() of 400.
                if (sized) total = static_cast<size_t>(st.st_size);
            }
            void* p = sized ? mmap(nullptr, total, PROT_READ | PROT_WRITE, MAP_SHARED, m_dataFd, 0)
                            : MAP_FAILED;
            if (p != MAP_FAILED) {
                m_base = p;
                m_mapped = total;
                Header* h = header();
                bool valid = true;
                if (!live) {
                    h->magic = kMagic;
                    h->version = kVersion;
                    h->size = size;
                } else {
                    valid = h->magic == kMagic && h->version == kVersion && h->size >= size;
                }
                if (valid) {
                    // Entries of processes that ended (or whose id now names another process)
                    // are dropped; this process takes a free one.
                    for (auto& e : h->holders) {
                        if (e.pid > 0 && ProcessStartTime(e.pid) != e.startTime) e = {};
                    }
                    for (int i = 0; i < kMaxHolders && m_slot < 0; ++i) {
                        if (h->holders[i].pid == 0) m_slot = i;
                    }
                }
                // Still -1 when the header did not match or all 16 entries are in use; Create then
                // fails.
                if (m_slot >= 0) {
                    auto& e = h->holders[m_slot];
                    e = {};
                    e.pid = getpid();
                    e.startTime = ProcessStartTime(getpid());
                    if (!program.empty()) std::memcpy(e.program, program.data(), program.size());
                    m_view = static_cast<char*>(m_base) + kHeaderBytes;
                    m_size = size;
                    m_existed = live;
                    if (!live && init) init(m_view);
                    ok = true;
                }
            }
        }
    }
    // Done outside the guard's block, because Close closes the descriptor that GuardLock still has
    // to unlock.
    if (!ok) Close();
    return ok;
}

void NamedSharedMemory::Close() {
    if (m_guardFd >= 0 && m_dataFd >= 0) {
        GuardLock guard(m_guardFd);
        // m_slot and m_view are set only when registration is reached, so a Create that failed
        // earlier clears no entry and does not remove the file.
        if (m_slot >= 0 && m_base) header()->holders[m_slot] = {};
        // The last live holder takes the segment away. (A failed conversion may drop our shared
        // lock; it is being released anyway.)
        if (m_view && LockNonBlocking(m_dataFd, LOCK_EX)) unlinkat(m_dirFd, m_fileName.c_str(), 0);
        if (m_base) munmap(m_base, m_mapped);
        close(m_dataFd);
    } else if (m_dataFd >= 0) {
        close(m_dataFd);
    }
    // The .lock file itself stays: if it were removed, two processes could each lock a different
    // file under the same name.
    if (m_guardFd >= 0) close(m_guardFd);
    if (m_dirFd >= 0) close(m_dirFd);
    m_dirFd = m_guardFd = m_dataFd = -1;
    m_base = m_view = nullptr;
    m_mapped = m_size = 0;
    m_slot = -1;
    m_existed = false;
}

bool NamedSharedMemory::HasHolder(pid_t pid, uint64_t startTime, std::string_view program) const {
    // ProcessStartTime returns 0 when it cannot read a process, so 0 must not count as a match.
    if (!m_base || pid <= 0 || startTime == 0 || program.size() > kMaxProgramName) return false;
    GuardLock guard(m_guardFd);
    for (const auto& e : header()->holders) {
        if (e.pid == pid && e.startTime == startTime &&
            std::string_view(e.program, strnlen(e.program, sizeof e.program)) == program)
            return true;
    }
    return false;
}

} // namespace rvk::sync
