// rvk-emulator [--bench FILE] [--socket PATH]: the instrument emulator, in the foreground
// until SIGINT or SIGTERM. Ready when its socket accepts.
#include "BenchFile.h"
#include "EmulatorServer.h"
#include "ScsiBus.h"
#include "SocketPath.h"

#include <csignal>
#include <cstdio>
#include <cstring>
#include <string>

using namespace rvk::emulator;

int main(int argc, char** argv) {
    std::string benchPath, socketPath;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        if ((arg == "--bench" || arg == "--socket") && i + 1 < argc) {
            (arg == "--bench" ? benchPath : socketPath) = argv[++i];
        } else if (arg == "--help" || arg == "-h") {
            std::printf("usage: rvk-emulator [--bench FILE] [--socket PATH]\n");
            return 0;
        } else {
            std::fprintf(stderr, "rvk-emulator: unexpected argument '%s'\n", argv[i]);
            return 2;
        }
    }
    if (socketPath.empty()) socketPath = DefaultSocketPath();

    // The signals end the serving loop through a signalfd; every thread inherits the mask.
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGINT);
    sigaddset(&signals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);
    std::signal(SIGPIPE, SIG_IGN);

    ScsiBus bus;
    std::string error;
    bool loaded = benchPath.empty() ? LoadBench(kDemoBench, bus, error)
                                    : LoadBenchFile(benchPath, bus, error);
    if (!loaded) {
        std::fprintf(stderr, "rvk-emulator: %s%s%s\n", benchPath.c_str(),
                     benchPath.empty() ? "" : ": ", error.c_str());
        return 2;
    }
    EmulatorServer server(bus);
    if (!server.Listen(socketPath, error)) {
        std::fprintf(stderr, "rvk-emulator: %s\n", error.c_str());
        return 1;
    }
    std::printf("rvk-emulator: listening on %s\n", socketPath.c_str());
    std::fflush(stdout);
    server.Run();
    return 0;
}
