// rvk-emulator [--bench FILE] [--socket PATH]: the instrument emulator, in the foreground
// until SIGINT or SIGTERM. Ready when its socket accepts.
#include "AnalyzerLinks.h"
#include "Bench.h"
#include "BenchFile.h"
#include "BusKind.h"
#include "CdDriveKind.h"
#include "EmulatorServer.h"
#include "LoaderKind.h"
#include "ScsiBus.h"
#include "SocketPath.h"
#include "UsbModuleRack.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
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

    // Each analyzer's serial link is published as COM1, COM2, ... in bench order, in
    // $RVK_SERIAL_DIR or else in a folder beside the socket.
    const char* serialDir = std::getenv("RVK_SERIAL_DIR");
    const std::string serialFolder =
        serialDir && *serialDir ? std::string(serialDir) : socketPath + ".serial";

    // The kinds of device on the bench, each registering its lines, commands and ports.
    ScsiBus bus;
    Bench bench(bus);
    AddBusKind(bench);
    AddCdDriveKinds(bench);
    AddAnalyzerLinks(bench, serialFolder);
    UsbModuleRack modules;
    modules.AddTo(bench);
    LoaderKind loader(bench, serialFolder);

    std::string error;
    if (!(benchPath.empty() ? bench.Load(kDemoBench, error) : bench.LoadFile(benchPath, error))) {
        std::fprintf(stderr, "rvk-emulator: %s%s%s\n", benchPath.c_str(),
                     benchPath.empty() ? "" : ": ", error.c_str());
        return 2;
    }
    if (!loader.Start(error)) {
        std::fprintf(stderr, "rvk-emulator: loader port: %s\n", error.c_str());
        return 1;
    }
    EmulatorServer server(bench);
    if (!server.Listen(socketPath, error)) {
        std::fprintf(stderr, "rvk-emulator: %s\n", error.c_str());
        return 1;
    }
    std::printf("rvk-emulator: listening on %s, serial links in %s\n", socketPath.c_str(),
                serialFolder.c_str());
    std::fflush(stdout);
    server.Run();
    return 0;
}
