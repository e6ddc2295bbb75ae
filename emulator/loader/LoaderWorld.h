#pragma once
// What the autoloader handles: four bins of discs, the gripper and the trays of the analyzer
// drives it reaches. The trays are the drives' own (CdDrive), found on the bus by letter at
// every move, so a drive taken off the bus is simply out of reach. Thread-safe.
//
// Bins: 1 the output bin, 2 the input bin, 3 a second bin the digit protocol may use either
// way, 4 the reject bin. A load takes the top disc of a bin and drops it into a tray that is
// open and empty; with several trays the first of them in `serves` order. An unload takes the
// disc from the first open tray, in `serves` order, that holds one. The disc stays in the open
// tray; the program closes the tray itself (its serial link's tray byte). A labelled copy goes
// into the tray with the label as its volume identifier; a stuck one does not come out again.
#include "LoaderSetup.h"
#include "ScsiBus.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace rvk::emulator {

class CdDisc;

class LoaderWorld {
public:
    static constexpr int kOutputBin = 1, kInputBin = 2, kSpareBin = 3, kRejectBin = 4;
    static constexpr int kBins = 4;

    enum class Result {
        Done,
        SourceEmpty,  // the bin (or every open tray) holds nothing to take
        NoTrayOpen,   // no reachable tray is open (or none is open and empty for a load)
        CannotRemove, // the disc would not come out of the tray
        BinFull,      // the destination bin is full
        ArmedError,   // a fault: the armed error number
        GripperBusy,  // the gripper still holds a disc
        GripperEmpty, // nothing in the gripper to drop
    };

    LoaderWorld(ScsiBus& bus, const LoaderSetup& setup);
    ~LoaderWorld();
    LoaderWorld(const LoaderWorld&) = delete;
    LoaderWorld& operator=(const LoaderWorld&) = delete;

    // Bin to an open, empty tray.
    Result Load(int bin);
    // The disc of an open tray to a bin.
    Result Unload(int bin);
    // The disc of an open tray into the gripper, and from the gripper to a bin.
    Result Grip();
    Result Drop(int bin);
    bool GripperHolds() const;

    // Faults. The armed error answers the next operation instead of doing it.
    void ArmError(unsigned number);
    std::optional<unsigned> TakeArmedError();
    void SetStuck(bool stuck); // discs will not come out of the trays
    void SetForcedFull(int bin, bool full);
    void EmptyBin(int bin);
    void ClearFaults();

    // "input=..." etc., one line each, for the control interface.
    std::string Describe() const;
    // The bin's discs as NAME[:LABEL[:stuck]], top first.
    std::vector<std::string> BinDiscs(int bin) const;
    // The served trays, blank-separated: "D=open:NAME[:LABEL]" with a disc this loader put
    // there, "D=closed:other" with another disc, "D=closed" when empty; "none" without trays.
    std::string TraysText() const;

    // Calls watcher(letter, open) after every toggle of a served analyzer's tray by its serial
    // link (again for drives added since; the last watcher given wins). Unwatch before the
    // watcher's objects go.
    void WatchTrays(std::function<void(char letter, bool open)> watcher);
    void UnwatchTrays();

private:
    struct Bin {
        std::vector<LoaderDisc> discs; // top last
        unsigned capacity = 0;
        bool forcedFull = false;
    };
    // The letters whose trays the loader reaches, in order (every analyzer's when unset).
    std::string ServedLetters() const;
    bool Full(const Bin& bin) const { return bin.forcedFull || bin.discs.size() >= bin.capacity; }
    // Takes the disc out of the first open tray that holds one.
    Result TakeFromTray(LoaderDisc& taken);
    std::string TraysTextLocked() const;

    ScsiBus& m_bus;
    const std::string m_serves;
    mutable std::mutex m_lock;
    Bin m_bins[kBins];
    std::optional<LoaderDisc> m_gripper;
    std::optional<unsigned> m_armedError;
    bool m_stuck = false;
    // The discs this loader put in the trays: the disc object tells whether it is still there.
    struct InTray {
        char letter;
        LoaderDisc disc;
        std::shared_ptr<const CdDisc> placed;
    };
    std::vector<InTray> m_inTray;
    std::function<void(char, bool)> m_trayWatcher; // under m_watchLock
    std::mutex m_watchLock;
};

} // namespace rvk::emulator
