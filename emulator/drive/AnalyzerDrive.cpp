#include "AnalyzerDrive.h"

namespace rvk::emulator {

AnalyzerDrive::AnalyzerDrive(DriveIdentity identity) : CdDrive(std::move(identity)) {}

const CommandTable& AnalyzerDrive::Commands() const {
    using D = DataDirection;
    static const CommandTable table(CdCommands(), {
                                                      {0xD8, "READ CD-DA", 12, D::In, true},
                                                      {0xEA, "MEASURE", 12, D::In, true},
                                                      {0xF3, "BLANK SCAN", 12, D::None, true},
                                                      {0xF5, "SCAN RESULTS", 12, D::In, true},
                                                  });
    return table;
}

AnalyzerDrive::~AnalyzerDrive() {
    // The side reads this drive: stop calling it before it goes.
    m_measurement = nullptr;
    m_ownedMeasurement.reset();
}

void AnalyzerDrive::OwnMeasurementSide(std::unique_ptr<MeasurementSide> side) {
    m_measurement = side.get();
    m_ownedMeasurement = std::move(side);
}

void AnalyzerDrive::SetMeasurementSide(MeasurementSide* side) {
    m_measurement = side;
}

bool AnalyzerDrive::DiscReady() const {
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    Medium m = MediumStateLocked();
    return m == Medium::Ready;
}

bool AnalyzerDrive::IsDvd() const {
    auto disc = Disc();
    return disc && disc->IsDvd();
}

bool AnalyzerDrive::IsBlank() const {
    auto disc = Disc();
    return disc && disc->blank;
}

int32_t AnalyzerDrive::LeadOutLba() const {
    auto disc = Disc();
    return disc ? disc->LeadOut() : 0;
}

int AnalyzerDrive::Layers() const {
    auto disc = Disc();
    return disc && disc->IsDvd() ? disc->dvd.layers : 1;
}

ErrorCounts AnalyzerDrive::ErrorsAt(int32_t lba) const {
    auto disc = Disc();
    return disc ? disc->ErrorsAt(lba) : ErrorCounts{};
}

ParityCounts AnalyzerDrive::ParityAt(int32_t lba) const {
    auto disc = Disc();
    return disc ? disc->ParityAt(lba) : ParityCounts{};
}

AnalogSample AnalyzerDrive::AnalogAt(int32_t lba) const {
    auto disc = Disc();
    return disc ? disc->AnalogAt(lba) : AnalogSample{};
}

std::optional<AnalogSample> AnalyzerDrive::AnalogAtHead() {
    MeasurementSide* side = m_measurement;
    return side ? side->AnalogAtHead() : std::nullopt;
}

void AnalyzerDrive::ToggleTray() {
    const bool open = !TrayOpen();
    SetTrayOpen(open); // the medium change is told without the drive's lock
    std::lock_guard lock(m_watcherLock);
    if (m_trayWatcher) m_trayWatcher(open);
}

void AnalyzerDrive::SetTrayWatcher(std::function<void(bool open)> watcher) {
    std::lock_guard lock(m_watcherLock);
    m_trayWatcher = std::move(watcher);
}

bool AnalyzerDrive::ExecuteModel(const ScsiCommand& c, ScsiResponse& response) {
    const uint8_t op = c.Opcode();
    if (op == 0xEA || op == 0xF3 || op == 0xF5) {
        MeasurementSide* side = m_measurement;
        if (!side || !side->ExecuteVendor(c, response)) Fail(response, 5, 0x20);
        return true;
    }
    if (op != 0xD8) return false;
    // D8: CD-DA (byte 10 = 0) or sub-code only (byte 10 = 3).
    const int32_t lba = int32_t(uint32_t(c.cdb[2]) << 24 | uint32_t(c.cdb[3]) << 16 |
                                uint32_t(c.cdb[4]) << 8 | c.cdb[5]);
    const uint32_t count =
        uint32_t(c.cdb[6]) << 24 | uint32_t(c.cdb[7]) << 16 | uint32_t(c.cdb[8]) << 8 | c.cdb[9];
    if (c.cdb[10] != 0 && c.cdb[10] != 3) {
        Fail(response, 5, 0x24);
        return true;
    }
    if (m_disc->IsDvd()) {
        Fail(response, 5, 0x64);
        return true;
    }
    if (!CheckReadRange(c, lba, count, response)) return true;
    if (c.cdb[10] == 0)
        AudioRead(lba, count, 0, response);
    else
        SubCodeRead(lba, count, response);
    return true;
}

void AnalyzerDrive::AfterRead(int32_t lba, uint32_t count) {
    if (MeasurementSide* side = m_measurement) side->OnSectorsRead(lba, count);
}

void AnalyzerDrive::MediumChanged() {
    if (MeasurementSide* side = m_measurement) side->OnMediumChanged();
}

} // namespace rvk::emulator
