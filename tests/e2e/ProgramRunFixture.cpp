/*
 * Builds a folder tree for one test and points the programs at it through their environment, so
 * their profile, data and sockets stay apart from the user's. SetUp makes the folders before
 * anything starts, and StartEmulator must come before WaitForDriveCommand, which reads the
 * emulator's log. Start keeps each process object until TearDown. The waits poll what the programs
 * leave behind: sockets, box logs and drive commands.
 */
#include "ProgramRunFixture.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <sys/stat.h>

#ifndef RVK_BIN_DIR
#error "RVK_BIN_DIR names the folder of the programs"
#endif
#ifndef RVK_EMULATOR_LIB_DIR
#error "RVK_EMULATOR_LIB_DIR names the emulator's library folder"
#endif

namespace fs = std::filesystem;

namespace rvk::e2e {

void ProgramRunFixture::SetUp() {
    // mkdtemp writes the final name over the X's, so this has to be a writable array.
    char pattern[] = "/tmp/rvk-e2e-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    m_dir = pattern;
    for (const char* sub : {"run", "profile", "data", "home", "devices"})
        fs::create_directory(m_dir + "/" + sub);
    // The runtime folder must belong to its owner alone (0700); replace drops the group and other
    // bits that create_directory may have left.
    fs::permissions(m_dir + "/run", fs::perms::owner_all, fs::perm_options::replace);
    for (const char* title : {"RVK", "RVK2"})
        SetAnalyzerPort(title, 1);
}

void ProgramRunFixture::SetAnalyzerPort(const std::string& title, int port) {
    // The analyzer's link and the serial number its module carries.
    WriteProfile(title, "[OPTIONS]\nRVKPort=" + std::to_string(port) +
                            "\n[DRIVE]\nRVKSerialNo=A12345-0001\n");
}

void ProgramRunFixture::WriteProfile(const std::string& title, const std::string& text) const {
    // The file is truncated and closed within this statement: a program started next reads the
    // whole text, and an earlier profile of the same title is gone.
    std::ofstream(m_dir + "/profile/" + title + ".ini") << text;
}

void ProgramRunFixture::TearDown() {
    // The programs first: they talk to the emulator until they end.
    m_programs.clear();
    emulator.reset();
    std::error_code ec;
    // m_dir is empty when mkdtemp failed, as TearDown runs even then; the error code keeps a
    // failed removal from throwing.
    if (!m_dir.empty()) fs::remove_all(m_dir, ec);
}

void ProgramRunFixture::StartEmulator(const std::string& bench) {
    emulator = std::make_unique<rvk::emulator::EmulatorProcess>(bench);
    ASSERT_TRUE(emulator->Started()) << emulator->StartError();
}

std::vector<std::string> ProgramRunFixture::Env(const std::string& run,
                                                const std::string& libraryPath) const {
    std::vector<std::pair<std::string, std::string>> set = {
        {"LD_LIBRARY_PATH", libraryPath.empty() ? std::string(RVK_EMULATOR_LIB_DIR) : libraryPath},
        {"QT_QPA_PLATFORM", "offscreen"},
        {"XDG_RUNTIME_DIR", RuntimeDir()},
        {"RVK_PROFILE_DIR", m_dir + "/profile"},
        {"XDG_DATA_HOME", m_dir + "/data"},
        {"XDG_CONFIG_HOME", m_dir + "/home/.config"},
        {"HOME", m_dir + "/home"},
        // Should the machine's own manager load, it sees no drive of this machine.
        {"RVK_ASPI_DEVICE_DIR", m_dir + "/devices"},
        {"RVK_MESSAGEBOX_LOG", BoxesPath(run)},
    };
    // Last in the list, because Environment lets a later pair replace an earlier one: a SetEnv
    // value wins over the defaults above.
    set.insert(set.end(), m_env.begin(), m_env.end());
    return Environment(set);
}

ProgramProcess& ProgramRunFixture::Start(const std::string& program,
                                         const std::vector<std::string>& args,
                                         const std::string& run, const std::string& libraryPath) {
    ProgramOptions options;
    options.path = Program(program);
    options.args = args;
    options.env = Env(run, libraryPath);
    options.stdoutPath = m_dir + "/" + run + ".out";
    options.stderrPath = ErrPath(run);
    // Held by pointer, so references returned by earlier calls stay valid when the vector grows.
    m_programs.push_back(std::make_unique<ProgramProcess>(options));
    EXPECT_TRUE(m_programs.back()->Started()) << options.path;
    return *m_programs.back();
}

std::string ProgramRunFixture::Err(const std::string& run) const {
    std::ifstream in(ErrPath(run));
    std::ostringstream text;
    text << in.rdbuf();
    return "error output of " + run + ":\n" + text.str();
}

std::string ProgramRunFixture::InstanceSocket(const std::string& className) const {
    return RuntimeDir() + "/rvk/" + className + ".sock";
}

bool ProgramRunFixture::SocketExists(const std::string& className) const {
    // Only a socket counts, not another kind of file at that path. It shows that the name exists,
    // not that a program still listens: a program killed by a signal can leave its socket behind.
    struct stat st {};
    return stat(InstanceSocket(className).c_str(), &st) == 0 && S_ISSOCK(st.st_mode);
}

bool ProgramRunFixture::WaitForInstance(ProgramProcess& process, const std::string& className,
                                        std::chrono::milliseconds bound) {
    WaitUntil([&] { return SocketExists(className) || !process.Running(); }, bound);
    // The wait also stops when the process ends, so both conditions are tested again.
    return SocketExists(className) && process.Running();
}

bool ProgramRunFixture::WaitForBoxes(ProgramProcess& process, const std::string& run,
                                     std::size_t count, std::chrono::milliseconds bound) {
    WaitUntil([&] { return Boxes(run).boxes.size() >= count || !process.Running(); }, bound);
    // Only the count decides here: a program that logged its boxes and then ended still passes.
    return Boxes(run).boxes.size() >= count;
}

bool ProgramRunFixture::WaitForDriveCommand(const std::string& drive, const std::string& opcodeHex,
                                            std::chrono::milliseconds bound) {
    return WaitUntil(
        [&] {
            // Each poll scans the returned log from its first line, so a command sent before this
            // call can match too. The opcode is compared as text at the start of the line: "43"
            // finds a line that begins with "cdb=43".
            std::istringstream log(emulator->Ctl({"log", drive}));
            for (std::string line; std::getline(log, line);)
                if (line.rfind("cdb=" + opcodeHex, 0) == 0) return true;
            return false;
        },
        bound);
}

std::string ProgramRunFixture::Program(const std::string& name) {
    return std::string(RVK_BIN_DIR) + "/" + name;
}

} // namespace rvk::e2e
