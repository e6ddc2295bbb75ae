// Image creation and verification over the emulator's drives, against their reads alone and
// the standard tools on the same bytes: the analyzer and a plain master drive hold one
// 20,000-sector CUE/BIN disc, the emulator runs on its own time scale of 1000 so that its
// drives are not the limit. Reported: creation / (its reads + cp of the BIN), verification /
// (both drives' reads + cmp). Then, with the emulator in real time at 40X, the seconds a
// 3,000-sector image takes and its reads alone take (3,000 sectors a second is the drive's
// own pace).
#include <benchmark/benchmark.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <memory>
#include <spawn.h>
#include <string>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "CMasterDrive.h"
#include "CRVKDevice.h"
#include "CScsiDevice.h"
#include "CScsiDeviceList.h"
#include "ImageCopy.h"
#include "PairTiming.h"
#include "VerifyEngine.h"
#include "aspi/ManagerLibrary.h"
#include "framework/CFile.h"
#include "serial/Serial.h"

// Builds a disc image and a drive description in a temporary folder, starts an emulator process on
// them and times the copy and verify engines through the real device classes. main restarts itself
// once for the library path, then makes two passes, each with a new emulator and newly opened
// drives: the registered benchmarks at scale 1000, then a single timed copy and read at scale 1.
// The benchmarks reach the drives through g_drives and the files through g_dir, so both must be
// set before they run. In each pass the emulator must accept connections before the drives are
// opened, and the drives must be closed before it stops.
extern char** environ;

namespace {

namespace fs = std::filesystem;
namespace image = rvk::image;
namespace verify = rvk::verify;

constexpr uint32_t kSectors = 20000;
constexpr uint32_t kRealTimeSectors = 3000;
// An index for m_speedIndex, not the speed itself.
constexpr uint32_t kSpeed40X = 5;

// Runs a program and waits for it; its exit status, or -1.
int Run(std::vector<std::string> args, const std::vector<std::string>& env = {}) {
    // The pointers lead into the strings of args and envText, so both must stay unchanged until
    // the spawn. posix_spawn does not search PATH, so the first argument has to be a full path.
    std::vector<char*> argv;
    for (auto& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    std::vector<std::string> envText(env);
    std::vector<char*> envp;
    for (char** e = environ; *e; ++e)
        envp.push_back(*e);
    for (auto& e : envText)
        envp.push_back(e.data());
    envp.push_back(nullptr);
    pid_t pid = 0;
    if (posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), envp.data()) != 0) return -1;
    int status = 0;
    if (waitpid(pid, &status, 0) != pid) return -1;
    // A program ended by a signal has no exit status and also gives -1.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The emulator as a child on its own time scale, RVK_EMULATOR naming its socket.
class Emulator {
public:
    Emulator(const std::string& dir, const std::string& bench, const std::string& scale) {
        // The scale in the names keeps the two passes apart: emulator-1000.sock and
        // emulator-1.sock, each with its own log.
        const std::string socket = dir + "/emulator-" + scale + ".sock";
        // Set before the environment is gathered below, so the child gets it as well as this
        // process.
        setenv("RVK_SERIAL_DIR", (dir + "/serial").c_str(), 1);
        std::vector<std::string> args = {RVK_EMULATOR_BINARY, "--socket", socket, "--bench", bench};
        std::vector<char*> argv;
        for (auto& a : args)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        std::string scaleEnv = "RVK_TIME_SCALE=" + scale;
        std::vector<char*> envp;
        // rfind from position 0 matches only at the start of the entry. An inherited time scale is
        // left out, so the child sees just the one added below.
        for (char** e = environ; *e; ++e)
            if (std::string(*e).rfind("RVK_TIME_SCALE=", 0) != 0) envp.push_back(*e);
        envp.push_back(scaleEnv.data());
        envp.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        const std::string log = dir + "/emulator-" + scale + ".log";
        posix_spawn_file_actions_addopen(&actions, 1, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                         0600);
        // File actions run in the order they were added. Output 1 must already lead to the log
        // here, or the errors would go to the old standard output.
        posix_spawn_file_actions_adddup2(&actions, 1, 2);
        if (posix_spawn(&m_pid, argv[0], &actions, nullptr, argv.data(), envp.data()) != 0)
            m_pid = -1;
        posix_spawn_file_actions_destroy(&actions);
        // Tries up to 2000 times with 10 ms between, about 20 seconds. If the spawn failed, m_pid
        // is -1 and the loop does not start.
        for (int i = 0; m_pid > 0 && i < 2000 && !m_ready; ++i) {
            m_ready = Accepts(socket);
            if (!m_ready) std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        // Set only once the socket answers, and before the caller opens any drive.
        if (m_ready) setenv("RVK_EMULATOR", socket.c_str(), 1);
    }
    ~Emulator() {
        // The guard matters: kill with a pid of -1 would signal every process this user may
        // signal.
        if (m_pid <= 0) return;
        kill(m_pid, SIGTERM);
        int status = 0;
        // Waiting reaps the child and makes sure that this emulator has ended before the next one
        // starts.
        waitpid(m_pid, &status, 0);
    }
    bool Ready() const { return m_ready; }

private:
    // Connects instead of looking for the socket's file, because the file appears at bind, before
    // the emulator listens. The connection is closed at once.
    static bool Accepts(const std::string& path) {
        const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::snprintf(address.sun_path, sizeof address.sun_path, "%s", path.c_str());
        const bool ok = connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
        close(fd);
        return ok;
    }
    pid_t m_pid = -1;
    bool m_ready = false;
};

// One data track of raw mode-1 sectors: sync, header and bytes that differ sector by sector.
void WriteCueBin(const std::string& dir) {
    std::ofstream bin(dir + "/disc.bin", std::ios::binary);
    std::vector<char> sector(image::kCdBlockSize);
    // Two decimal digits in one byte: 59 becomes 0x59.
    auto bcd = [](int v) { return char((v / 10) << 4 | (v % 10)); };
    for (uint32_t lba = 0; lba < kSectors; ++lba) {
        // The pattern alone repeats after 256 sectors. The address written into the header below
        // makes each sector unique.
        for (size_t i = 0; i < sector.size(); ++i)
            sector[i] = char(i * 131 + lba * 7);
        // The sync field is a zero byte, ten bytes of 0xFF and another zero byte.
        std::fill(sector.begin(), sector.begin() + 12, char(0xFF));
        sector[0] = sector[11] = 0;
        // Header addresses start two seconds, 150 sectors, before sector 0. Sector 0 therefore
        // reads 00:02:00, and the last one, 19999, becomes 20149, or 04:28:49.
        const int a = int(lba) + 150;
        sector[12] = bcd(a / 4500);
        sector[13] = bcd(a / 75 % 60);
        sector[14] = bcd(a % 75);
        sector[15] = 1;
        bin.write(sector.data(), std::streamsize(sector.size()));
    }
    // The temporary stream closes at the end of the statement, so the sheet is complete before the
    // emulator starts. It names the BIN without a folder, as both lie in the same one.
    std::ofstream(dir + "/disc.cue")
        << "FILE \"disc.bin\" BINARY\n  TRACK 01 MODE1/2352\n    INDEX 01 00:00:00\n";
}

// The two drives as the program would hold them. Close is called after a failed Open too, so it
// has to cope with members that were never filled.
struct Drives {
    std::unique_ptr<CScsiDeviceList> list;
    std::unique_ptr<CRVKDevice> analyzer;
    int readCd = 1;
    std::unique_ptr<CMasterDrive> master;
    char letters[29] = {};
    int count = 0;

    bool Open() {
        const std::string found = rvk::aspi::CdromDriveLetters();
        std::snprintf(letters, sizeof letters, "%s", found.c_str());
        count = int(found.size());
        CScsiDevice::SetCdromLetters(letters, &count);
        list = std::make_unique<CScsiDeviceList>(true, 5, false);
        // The bench file defines two drives, so another count means that the emulator's were not
        // the ones found. The order counts as well: device 0 is taken as the analyzer and device 1
        // as the master.
        if (list->m_deviceCount != 2) return false;
        analyzer = std::make_unique<CRVKDevice>(rvk::serial::kInvalidPort);
        master = std::make_unique<CMasterDrive>(readCd);
        if (analyzer->Attach(list->GetDevice(0)) != 0 || master->Attach(list->GetDevice(1)) != 0)
            return false;
        // Both discs must report state 1 in the same pass. The waits add up to 10 seconds at most,
        // and the master is polled only when the analyzer is ready.
        for (int i = 0; i < 400; ++i) {
            if (analyzer->PollDiscState() == 1 && master->PollDiscState() == 1) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(25));
        }
        return false;
    }
    void Close() {
        // The drives go before the list their devices came from. The letters are withdrawn last,
        // while the buffer and the count they were given from still exist.
        master.reset();
        analyzer.reset();
        list.reset();
        CScsiDevice::SetCdromLetters(nullptr, nullptr);
    }
};

std::string g_dir;
// Not an owner: main points it at its local Drives just for the benchmark run. The benchmarks use
// it without a null check.
Drives* g_drives = nullptr;

// Creation and verification both build their layout from these facts, so they cover the same
// sectors.
image::DiscFacts FactsOf(uint32_t sectors) {
    image::DiscFacts facts;
    facts.discKind = 2;
    facts.firstLeadOut = sectors;
    return facts;
}

// The copy as the image dialog runs it: the analyzer's raw reads into a checked file.
image::CopyEnd CreateImage(CRVKDevice& device, uint32_t sectors, const std::string& path) {
    rvk::framework::CFile file;
    if (!file.Open(path, rvk::framework::CFile::modeCreate | rvk::framework::CFile::modeWrite))
        return image::CopyEnd::WriteError;
    image::CopyIo io;
    io.read = [&device](image::ReadForm, uint32_t lba, uint32_t count) -> const uint8_t* {
        // The copy gets the device's own transfer buffer, without a copy in between, and null for
        // a failed read.
        return device.ReadRaw12(lba, count) == SCSI_OK ? device.m_pTransferBuffer : nullptr;
    };
    io.write = [&file](const uint8_t* bytes, size_t length) { return file.Write(bytes, length); };
    io.between = [] {};
    io.progress = [](float) {};
    const bool abort = false;
    image::CopyEnd end =
        image::CopyImage(image::ImageLayout::ForDisc(FactsOf(sectors)), sectors, io, abort);
    // An error may show only when the file is closed, so a failed close turns Done into
    // WriteError. An earlier failure keeps its own result.
    if (!file.Close() && end == image::CopyEnd::Done) end = image::CopyEnd::WriteError;
    return end;
}

// The same reads, nothing done with their bytes.
template <class Drive> bool ReadAll(Drive& drive, uint32_t sectors, uint32_t perRead) {
    // The last read is cut to what is left: 3,000 sectors at 7 a read would end with 4 sectors
    // from 2,996.
    for (uint32_t lba = 0; lba < sectors; lba += perRead)
        if (drive.ReadRaw12(lba, std::min(perRead, sectors - lba)) != SCSI_OK) return false;
    return true;
}

// A failure in any round stays in ok and skips the steps after it, so the remaining rounds end
// quickly and the result is reported as an error instead of a time.
void BM_CreateImageAgainstReadsAndCp(benchmark::State& state) {
    CRVKDevice& analyzer = *g_drives->analyzer;
    const std::string copy = g_dir + "/copy.bin";
    bool ok = true;
    rvk::bench::TimePair(
        state, "create", "reads_cp",
        [&] { ok = ok && CreateImage(analyzer, kSectors, copy) == image::CopyEnd::Done; },
        [&] {
            ok = ok && ReadAll(analyzer, kSectors, image::kCreateBlocksPerRead);
            // cp writes to a file of its own and leaves copy.bin alone. Its process start counts
            // in the reference time.
            ok = ok && Run({"/bin/cp", g_dir + "/disc.bin", g_dir + "/plain.bin"}) == 0;
        });
    if (!ok) state.SkipWithError("a read, a write or cp failed");
}
// The round count is fixed at 3, as each round moves the whole disc twice.
BENCHMARK(BM_CreateImageAgainstReadsAndCp)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_VerifyAgainstReadsAndCmp(benchmark::State& state) {
    CRVKDevice& analyzer = *g_drives->analyzer;
    CMasterDrive& master = *g_drives->master;
    const std::string copy = g_dir + "/copy.bin";
    // Makes its own image, untimed, so this benchmark also works when a filter runs it alone.
    bool ok = CreateImage(analyzer, kSectors, copy) == image::CopyEnd::Done;
    const image::DiscFacts facts = FactsOf(kSectors);
    verify::VerifyRange range;
    range.stopAt = kSectors;
    const verify::VerifyPlan plan =
        verify::PlanVerify(image::ImageLayout::ForDisc(facts), facts, range);
    // A plan with a refusal text was not accepted, and the benchmark then ends as an error.
    ok = ok && plan.refusal.empty();
    verify::VerifySources sources;
    // The analyzer plays the copy and the plain drive the master. Both hold the same disc, so the
    // comparison should find no difference and has to go through all sectors.
    sources.copy = [&](image::ReadForm, uint32_t lba, uint32_t count, uint32_t& result) {
        result = analyzer.ReadRaw12(lba, count);
        return result == SCSI_OK ? analyzer.m_pTransferBuffer : nullptr;
    };
    sources.master = [&](image::ReadForm, uint32_t lba, uint64_t, uint32_t count, uint32_t& result,
                         uint32_t& got) -> const uint8_t* {
        result = master.ReadRaw12(lba, count);
        got = count;
        return result == SCSI_OK ? master.m_pTransferBuffer : nullptr;
    };
    rvk::bench::TimePair(
        state, "verify", "reads_cmp",
        [&] {
            // A new context for each run, so that byte errors of one run cannot count in the next.
            verify::VerifyContext context;
            const verify::VerifyOutcome outcome =
                verify::RunVerify(plan, false, false, sources, context);
            // Only status 2 counts as a pass here, so a run that stopped early or found
            // differences cannot pass as a fast one.
            ok = ok && verify::VerifyStatusOf(outcome, context.byteErrors.load(), false) == 2;
        },
        [&] {
            ok = ok && ReadAll(analyzer, kSectors, image::kVerifyCdBlocksPerRead);
            ok = ok && ReadAll(master, kSectors, image::kVerifyCdBlocksPerRead);
            // cmp gives 0 only for equal files, so this step also proves that the created image
            // matches the BIN byte for byte.
            ok = ok && Run({"/usr/bin/cmp", "-s", g_dir + "/disc.bin", copy}) == 0;
        });
    if (!ok) state.SkipWithError("the verification or a reference step failed");
}
BENCHMARK(BM_VerifyAgainstReadsAndCmp)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

int main(int argc, char** argv) {
    // The drives' manager is the emulator's, found on the library path as the program finds
    // its own; the loader reads that path only at start, hence the new start.
    const char* path = std::getenv("LD_LIBRARY_PATH");
    // After the restart the folder is in the path, so this test fails and the program does not
    // start itself again.
    if (!path || std::string(path).find(RVK_EMULATOR_LIB_DIR) == std::string::npos) {
        // The emulator's folder goes first, so its library is found before others. The colon is
        // added only before a non-empty path, since an empty entry would mean the current folder.
        const std::string paths =
            std::string(RVK_EMULATOR_LIB_DIR) + (path && *path ? std::string(":") + path : "");
        setenv("LD_LIBRARY_PATH", paths.c_str(), 1);
        // execv returns only when it fails. argv is still untouched here, so the benchmark options
        // reach the new start.
        execv("/proc/self/exe", argv);
        std::perror("execv");
        return 1;
    }
    // mkdtemp writes the final name into this array, so it cannot be a constant.
    char pattern[] = "/tmp/rvk-disc-bench-XXXXXX";
    if (!mkdtemp(pattern)) return 1;
    g_dir = pattern;
    WriteCueBin(g_dir);
    const std::string benchText = g_dir + "/bench.txt";
    // Target 0 is the analyzer and target 1 the plain drive, the order Drives::Open relies on.
    // Both load the same disc.
    std::ofstream(benchText) << "adapter 0 id=7 max-targets=8\n"
                                "drive 0:0 type=5 removable=yes vendor=\"VARNET  \" "
                                "product=\"RVK CD ANALYZER \" letter=D disc="
                             << g_dir << "/disc.cue\n"
                             << "drive 0:1 type=5 removable=yes vendor=EMULATED "
                                "product=\"PLAIN CD-ROM\" letter=E disc="
                             << g_dir << "/disc.cue\n";

    int status = 0;
    {
        // Declared before the drives, so it is destroyed after them and still answers while they
        // close.
        Emulator emulator(g_dir, benchText, "1000");
        Drives drives;
        // The drives are opened only if the emulator is ready.
        if (!emulator.Ready() || !drives.Open()) {
            std::fprintf(stderr, "the emulator's drives did not start (logs in %s)\n",
                         g_dir.c_str());
            status = 1;
        } else {
            g_drives = &drives;
            benchmark::Initialize(&argc, argv);
            benchmark::RunSpecifiedBenchmarks();
            benchmark::Shutdown();
            g_drives = nullptr;
        }
        drives.Close();
    }
    if (status == 0) {
        // Real time: the drive's own pace sets the figure.
        Emulator emulator(g_dir, benchText, "1");
        Drives drives;
        if (!emulator.Ready() || !drives.Open()) {
            std::fprintf(stderr, "the real-time emulator did not start (logs in %s)\n",
                         g_dir.c_str());
            status = 1;
        } else {
            // The index takes effect through SetSpeed, and both come before the clock starts.
            drives.analyzer->m_speedIndex = kSpeed40X;
            drives.analyzer->SetSpeed();
            const auto t0 = std::chrono::steady_clock::now();
            const image::CopyEnd end =
                CreateImage(*drives.analyzer, kRealTimeSectors, g_dir + "/realtime.bin");
            const double seconds =
                std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
            const auto t1 = std::chrono::steady_clock::now();
            const bool read =
                ReadAll(*drives.analyzer, kRealTimeSectors, image::kCreateBlocksPerRead);
            const double readSeconds =
                std::chrono::duration<double>(std::chrono::steady_clock::now() - t1).count();
            // 3,000 sectors take 1 second at the drive's pace, and the goal allows 5 percent more:
            // 1.02 s would print a ratio of 0.971. A failed copy or read is marked in the text but
            // leaves the exit status at 0.
            std::printf("create_40X_%u_sectors: %.3f s (goal 1.05 s, ratio %.3f)%s\n"
                        "reads_40X_%u_sectors: %.3f s (create / reads %.3f)%s\n",
                        kRealTimeSectors, seconds, seconds / 1.05,
                        end == image::CopyEnd::Done ? "" : " [the copy failed]", kRealTimeSectors,
                        readSeconds, seconds / readSeconds, read ? "" : " [a read failed]");
        }
        drives.Close();
    }
    // A failed start keeps its folder: the emulator's logs are there.
    if (status == 0) fs::remove_all(g_dir);
    return status;
}
