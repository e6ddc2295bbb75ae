// rvk-emulator [--bench FILE] [--socket PATH]: the instrument emulator, in the foreground
// until SIGINT or SIGTERM. Ready when its socket accepts.
#include "AnalyzerDrive.h"
#include "AnalyzerMeasurement.h"
#include "AutoLoader.h"
#include "BenchFile.h"
#include "ControlInterface.h"
#include "EmulatorServer.h"
#include "ScsiBus.h"
#include "SocketPath.h"
#include "UsbModuleRack.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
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
    int analyzers = 0;
    int loaderPort = 0; // an analyzer added later skips the loader's name
    SetAnalyzerAttach([&](AnalyzerDrive& drive) {
        auto side = std::make_unique<AnalyzerMeasurement>(
            drive, AnalyzerLinkSettings{serialFolder,
                                        ++analyzers == loaderPort ? ++analyzers : analyzers});
        std::string why;
        if (!side->Start(&why))
            std::fprintf(stderr, "rvk-emulator: serial link of analyzer %d: %s\n", analyzers,
                         why.c_str());
        drive.OwnMeasurementSide(std::move(side));
    });

    // The USB analog modules of the bench, served on the same socket.
    UsbModuleRack modules;
    SetModuleAttach(
        [&modules](const ModuleSetup& setup, std::string& why) { return modules.Add(setup, why); });
    SetModuleControl(
        [&modules](const std::vector<std::string>& words) { return modules.Control(words); });

    ScsiBus bus;
    std::string error;
    std::optional<LoaderSetup> loaderSetup;
    bool loaded = benchPath.empty() ? LoadBench(kDemoBench, bus, error)
                                    : LoadBenchFile(benchPath, bus, error, &loaderSetup);
    if (!loaded) {
        std::fprintf(stderr, "rvk-emulator: %s%s%s\n", benchPath.c_str(),
                     benchPath.empty() ? "" : ": ", error.c_str());
        return 2;
    }
    // The loader's port sits beside the analyzers' links and must not take one of their names.
    std::unique_ptr<AutoLoader> loader;
    if (loaderSetup) {
        if (loaderSetup->port <= analyzers) {
            std::fprintf(stderr, "rvk-emulator: %s: loader port COM%d is an analyzer's link\n",
                         benchPath.c_str(), loaderSetup->port);
            return 2;
        }
        loaderPort = loaderSetup->port;
        loader = std::make_unique<AutoLoader>(bus, *loaderSetup, serialFolder);
        if (!loader->Start(&error)) {
            std::fprintf(stderr, "rvk-emulator: loader port: %s\n", error.c_str());
            return 1;
        }
        SetLoaderControl(
            [&loader](const std::vector<std::string>& words) { return loader->Control(words); });
    }
    EmulatorServer server(bus);
    if (!server.Listen(socketPath, error)) {
        std::fprintf(stderr, "rvk-emulator: %s\n", error.c_str());
        return 1;
    }
    std::printf("rvk-emulator: listening on %s, serial links in %s\n", socketPath.c_str(),
                serialFolder.c_str());
    std::fflush(stdout);
    server.SetModuleSession(
        [&modules](SocketConnection& connection, const std::vector<std::string>& words) {
            modules.Serve(connection, words);
        });
    server.Run();
    SetLoaderControl({});
    SetModuleControl({});
    return 0;
}
