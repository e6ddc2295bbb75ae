// rvk-setpassword RVK|RVK2: the installation step that sets a program's settings password.
// The password is asked twice on the terminal with echo off (or read as two lines from a
// pipe, for scripted installs); it is never taken from the command line, never printed, and
// only its salted digest reaches the profile.
#include <sodium.h>

#include <csignal>
#include <cstdio>
#include <cstring>
#include <string>

#include <termios.h>
#include <unistd.h>

#include "SettingsPassword.h"
#include "framework/Profile.h"

namespace {

struct termios g_saved;
bool g_echoOff = false;

void RestoreEcho() {
    if (g_echoOff) {
        tcsetattr(STDIN_FILENO, TCSAFLUSH, &g_saved);
        g_echoOff = false;
    }
}

void OnSignal(int sig) {
    RestoreEcho();
    std::signal(sig, SIG_DFL);
    std::raise(sig);
}

// Reads one line without its line end; false at end of input.
bool ReadSecret(const char* prompt, std::string& out) {
    out.clear();
    bool tty = isatty(STDIN_FILENO);
    std::fputs(prompt, stderr);
    std::fflush(stderr);
    if (tty && tcgetattr(STDIN_FILENO, &g_saved) == 0) {
        struct termios quiet = g_saved;
        quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
        quiet.c_lflag |= ECHONL;
        g_echoOff = tcsetattr(STDIN_FILENO, TCSAFLUSH, &quiet) == 0;
    }
    bool got = false;
    for (;;) {
        char c;
        ssize_t n = read(STDIN_FILENO, &c, 1);
        if (n <= 0) break;
        got = true;
        if (c == '\n') break;
        out += c;
    }
    RestoreEcho();
    if (!out.empty() && out.back() == '\r') out.pop_back();
    return got;
}

void Wipe(std::string& s) {
    if (!s.empty()) sodium_memzero(s.data(), s.size());
    s.clear();
}

int Usage() {
    std::fputs("usage: rvk-setpassword RVK|RVK2\n"
               "Sets the settings password of RVK or RVK2 in its profile. The password is\n"
               "asked twice on the terminal; it is never taken from the command line.\n"
               "RVK_PROFILE_DIR names another profile folder.\n",
               stderr);
    return 2;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) return Usage();
    std::string title = argv[1];
    if (title != "RVK" && title != "RVK2") return Usage();

    // A profile that exists but cannot be read is refused before anything is asked: it is
    // never replaced by a file that holds only the password.
    rvk::framework::Profile profile(title);
    if (!profile.OpenError().empty()) {
        std::fprintf(stderr, "rvk-setpassword: %s\nNothing changed.\n",
                     profile.OpenError().c_str());
        return 1;
    }

    std::signal(SIGINT, OnSignal);
    std::signal(SIGTERM, OnSignal);
    std::signal(SIGHUP, OnSignal);

    std::string first, second;
    bool ok =
        ReadSecret("New settings password: ", first) && ReadSecret("Repeat the password: ", second);
    if (!ok) {
        Wipe(first);
        Wipe(second);
        std::fputs("rvk-setpassword: no password given; nothing changed.\n", stderr);
        return 1;
    }
    if (!rvk::shell::SettingsPassword::Acceptable(first)) {
        Wipe(first);
        Wipe(second);
        std::fputs("rvk-setpassword: an empty password is not allowed; nothing changed.\n", stderr);
        return 1;
    }
    bool same = first.size() == second.size() &&
                sodium_memcmp(first.data(), second.data(), first.size()) == 0;
    Wipe(second);
    if (!same) {
        Wipe(first);
        std::fputs("rvk-setpassword: the passwords do not match; nothing changed.\n", stderr);
        return 1;
    }

    std::string stored = rvk::shell::SettingsPassword::Protect(first);
    Wipe(first);
    if (stored.empty()) {
        std::fputs("rvk-setpassword: the password could not be protected; nothing changed.\n",
                   stderr);
        return 1;
    }

    profile.WriteProfileString("OPTIONS", "PASSWORD", stored);
    if (!profile.Flush()) return 1; // the profile has reported why
    std::fprintf(stderr, "The settings password of %s is set (%s).\n", title.c_str(),
                 profile.FilePath().c_str());
    return 0;
}
