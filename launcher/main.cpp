// Starts both analyzer programs from the current directory and ends without waiting for them.
#include <spawn.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

extern char** environ;

namespace {

// One key press, not echoed. Without a terminal there is nobody to press a key, so it returns
// at once rather than blocking on (or swallowing) whatever stdin is.
void WaitForKey() {
    if (!isatty(STDIN_FILENO)) return;
    termios saved{};
    if (tcgetattr(STDIN_FILENO, &saved) != 0) return;
    termios raw = saved;
    raw.c_lflag &= static_cast<tcflag_t>(~(ICANON | ECHO));
    raw.c_cc[VMIN] = 1;
    raw.c_cc[VTIME] = 0;
    if (tcsetattr(STDIN_FILENO, TCSANOW, &raw) != 0) return;
    char key = 0;
    while (read(STDIN_FILENO, &key, 1) < 0 && errno == EINTR) {
    }
    tcsetattr(STDIN_FILENO, TCSANOW, &saved);
}

// The file name as given, relative to the current directory, is also argument 0. The child is
// never waited for; it lives on after the launcher ends.
bool StartProgram(const char* file) {
    char* argv[] = {const_cast<char*>(file), nullptr};
    pid_t pid = 0;
    return posix_spawn(&pid, file, nullptr, nullptr, argv, environ) == 0;
}

void Start(const char* file, const char* failure) {
    if (!StartProgram(file)) {
        std::fputs(failure, stdout);
        std::fflush(stdout);
        WaitForKey();
    }
}

} // namespace

int main() {
    std::fputs("Launching RVK and RVK2...\n\r", stdout);
    // Flushed before each start so our lines come first in a shared console.
    std::fflush(stdout);
    Start("rvk", "RVK failed -- press any key\n\r");
    Start("rvk2", "RVK2 failed -- press any key\n\r");
    return 0;
}
