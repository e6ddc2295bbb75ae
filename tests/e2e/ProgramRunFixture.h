#pragma once
// A private world for runs of the real programs: runtime, profile, data and home folders of
// the test's own, the emulator with a bench, and every program started here ended at the end.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "Benches.h"
#include "BoxLog.h"
#include "EmulatorProcess.h"
#include "ProgramProcess.h"

namespace rvk::e2e {

// The boxes a run logged, and the benches the runs use.
using test::BoxLog;
using test::kIconMask;
using test::kIconStop;
using test::LoggedBox;
using test::ReadBoxLog;
namespace benches = test::benches;

class ProgramRunFixture : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    void StartEmulator(const std::string& bench);
    // The program's analyzer link (RVKPort, 1 for COM1); both programs start on COM1.
    void SetAnalyzerPort(const std::string& title, int port);

    // The programs' environment: the emulator's libraries first on the library path unless
    // another path is given; boxes logged to the run's own file.
    std::vector<std::string> Env(const std::string& run, const std::string& libraryPath = {}) const;

    // Starts build/bin/<program> as run `run` (its boxes in BoxesPath(run), its error output
    // in ErrPath(run)).
    ProgramProcess& Start(const std::string& program, const std::vector<std::string>& args,
                          const std::string& run, const std::string& libraryPath = {});

    std::string BoxesPath(const std::string& run) const { return m_dir + "/" + run + ".boxes"; }
    std::string ErrPath(const std::string& run) const { return m_dir + "/" + run + ".err"; }
    BoxLog Boxes(const std::string& run) const { return ReadBoxLog(BoxesPath(run)); }
    // What the run wrote on its error output, for failure messages.
    std::string Err(const std::string& run) const;

    // The single-instance socket of a main-window class, e.g. "RVKMainFrame".
    std::string InstanceSocket(const std::string& className) const;
    bool SocketExists(const std::string& className) const;

    // Until the class's instance socket exists, or the process ends, or the bound passes.
    bool WaitForInstance(ProgramProcess& process, const std::string& className,
                         std::chrono::milliseconds bound = std::chrono::seconds(10));
    // Until the run has logged `count` boxes or the process ends.
    bool WaitForBoxes(ProgramProcess& process, const std::string& run, std::size_t count,
                      std::chrono::milliseconds bound = std::chrono::seconds(10));
    // Until the drive has received a command whose CDB begins with the hexadecimal opcode.
    bool WaitForDriveCommand(const std::string& drive, const std::string& opcodeHex,
                             std::chrono::milliseconds bound = std::chrono::seconds(10));

    // A variable of the programs started from now on (RVK_TRACE, RVK_TIME_SCALE, ...).
    void SetEnv(const std::string& name, const std::string& value) {
        m_env.emplace_back(name, value);
    }
    // Writes the program's profile whole.
    void WriteProfile(const std::string& title, const std::string& text) const;

    std::string Dir() const { return m_dir; }
    std::string RuntimeDir() const { return m_dir + "/run"; }
    static std::string Program(const std::string& name);

    std::unique_ptr<rvk::emulator::EmulatorProcess> emulator;

private:
    std::string m_dir;
    std::vector<std::pair<std::string, std::string>> m_env;
    std::vector<std::unique_ptr<ProgramProcess>> m_programs;
};

} // namespace rvk::e2e
