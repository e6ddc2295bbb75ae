#pragma once
// Runs build/bin/rvk-emulator as a child process for a test: a bench given as text, a socket
// in a private temporary folder, RVK_EMULATOR pointing at it while the object lives. When it
// stops, the test fails if the drives logged misuse (commands that do not fit their command
// tables); a test that misuses a drive on purpose sends "clear-misuse" after it.
#include <string>
#include <sys/types.h>
#include <vector>

namespace rvk::emulator {

class EmulatorProcess {
public:
    // An empty bench text runs the demo bench. Started() tells whether the socket accepted.
    explicit EmulatorProcess(const std::string& benchText = {});
    ~EmulatorProcess();
    EmulatorProcess(const EmulatorProcess&) = delete;
    EmulatorProcess& operator=(const EmulatorProcess&) = delete;

    bool Started() const { return m_started; }
    const std::string& SocketPath() const { return m_socket; }
    // What the emulator wrote when it did not start.
    const std::string& StartError() const { return m_error; }

    // Runs a control command: its answer's lines, "ok" for an empty answer, or
    // "error <why>" (also when the emulator does not answer).
    std::string Ctl(const std::vector<std::string>& args) const;

    // Stops the emulator now (SIGTERM, then waits), failing the test on logged misuse; the
    // destructor does the same.
    void Stop();

private:
    pid_t m_pid = -1;
    bool m_started = false;
    std::string m_dir, m_socket, m_bench, m_log, m_error;
    std::string m_previousEnv;
    std::string m_serialDir, m_previousSerial;
    bool m_hadPreviousSerial = false;
    bool m_hadPreviousEnv = false;
};

} // namespace rvk::emulator
