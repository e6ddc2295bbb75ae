#pragma once
// The bench's USB analog modules, one per analyzer, in bench order (their device indices),
// with the control commands about them and the sessions of the emulator's module library. A
// module samples its analyzer drive's signals through the bench's bus.
#include "UsbModule.h"

#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace rvk::emulator {

class Bench;
class ScsiBus;
class SocketConnection;

class UsbModuleRack {
public:
    // Registers the modules' kind: "module" bench lines (each for an analyzer on the bench
    // already), the "module ..." control commands and the library's "usb" connections. The
    // rack must outlive the bench's use.
    void AddTo(Bench& bench);

    // False with a message when the analyzer has a module already.
    bool Add(const ModuleSetup& setup, std::string& error);

    // The words after "module": "list", "fault <analyzer> [fail-open=yes|no] [late-ms=N]
    // [silent=yes|no] [partial=N] [burst=N]".
    std::string Control(const std::vector<std::string>& args);

    // "usb open <index>", then the open module's requests until the client goes away:
    //   write HEX        -> wrote N
    //   read N MS        -> data HEX   (up to N bytes, waiting at most MS of program time)
    //   queue            -> queue N
    //   flush T R        -> flushed
    void Serve(SocketConnection& connection, const std::vector<std::string>& words);

private:
    UsbModule* ModuleAt(size_t index);
    void ServeOpen(SocketConnection& connection, UsbModule& module);
    // The signals of the analyzer drive with this letter where it last read.
    ModuleSample SampleOf(char analyzer);
    // False when the client went away before ms of program time passed.
    static bool WaitWhileClientStays(int fd, uint64_t ms);

    ScsiBus* m_bus = nullptr; // the bench's, once AddTo ran
    std::mutex m_lock;
    std::vector<std::unique_ptr<UsbModule>> m_modules; // never shrinks while serving
};

} // namespace rvk::emulator
