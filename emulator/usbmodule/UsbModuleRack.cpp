/*
 * Connects the modules to the bench: bench lines create them, control commands list them or set
 * their faults, and a "usb" session opens one by index and serves it until the client leaves.
 * m_lock guards the list and each module has its own lock, so faults can be changed while a
 * session is open. Where both are needed, the rack's lock is taken first. A session keeps a plain
 * pointer to its module without the rack's lock, which holds because modules are heap objects and
 * nothing here removes one. Waits are measured in program time.
 */
#include "UsbModuleRack.h"

#include "AnalyzerDrive.h"
#include "Bench.h"
#include "SocketConnection.h"
#include "TextCodec.h"
#include "sync/Clock.h"
#include "usbxpress/SiUsbXp.h"

#include <cerrno>
#include <poll.h>

namespace rvk::emulator {

namespace {

const char* YesNo(bool value) {
    return value ? "yes" : "no";
}

} // namespace

// The callbacks keep this and, for bench lines, the bench by reference, so both must outlive the
// registrations.
void UsbModuleRack::AddTo(Bench& bench) {
    m_bus = &bench.Bus();
    bench.AddEntry("module", [this, &bench](const auto& words, std::string& error) {
        ModuleSetup setup;
        if (!ParseModuleWords(words, setup, error)) return false;
        if (!bench.Bus().AddressOfLetter(setup.analyzer))
            return error = std::string("module: no drive ") + setup.analyzer + " on the bench",
                   false;
        return Add(setup, error);
    });
    bench.AddVerb("module", [this](const auto& args) { return Control(args); });
    bench.AddSession("usb", [this](SocketConnection& connection, const auto& words) {
        Serve(connection, words);
    });
}

// The search and the insertion share one lock, so two calls cannot both give the same analyzer a
// module.
bool UsbModuleRack::Add(const ModuleSetup& setup, std::string& error) {
    std::lock_guard guard(m_lock);
    for (const auto& m : m_modules) {
        if (m->Setup().analyzer == setup.analyzer) {
            error = std::string("analyzer ") + setup.analyzer + " has a module already";
            return false;
        }
    }
    m_modules.push_back(std::make_unique<UsbModule>(setup));
    return true;
}

// The pointer stays usable after the lock is released: growing the vector moves the unique_ptrs,
// not the modules.
UsbModule* UsbModuleRack::ModuleAt(size_t index) {
    std::lock_guard guard(m_lock);
    return index < m_modules.size() ? m_modules[index].get() : nullptr;
}

std::string UsbModuleRack::Control(const std::vector<std::string>& args) {
    std::lock_guard guard(m_lock);
    if (args.size() == 1 && args[0] == "list") {
        std::string out = "ok\n";
        for (size_t i = 0; i < m_modules.size(); ++i) {
            // A copy taken under the module's lock, so the settings in one line belong together
            // even if a session uses up a fault meanwhile.
            ModuleSetup s = m_modules[i]->Setup();
            out += "module index=" + std::to_string(i) + " analyzer=" + s.analyzer +
                   " product=" + QuoteWord(s.product) + " serial=" + QuoteWord(s.serial) +
                   " version=" + QuoteWord(s.version) + " fail-open=" + YesNo(s.failOpen) +
                   " late-ms=" + std::to_string(s.lateMs) + " silent=" + YesNo(s.silent) +
                   " partial=" + (s.partial ? std::to_string(*s.partial) : "none") +
                   " burst=" + std::to_string(s.burst) + " open=" + YesNo(m_modules[i]->IsOpen()) +
                   "\n";
        }
        return out;
    }
    if (args.size() >= 2 && args[0] == "fault") {
        UsbModule* module = nullptr;
        for (const auto& m : m_modules)
            if (args[1].size() == 1 && m->Setup().analyzer == std::toupper(args[1][0]))
                module = m.get();
        if (!module) return ErrorAnswer("no module for analyzer " + args[1]);
        // Checked whole before any of it applies.
        ModuleSetup faults;
        std::set<std::string> given;
        std::string error;
        // "fault A" with no settings passes an empty list, which ParseModuleFaults refuses.
        if (!ParseModuleFaults({args.begin() + 2, args.end()}, faults, given, error))
            return ErrorAnswer(error);
        module->SetFaults(faults, given);
        return "ok\n";
    }
    return ErrorAnswer("usage: module list | module fault <analyzer> [fail-open=yes|no] "
                       "[late-ms=N] [silent=yes|no] [partial=N] [burst=N]");
}

void UsbModuleRack::Serve(SocketConnection& connection, const std::vector<std::string>& words) {
    std::optional<int64_t> index;
    // The fixed range only bounds the number before the cast; ModuleAt checks it against the
    // modules there are.
    if (words.size() == 3 && words[1] == "open") index = ParseNumberIn(words[2], 0, 1000);
    UsbModule* module = index ? ModuleAt(size_t(*index)) : nullptr;
    if (!module) {
        connection.WriteLine("error no such module");
        return;
    }
    std::string why;
    if (!module->Open(why)) {
        connection.WriteLine("error " + why);
        return;
    }
    if (connection.WriteLine("opened")) ServeOpen(connection, *module);
    // Reached however the session ends, even when "opened" could not be sent; otherwise the module
    // would stay open and refuse each later client.
    module->Close();
}

// One request gets one answer, in order. A return from anywhere in the loop ends the session
// without an answer, and Serve then closes the module.
void UsbModuleRack::ServeOpen(SocketConnection& connection, UsbModule& module) {
    const auto& clock = sync::Clock::Instance();
    const char analyzer = module.Setup().analyzer;
    const UsbModule::Sampler sampler = [this, analyzer] { return SampleOf(analyzer); };
    std::string line;
    while (connection.ReadLine(line)) {
        auto words = SplitWords(line);
        if (!words || words->empty()) return;
        const std::string& name = (*words)[0];
        std::string answer;
        if (name == "write" && words->size() == 2) {
            auto bytes = FromHex((*words)[1]);
            if (!bytes || bytes->empty() || bytes->size() > SI_MAX_TRANSFER) return;
            // The sampler runs inside this call, so an 'S' gets the signals of the moment the
            // write is handled, not of the later 'G'.
            module.Write(bytes->data(), bytes->size(), clock.Milliseconds(), sampler);
            answer = "wrote " + std::to_string(bytes->size());
        } else if (name == "read" && words->size() == 3) {
            auto size = ParseNumberIn((*words)[1], 1, SI_MAX_TRANSFER);
            auto ms = ParseNumberIn((*words)[2], 0, SI_INFINITE);
            if (!size || !ms) return;
            uint64_t start = clock.Milliseconds();
            // Each turn checks the queue, then sleeps until the deadline or the next due byte,
            // whichever is first. A read of 14 bytes with 100 ms, begun at 1000 with a reply due
            // at 1010, sleeps 10 ms and answers then. With nothing queued it sleeps to 1100.
            for (;;) {
                uint64_t now = clock.Milliseconds();
                if (module.Available(now) >= size_t(*size)) break;
                bool forever = uint32_t(*ms) == SI_INFINITE;
                uint64_t deadline = start + uint64_t(*ms);
                // A timeout is no error: the answer holds the bytes that are due, possibly none.
                if (!forever && now >= deadline) break;
                auto due = module.NextDue(now);
                // UINT64_MAX means no time to wake at: an endless read with nothing pending, which
                // ends only when the client does.
                uint64_t wake = forever ? (due ? *due : UINT64_MAX) : deadline;
                if (due && *due < wake) wake = *due;
                // Cannot wrap: the deadline has not been reached here, and NextDue returns only
                // times after now.
                uint64_t wait = wake == UINT64_MAX ? UINT64_MAX : wake - now;
                if (!WaitWhileClientStays(connection.Fd(), wait)) return;
            }
            answer = "data " + ToHex(module.Take(size_t(*size), clock.Milliseconds()));
        } else if (name == "queue" && words->size() == 1) {
            // Counts only bytes already due; a reply still on its way does not show.
            answer = "queue " + std::to_string(module.Available(clock.Milliseconds()));
        } else if (name == "flush" && words->size() == 3) {
            // Writes are taken at once, so only the receive side holds anything to drop.
            if ((*words)[2] == "1") module.FlushReceive();
            answer = "flushed";
        } else {
            return; // a broken client: the module closes
        }
        if (!connection.WriteLine(answer)) return;
    }
}

// Without a bus, a drive of that letter or an analyzer behind it, the sample stays without a
// signal, and the module latches zeros.
ModuleSample UsbModuleRack::SampleOf(char analyzer) {
    ModuleSample sample;
    if (!m_bus) return sample;
    // Looked up each time: the drive may have been removed or replaced meanwhile.
    auto address = m_bus->AddressOfLetter(analyzer);
    if (!address) return sample;
    m_bus->WithDrive(*address, [&](BusDrive& drive) {
        // The letter may now belong to another kind of drive, for which the cast gives null.
        auto* analyzerDrive = dynamic_cast<AnalyzerDrive*>(drive.device.get());
        if (!analyzerDrive) return;
        sample.analog = analyzerDrive->AnalogAtHead();
        sample.dvd = analyzerDrive->IsDvd();
    });
    return sample;
}

bool UsbModuleRack::WaitWhileClientStays(int fd, uint64_t ms) {
    const auto& clock = sync::Clock::Instance();
    uint64_t end = ms == UINT64_MAX ? UINT64_MAX : clock.Milliseconds() + ms;
    // Poll runs in real time and the limit is in program time, so a poll that times out proves
    // nothing: the loop asks the clock again and sleeps for what is left.
    for (;;) {
        int timeout = -1;
        if (end != UINT64_MAX) {
            uint64_t now = clock.Milliseconds();
            if (now >= end) return true;
            // Capped to fit an int; a longer wait is made in several polls.
            timeout = clock.RealPollTimeout(uint32_t(std::min<uint64_t>(end - now, 0x7FFFFFFF)));
        }
        pollfd p{fd, POLLIN, 0};
        int n = poll(&p, 1, timeout);
        if (n < 0 && errno == EINTR) continue;
        if (n != 0) return false; // the client closed (or spoke out of turn) meanwhile
    }
}

} // namespace rvk::emulator
