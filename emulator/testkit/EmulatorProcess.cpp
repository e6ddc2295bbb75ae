/*
 * Starts the emulator as a child in a fresh temporary folder and waits until its socket accepts a
 * connection. The constructor redirects RVK_SERIAL_DIR before the fork, so the child inherits it,
 * and RVK_EMULATOR only once the child answers. Stop undoes this: it asks for logged misuse while
 * the emulator still runs, ends the process, restores both variables and deletes the folder.
 * Control commands each go through the same socket path.
 */
#include "EmulatorProcess.h"

#include "ControlClient.h"
#include "SocketConnection.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <sstream>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#ifndef RVK_EMULATOR_BINARY
#error "RVK_EMULATOR_BINARY must name the emulator executable"
#endif

namespace rvk::emulator {

namespace {
// A file that cannot be opened gives an empty string.
std::string ReadFile(const std::string& path) {
    std::ifstream in(path);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}
} // namespace

EmulatorProcess::EmulatorProcess(const std::string& benchText) {
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/rvk-emu-XXXXXX";
    // mkdtemp replaces the XXXXXX in place, so it needs a writable, zero-terminated copy.
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back(0);
    if (!mkdtemp(name.data())) {
        m_error = "cannot create a temporary folder";
        return;
    }
    m_dir = name.data();
    m_socket = m_dir + "/emulator.sock";
    m_log = m_dir + "/emulator.log";
    if (!benchText.empty()) {
        m_bench = m_dir + "/bench.txt";
        // The temporary stream is closed at the end of this statement, so the whole bench is in
        // the file before the child reads it.
        std::ofstream(m_bench) << benchText;
    }

    // Everything the child needs is made before the fork: it may only exec.
    // The analyzers' serial links go in a folder of this run; the program side finds them
    // through RVK_SERIAL_DIR, which the emulator inherits too.
    m_serialDir = m_dir + "/serial";
    if (const char* previous = std::getenv("RVK_SERIAL_DIR")) {
        m_hadPreviousSerial = true;
        m_previousSerial = previous;
    }
    setenv("RVK_SERIAL_DIR", m_serialDir.c_str(), 1);
    // These pointers borrow from the member strings, which must not change before the exec.
    std::vector<const char*> argv = {RVK_EMULATOR_BINARY, "--socket", m_socket.c_str()};
    if (!m_bench.empty()) {
        argv.push_back("--bench");
        argv.push_back(m_bench.c_str());
    }
    argv.push_back(nullptr);
    int log = open(m_log.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    m_pid = fork();
    if (m_pid == 0) {
        if (log >= 0) {
            // Copies made by dup2 do not inherit O_CLOEXEC, so output and errors still reach the
            // log after the exec while the original descriptor closes.
            dup2(log, 1);
            dup2(log, 2);
        }
        execv(RVK_EMULATOR_BINARY, const_cast<char* const*>(argv.data()));
        // Reached only when exec failed. _exit skips the exit handlers and stream buffers copied
        // from the parent, which would otherwise run or be flushed twice.
        _exit(127);
    }
    if (log >= 0) close(log);
    if (m_pid < 0) {
        m_error = "cannot fork";
        return;
    }
    // Ready when the socket accepts; a child that ended will never be.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (std::chrono::steady_clock::now() < deadline) {
        SocketConnection probe;
        if (probe.Connect(m_socket)) {
            m_started = true;
            break;
        }
        int status = 0;
        // This waitpid has reaped the child, so its number may be reused; clearing m_pid keeps
        // Stop from signalling another process.
        if (waitpid(m_pid, &status, WNOHANG) == m_pid) {
            m_pid = -1;
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    if (!m_started) {
        // The log must be read before Stop, which deletes it.
        m_error = ReadFile(m_log);
        Stop();
        return;
    }
    // Overlapping objects must stop in reverse order of their start, or the older one's restore is
    // overwritten with the path of an emulator that has ended.
    if (const char* previous = std::getenv("RVK_EMULATOR")) {
        m_hadPreviousEnv = true;
        m_previousEnv = previous;
    }
    setenv("RVK_EMULATOR", m_socket.c_str(), 1);
}

EmulatorProcess::~EmulatorProcess() {
    Stop();
}

// Each part resets the member that guards it, so a repeated call does nothing, and a start that
// failed halfway undoes just what it had done.
void EmulatorProcess::Stop() {
    if (m_pid > 0 && m_started) {
        // An emulator that no longer answers has nothing to report here.
        const std::string misuse = Ctl({"misuse"});
        // Ctl turns an empty report into "ok"; any text other than that or an "error " line is
        // logged misuse and fails the test.
        if (misuse != "ok" && misuse.rfind("error ", 0) != 0)
            ADD_FAILURE() << "the emulator's drives logged misuse:\n" << misuse;
    }
    if (m_pid > 0) {
        kill(m_pid, SIGTERM);
        int status = 0;
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        // Zero means the child still runs. After ten seconds SIGKILL ends it, and the blocking
        // waitpid then reaps it so that no zombie stays.
        while (waitpid(m_pid, &status, WNOHANG) == 0) {
            if (std::chrono::steady_clock::now() > deadline) {
                kill(m_pid, SIGKILL);
                waitpid(m_pid, &status, 0);
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        m_pid = -1;
    }
    if (m_started) {
        if (m_hadPreviousEnv)
            setenv("RVK_EMULATOR", m_previousEnv.c_str(), 1);
        else
            unsetenv("RVK_EMULATOR");
        m_started = false;
    }
    if (!m_serialDir.empty()) {
        if (m_hadPreviousSerial)
            setenv("RVK_SERIAL_DIR", m_previousSerial.c_str(), 1);
        else
            unsetenv("RVK_SERIAL_DIR");
        for (const char* link : {"COM1", "COM2", "COM3", "COM4"})
            unlink((m_serialDir + "/" + link).c_str());
        // rmdir removes only an empty folder, so the links go first; this folder in turn must go
        // before m_dir.
        rmdir(m_serialDir.c_str());
        m_serialDir.clear();
    }
    if (!m_dir.empty()) {
        unlink(m_socket.c_str());
        if (!m_bench.empty()) unlink(m_bench.c_str());
        unlink(m_log.c_str());
        rmdir(m_dir.c_str());
        m_dir.clear();
    }
}

std::string EmulatorProcess::Ctl(const std::vector<std::string>& args) const {
    std::string answer = SendControlCommand(m_socket, args);
    if (answer.empty()) return "error no emulator answers";
    // "ok\n" alone becomes "ok", while "ok\na\nb\n" becomes "a\nb\n" with its last line break
    // kept. Other answers lose their trailing line breaks.
    if (answer.compare(0, 3, "ok\n") == 0) {
        std::string body = answer.substr(3);
        return body.empty() ? "ok" : body;
    }
    while (!answer.empty() && answer.back() == '\n')
        answer.pop_back();
    return answer;
}

} // namespace rvk::emulator
