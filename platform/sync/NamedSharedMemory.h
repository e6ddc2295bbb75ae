#pragma once
// Shared memory known by name to the programs of one user. It exists while a live process holds
// it: each holder keeps a shared lock on the backing file, which the kernel drops when the
// holder ends, crashes included. A segment found with no live holder (left by programs that
// crashed) counts as new and starts as zeros.
//
// Every holder is listed in the segment's header with its process id, start time and program
// name, so that a partner process can be checked before anything is taken from it.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <sys/types.h>

namespace rvk::sync {

class NamedSharedMemory {
public:
    // Runs on a new segment's view before any other process can open it.
    using Initializer = std::function<void(void* view)>;

    static constexpr size_t kMaxProgramName = 15;

    NamedSharedMemory() = default;
    ~NamedSharedMemory();
    NamedSharedMemory(const NamedSharedMemory&) = delete;
    NamedSharedMemory& operator=(const NamedSharedMemory&) = delete;

    // Creates or opens the segment name of size bytes in the per-user folder dir (empty: the
    // default folder), and registers this process in it as program. False when the folder is
    // refused, the name is invalid, an existing segment is smaller than size or its holder table
    // is full.
    bool Create(std::string_view name, size_t size, std::string_view program = {},
                const std::string& dir = {}, const Initializer& init = {});
    // Unregisters this holder; the last live holder removes the segment.
    void Close();

    bool IsOpen() const { return m_view != nullptr; }
    // Whether a live holder held the segment when Create ran.
    bool AlreadyExisted() const { return m_existed; }
    void* View() const { return m_view; }
    size_t Size() const { return m_size; }

    // True when pid holds this segment now as program and its start time is startTime (so a
    // reused process id never matches an entry of the process that ended).
    bool HasHolder(pid_t pid, uint64_t startTime, std::string_view program) const;

private:
    struct Header;
    Header* header() const;

    int m_dirFd = -1;
    int m_guardFd = -1;
    int m_dataFd = -1;
    std::string m_fileName;
    void* m_base = nullptr;
    size_t m_mapped = 0;
    void* m_view = nullptr;
    size_t m_size = 0;
    int m_slot = -1;
    bool m_existed = false;
};

} // namespace rvk::sync
