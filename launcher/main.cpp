// Starts both analyzer programs from the current directory and ends without waiting for them.
#include <spawn.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

extern char** environ;

namespace {

// Shows the prompt and waits for one key press, not echoed. The terminal stops echoing before
// the prompt goes out, so a key pressed the moment it shows is not echoed either. Without a
// terminal there is nobody to press a key: it returns at once rather than blocking on (or
// swallowing) whatever stdin is.
void PromptForKey(const char* prompt) {
    termios saved{};
    bool waiting = isatty(STDIN_FILENO) && tcgetattr(STDIN_FILENO, &saved) == 0;
    if (waiting) {
        termios raw = saved;
        raw.c_lflag &= static_cast<tcflag_t>(~(ICANON | ECHO));
        raw.c_cc[VMIN] = 1;
        raw.c_cc[VTIME] = 0;
        waiting = tcsetattr(STDIN_FILENO, TCSANOW, &raw) == 0;
    }
    std::fputs(prompt, stdout);
    std::fflush(stdout);
    if (!waiting) return;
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
    if (!StartProgram(file)) PromptForKey(failure);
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
