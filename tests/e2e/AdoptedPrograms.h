#pragma once
// What the programs a test starts leave behind: this process adopts their orphans (it is their
// subreaper), so a program started by another one is found among our children by its
// executable, its end is seen, and none outlives the test.
#include <set>
#include <string>
#include <sys/types.h>
#include <utility>
#include <vector>

namespace rvk::e2e {

// The target of a symbolic link; empty when it cannot be read.
std::string ReadLink(const std::string& path);

class AdoptedPrograms {
public:
    explicit AdoptedPrograms(std::set<std::string> executables);
    ~AdoptedPrograms();
    AdoptedPrograms(const AdoptedPrograms&) = delete;
    AdoptedPrograms& operator=(const AdoptedPrograms&) = delete;

    // Our children running one of the executables, with the executable each runs.
    std::vector<std::pair<pid_t, std::string>> Find() const;

    struct Ended {
        pid_t pid;
        std::string name; // the kernel's short name of the process
        int code;         // exit status, or 128 + signal
    };
    // Reaps the adopted children of the executables that have ended, but none of `ours`
    // (started by the test, which reaps them itself).
    std::vector<Ended> ReapEnded(const std::set<pid_t>& ours);

private:
    std::set<std::string> m_executables;
};

} // namespace rvk::e2e
