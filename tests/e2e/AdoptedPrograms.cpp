/*
 * Scans /proc for processes whose parent is this one and matches them against a set of
 * executables. The constructor's subreaper setting is what makes orphaned descendants show this
 * process as their parent, so the scans depend on it. Running children are matched by full path
 * and ended ones by short name, and the destructor stops those still running before it drops the
 * subreaper role.
 */
#include "AdoptedPrograms.h"

#include <climits>
#include <cstdlib>
#include <dirent.h>
#include <fstream>
#include <sstream>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include "ProgramProcess.h"

namespace rvk::e2e {

namespace {

struct ProcessStat {
    std::string name;
    char state = 0;
    long ppid = 0;
};

// "pid (name) state ppid ...": the name may hold spaces, so the rest is read after its ')'.
bool ReadStat(const std::string& pid, ProcessStat& stat) {
    std::ifstream file("/proc/" + pid + "/stat");
    std::string line;
    std::getline(file, line);
    const auto open = line.find('(');
    // The last ')' is taken because the name may hold one too: "12 (a) b) S 1" gives the name "a)
    // b".
    const auto close = line.rfind(')');
    if (open == std::string::npos || close == std::string::npos || close < open) return false;
    stat.name = line.substr(open + 1, close - open - 1);
    std::istringstream rest(line.substr(close + 1));
    rest >> stat.state >> stat.ppid;
    return bool(rest);
}

} // namespace

std::string ReadLink(const std::string& path) {
    char buffer[PATH_MAX];
    // readlink writes no terminating null, so the returned length bounds the string.
    const ssize_t n = readlink(path.c_str(), buffer, sizeof buffer - 1);
    return n > 0 ? std::string(buffer, std::size_t(n)) : std::string();
}

AdoptedPrograms::AdoptedPrograms(std::set<std::string> executables)
    : m_executables(std::move(executables)) {
    prctl(PR_SET_CHILD_SUBREAPER, 1);
}

AdoptedPrograms::~AdoptedPrograms() {
    for (const auto& [pid, exe] : Find())
        StopProcess(pid);
    prctl(PR_SET_CHILD_SUBREAPER, 0);
}

std::vector<std::pair<pid_t, std::string>> AdoptedPrograms::Find() const {
    std::vector<std::pair<pid_t, std::string>> found;
    DIR* proc = opendir("/proc");
    if (!proc) return found;
    while (dirent* entry = readdir(proc)) {
        char* end = nullptr;
        const long pid = std::strtol(entry->d_name, &end, 10);
        // Skips entries that are not wholly a positive number, such as "self".
        if (pid <= 0 || *end) continue;
        ProcessStat stat;
        if (!ReadStat(entry->d_name, stat) || stat.ppid != getpid() || stat.state == 'Z') continue;
        const std::string exe = ReadLink(std::string("/proc/") + entry->d_name + "/exe");
        // The link holds a resolved absolute path, so the set must hold such paths to match.
        if (m_executables.count(exe)) found.emplace_back(pid_t(pid), exe);
    }
    closedir(proc);
    return found;
}

std::vector<AdoptedPrograms::Ended> AdoptedPrograms::ReapEnded(const std::set<pid_t>& ours) {
    // An ended process keeps only its short name: the executable's, cut as the kernel cuts it.
    std::set<std::string> names;
    for (const std::string& exe : m_executables)
        names.insert(exe.substr(exe.find_last_of('/') + 1).substr(0, 15));
    std::vector<Ended> ended;
    DIR* proc = opendir("/proc");
    if (!proc) return ended;
    while (dirent* entry = readdir(proc)) {
        char* end = nullptr;
        const long pid = std::strtol(entry->d_name, &end, 10);
        if (pid <= 0 || *end || ours.count(pid_t(pid))) continue;
        ProcessStat stat;
        if (!ReadStat(entry->d_name, stat) || stat.ppid != getpid() || stat.state != 'Z' ||
            !names.count(stat.name))
            continue;
        int status = 0;
        // The process is already a zombie, so this does not block; it also removes the /proc
        // entry, hence the name is read first.
        if (waitpid(pid_t(pid), &status, 0) != pid_t(pid)) continue;
        // Exit status 3 gives 3, and death by signal 9 gives 137.
        ended.push_back({pid_t(pid), stat.name,
                         WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status)});
    }
    closedir(proc);
    return ended;
}

} // namespace rvk::e2e
