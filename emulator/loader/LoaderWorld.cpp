/*
 * Moves discs between four bins, a gripper and the trays of drives found on the bus, and reports
 * each outcome as a Result. Bin contents, gripper, faults and the record of discs placed in trays
 * share m_lock, which the public operations take before calling the private helpers. Load records
 * the disc object it inserts, and TakeFromTray and the tray report compare that object with the
 * drive's current one to recognise the loader's own discs. Tray watching has its own lock, and its
 * callbacks must be removed before the object goes.
 */
#include "LoaderWorld.h"

#include "AnalyzerDrive.h"
#include "DiscLibrary.h"
#include "TextCodec.h"

#include <algorithm>

namespace rvk::emulator {

LoaderWorld::LoaderWorld(ScsiBus& bus, const LoaderSetup& setup)
    : m_bus(bus), m_serves(setup.serves) {
    // The input and spare bins hold at least the whole starting stack: with an output capacity of
    // 100, 120 input discs give 120, and 3 discs give 100.
    const unsigned stack = std::max<unsigned>(setup.outputCapacity, unsigned(setup.input.size()));
    m_bins[kOutputBin - 1].capacity = setup.outputCapacity;
    m_bins[kInputBin - 1].capacity = stack;
    m_bins[kSpareBin - 1].capacity = stack;
    m_bins[kRejectBin - 1].capacity = setup.rejectCapacity;
    // Kept with the top last, so a load pops from the back.
    m_bins[kInputBin - 1].discs.assign(setup.input.rbegin(), setup.input.rend());
}

LoaderWorld::~LoaderWorld() {
    // The drives' watchers capture this object, so they have to be detached before its members are
    // destroyed.
    UnwatchTrays();
}

// Uses the configured order as it stands; otherwise it asks the bus on every call and sorts the
// analyzers' letters, so the default order is alphabetical and follows drives as they come and go.
// It reads no member that changes, so WatchTrays may call it without m_lock.
std::string LoaderWorld::ServedLetters() const {
    if (!m_serves.empty()) return m_serves;
    std::string letters;
    m_bus.ForEachDrive([&](BusDrive& d) {
        if (dynamic_cast<AnalyzerDrive*>(d.device.get()) && d.device->Identity().letter)
            letters += d.device->Identity().letter;
    });
    std::sort(letters.begin(), letters.end());
    return letters;
}

LoaderWorld::Result LoaderWorld::Load(int bin) {
    std::lock_guard lock(m_lock);
    if (bin < 1 || bin > kBins) return Result::SourceEmpty;
    // The error is reported but stays armed; TakeArmedError or ClearFaults removes it.
    if (m_armedError) return Result::ArmedError;
    Bin& source = m_bins[bin - 1];
    if (source.discs.empty()) return Result::SourceEmpty;
    if (m_gripper) return Result::GripperBusy;
    std::string error;
    const LoaderDisc top = source.discs.back();
    auto disc = DiscLibrary::Find(top.name, error);
    if (!disc) return Result::SourceEmpty; // checked at the bench; a file gone since
    // An unlabelled disc goes in as the library's own object, a labelled one as the result of
    // WithVolumeId.
    if (!top.label.empty()) disc = disc->WithVolumeId(top.label);
    for (char letter : ServedLetters()) {
        auto address = m_bus.AddressOfLetter(letter);
        if (!address) continue;
        bool loaded = false;
        m_bus.WithDrive(*address, [&](BusDrive& d) {
            auto* drive = dynamic_cast<CdDrive*>(d.device.get());
            if (!drive || !drive->TrayOpen() || drive->Disc()) return;
            // Inserting closes the tray; it opens again at once since the loader only drops
            // the disc in. The program's close then spins the disc up.
            drive->InsertDisc(disc);
            drive->SetTrayOpen(true);
            loaded = true;
        });
        if (!loaded) continue;
        // A record left for this letter is stale, because the tray was just found empty. Dropping
        // it keeps at most one record per letter.
        std::erase_if(m_inTray, [&](const InTray& t) { return t.letter == letter; });
        m_inTray.push_back({letter, top, disc});
        // The disc leaves the bin only once a tray has taken it, so a load that finds no suitable
        // tray loses nothing.
        source.discs.pop_back();
        return Result::Done;
    }
    return Result::NoTrayOpen;
}

// The caller must hold m_lock and, on Done, owns the disc in taken and has to put it somewhere.
// Closed and empty trays are passed over. Example: with D closed, E open and empty and F open with
// a disc, the disc comes from F.
LoaderWorld::Result LoaderWorld::TakeFromTray(LoaderDisc& taken) {
    bool anyOpen = false;
    for (char letter : ServedLetters()) {
        auto address = m_bus.AddressOfLetter(letter);
        if (!address) continue;
        auto known = std::find_if(m_inTray.begin(), m_inTray.end(),
                                  [&](const InTray& t) { return t.letter == letter; });
        bool removed = false, stuck = false;
        m_bus.WithDrive(*address, [&](BusDrive& d) {
            auto* drive = dynamic_cast<CdDrive*>(d.device.get());
            if (!drive || !drive->TrayOpen()) return;
            anyOpen = true;
            auto disc = drive->Disc();
            if (!disc || m_stuck) return;
            // Compares objects, not names: if the disc was swapped since the load, even for one of
            // the same name, it no longer counts as the loader's and its label and stuck mark do
            // not apply.
            const bool ours = known != m_inTray.end() && known->placed == disc;
            if (ours && known->disc.stuck) {
                stuck = true;
                return;
            }
            // Another's disc goes by its description's name.
            taken = ours ? known->disc
                         : LoaderDisc{disc->name.empty() ? "unnamed" : disc->name, "", false};
            drive->RemoveDisc();
            removed = true;
        });
        if (stuck) return Result::CannotRemove;
        if (removed) {
            // The iterator is still valid, since nothing has changed m_inTray since the search.
            // The record goes even when the disc found was another's, because it no longer
            // describes this tray.
            if (known != m_inTray.end()) m_inTray.erase(known);
            return Result::Done;
        }
        if (anyOpen && m_stuck) return Result::CannotRemove;
    }
    // An open tray without a disc means there was nothing to take; otherwise no reachable tray was
    // open at all.
    return anyOpen ? Result::SourceEmpty : Result::NoTrayOpen;
}

LoaderWorld::Result LoaderWorld::Unload(int bin) {
    std::lock_guard lock(m_lock);
    if (bin < 1 || bin > kBins) return Result::BinFull;
    if (m_armedError) return Result::ArmedError;
    if (m_gripper) return Result::GripperBusy;
    // Room is checked before the tray is touched, because a disc taken out without a free bin
    // would have nowhere to go. An invalid bin number is answered as a full bin.
    if (Full(m_bins[bin - 1])) return Result::BinFull;
    LoaderDisc taken;
    Result r = TakeFromTray(taken);
    if (r == Result::Done) m_bins[bin - 1].discs.push_back(taken);
    return r;
}

// Needs no destination yet, so no bin is checked here; Drop does that. Until the drop succeeds,
// Load, Unload and another Grip answer GripperBusy.
LoaderWorld::Result LoaderWorld::Grip() {
    std::lock_guard lock(m_lock);
    if (m_armedError) return Result::ArmedError;
    if (m_gripper) return Result::GripperBusy;
    LoaderDisc taken;
    Result r = TakeFromTray(taken);
    if (r == Result::Done) m_gripper = taken;
    return r;
}

LoaderWorld::Result LoaderWorld::Drop(int bin) {
    std::lock_guard lock(m_lock);
    if (bin < 1 || bin > kBins) return Result::BinFull;
    if (m_armedError) return Result::ArmedError;
    if (!m_gripper) return Result::GripperEmpty;
    // A full bin leaves the disc in the gripper until the bin is emptied or the loader reset.
    if (Full(m_bins[bin - 1])) return Result::BinFull;
    m_bins[bin - 1].discs.push_back(*m_gripper);
    m_gripper.reset();
    return Result::Done;
}

bool LoaderWorld::GripperHolds() const {
    std::lock_guard lock(m_lock);
    return m_gripper.has_value();
}

void LoaderWorld::ArmError(unsigned number) {
    std::lock_guard lock(m_lock);
    m_armedError = number;
}

// Reads and clears under one lock, so an armed error is handed out once.
std::optional<unsigned> LoaderWorld::TakeArmedError() {
    std::lock_guard lock(m_lock);
    auto e = m_armedError;
    m_armedError.reset();
    return e;
}

void LoaderWorld::SetStuck(bool stuck) {
    std::lock_guard lock(m_lock);
    m_stuck = stuck;
}

void LoaderWorld::SetForcedFull(int bin, bool full) {
    std::lock_guard lock(m_lock);
    if (bin >= 1 && bin <= kBins) m_bins[bin - 1].forcedFull = full;
}

void LoaderWorld::EmptyBin(int bin) {
    std::lock_guard lock(m_lock);
    // Removes the discs but leaves forcedFull alone, so a bin forced full still counts as full
    // when empty.
    if (bin >= 1 && bin <= kBins) m_bins[bin - 1].discs.clear();
}

// Lifts the injected faults only. Discs, the gripper and the tray records stay, as does the stuck
// mark of a single disc.
void LoaderWorld::ClearFaults() {
    std::lock_guard lock(m_lock);
    m_armedError.reset();
    m_stuck = false;
    for (Bin& b : m_bins)
        b.forcedFull = false;
}

std::vector<std::string> LoaderWorld::BinDiscs(int bin) const {
    std::lock_guard lock(m_lock);
    if (bin < 1 || bin > kBins) return {};
    std::vector<std::string> texts;
    const auto& d = m_bins[bin - 1].discs;
    for (auto it = d.rbegin(); it != d.rend(); ++it) // top first
        texts.push_back(it->Text());
    return texts;
}

std::string LoaderWorld::TraysText() const {
    std::lock_guard lock(m_lock);
    return TraysTextLocked();
}

// Expects m_lock to be held. Describe already holds it, and a std::mutex must not be locked twice
// by one thread, so the locking sits in TraysText.
std::string LoaderWorld::TraysTextLocked() const {
    std::string text;
    for (char letter : ServedLetters()) {
        auto address = m_bus.AddressOfLetter(letter);
        if (!address) continue;
        std::string word;
        m_bus.WithDrive(*address, [&](BusDrive& d) {
            auto* drive = dynamic_cast<CdDrive*>(d.device.get());
            if (!drive) return;
            word = std::string(1, letter) + (drive->TrayOpen() ? "=open" : "=closed");
            auto disc = drive->Disc();
            if (!disc) return;
            auto known = std::find_if(m_inTray.begin(), m_inTray.end(), [&](const InTray& t) {
                return t.letter == letter && t.placed == disc;
            });
            word += ":" + (known != m_inTray.end() ? known->disc.Text() : std::string("other"));
        });
        // A drive that is not a CdDrive leaves word empty and adds nothing, not even a separator.
        if (!word.empty()) text += (text.empty() ? "" : " ") + word;
    }
    return text.empty() ? "none" : text;
}

void LoaderWorld::WatchTrays(std::function<void(char letter, bool open)> watcher) {
    {
        std::lock_guard lock(m_watchLock);
        m_trayWatcher = std::move(watcher);
    }
    for (char letter : ServedLetters()) {
        auto address = m_bus.AddressOfLetter(letter);
        if (!address) continue;
        m_bus.WithDrive(*address, [&](BusDrive& d) {
            if (auto* drive = dynamic_cast<AnalyzerDrive*>(d.device.get()))
                drive->SetTrayWatcher([this, letter](bool open) {
                    std::lock_guard lock(m_watchLock);
                    if (m_trayWatcher) m_trayWatcher(letter, open);
                });
        });
    }
}

void LoaderWorld::UnwatchTrays() {
    m_bus.ForEachDrive([](BusDrive& d) {
        if (auto* drive = dynamic_cast<AnalyzerDrive*>(d.device.get())) drive->SetTrayWatcher({});
    });
    // Taking the lock waits for a watcher call still in progress, so once this returns the old
    // watcher is neither running nor stored.
    std::lock_guard lock(m_watchLock);
    m_trayWatcher = {};
}

std::string LoaderWorld::Describe() const {
    std::lock_guard lock(m_lock);
    static const char* const kNames[kBins] = {"output", "input", "spare", "reject"};
    std::string text;
    for (int i = 0; i < kBins; ++i) {
        const Bin& b = m_bins[i];
        text += std::string("bin ") + std::to_string(i + 1) + " " + kNames[i] +
                " count=" + std::to_string(b.discs.size()) +
                " capacity=" + std::to_string(b.capacity) + (Full(b) ? " full" : "") + " discs=";
        // Counts down from the size because the top is last and an unsigned index cannot go below
        // zero; the comma is left out after the bottom disc.
        for (size_t k = b.discs.size(); k > 0; --k)
            text += b.discs[k - 1].Text() + (k > 1 ? "," : "");
        text += "\n";
    }
    text += "gripper=" + (m_gripper ? m_gripper->Text() : std::string("empty")) + "\n";
    std::string served = ServedLetters();
    text += "serves=" + (served.empty() ? std::string("none") : served) + "\n";
    text += "trays " + TraysTextLocked() + "\n";
    text += "faults=";
    std::string f;
    if (m_armedError) f += " error=" + HexByte(*m_armedError);
    if (m_stuck) f += " stuck";
    for (int i = 0; i < kBins; ++i)
        if (m_bins[i].forcedFull) f += std::string(" full=") + kNames[i];
    // Each fault is added with a leading blank, which substr(1) removes: " stuck full=input"
    // becomes "stuck full=input".
    text += (f.empty() ? std::string("none") : f.substr(1)) + "\n";
    return text;
}

} // namespace rvk::emulator
