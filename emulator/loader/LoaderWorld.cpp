#include "LoaderWorld.h"

#include "AnalyzerDrive.h"
#include "DiscLibrary.h"
#include "TextCodec.h"

#include <algorithm>

namespace rvk::emulator {

LoaderWorld::LoaderWorld(ScsiBus& bus, const LoaderSetup& setup)
    : m_bus(bus), m_serves(setup.serves) {
    const unsigned stack = std::max<unsigned>(setup.outputCapacity, unsigned(setup.input.size()));
    m_bins[kOutputBin - 1].capacity = setup.outputCapacity;
    m_bins[kInputBin - 1].capacity = stack;
    m_bins[kSpareBin - 1].capacity = stack;
    m_bins[kRejectBin - 1].capacity = setup.rejectCapacity;
    // Kept with the top last, so a load pops from the back.
    m_bins[kInputBin - 1].discs.assign(setup.input.rbegin(), setup.input.rend());
}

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
    if (m_armedError) return Result::ArmedError;
    Bin& source = m_bins[bin - 1];
    if (source.discs.empty()) return Result::SourceEmpty;
    if (m_gripper) return Result::GripperBusy;
    std::string error;
    auto disc = DiscLibrary::Find(source.discs.back(), error);
    if (!disc) return Result::SourceEmpty; // checked at the bench; a file gone since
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
        std::erase_if(m_inTray, [&](const auto& p) { return p.first == letter; });
        m_inTray.emplace_back(letter, source.discs.back());
        source.discs.pop_back();
        return Result::Done;
    }
    return Result::NoTrayOpen;
}

LoaderWorld::Result LoaderWorld::TakeFromTray(std::string& name) {
    bool anyOpen = false;
    for (char letter : ServedLetters()) {
        auto address = m_bus.AddressOfLetter(letter);
        if (!address) continue;
        bool taken = false;
        m_bus.WithDrive(*address, [&](BusDrive& d) {
            auto* drive = dynamic_cast<CdDrive*>(d.device.get());
            if (!drive || !drive->TrayOpen()) return;
            anyOpen = true;
            auto disc = drive->Disc();
            if (!disc || m_stuck) return;
            name = disc->name.empty() ? "unnamed" : disc->name;
            drive->RemoveDisc();
            taken = true;
        });
        if (taken) {
            auto known = std::find_if(m_inTray.begin(), m_inTray.end(),
                                      [&](const auto& p) { return p.first == letter; });
            if (known != m_inTray.end()) {
                name = known->second;
                m_inTray.erase(known);
            }
            return Result::Done;
        }
        if (anyOpen && m_stuck) return Result::CannotRemove;
    }
    return anyOpen ? Result::SourceEmpty : Result::NoTrayOpen;
}

LoaderWorld::Result LoaderWorld::Unload(int bin) {
    std::lock_guard lock(m_lock);
    if (bin < 1 || bin > kBins) return Result::BinFull;
    if (m_armedError) return Result::ArmedError;
    if (m_gripper) return Result::GripperBusy;
    if (Full(m_bins[bin - 1])) return Result::BinFull;
    std::string name;
    Result r = TakeFromTray(name);
    if (r == Result::Done) m_bins[bin - 1].discs.push_back(name);
    return r;
}

LoaderWorld::Result LoaderWorld::Grip() {
    std::lock_guard lock(m_lock);
    if (m_armedError) return Result::ArmedError;
    if (m_gripper) return Result::GripperBusy;
    std::string name;
    Result r = TakeFromTray(name);
    if (r == Result::Done) m_gripper = name;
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
    if (bin >= 1 && bin <= kBins) m_bins[bin - 1].discs.clear();
}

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
    const auto& d = m_bins[bin - 1].discs;
    return {d.rbegin(), d.rend()}; // top first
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
        for (size_t k = b.discs.size(); k > 0; --k)
            text += b.discs[k - 1] + (k > 1 ? "," : "");
        text += "\n";
    }
    text += "gripper=" + (m_gripper ? *m_gripper : std::string("empty")) + "\n";
    std::string served = ServedLetters();
    text += "serves=" + (served.empty() ? std::string("none") : served) + "\n";
    text += "faults=";
    std::string f;
    if (m_armedError) f += " error=" + HexByte(*m_armedError);
    if (m_stuck) f += " stuck";
    for (int i = 0; i < kBins; ++i)
        if (m_bins[i].forcedFull) f += std::string(" full=") + kNames[i];
    text += (f.empty() ? std::string("none") : f.substr(1)) + "\n";
    return text;
}

} // namespace rvk::emulator
