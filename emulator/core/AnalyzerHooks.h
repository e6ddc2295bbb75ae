#pragma once
// Where the disc side of an analyzer drive (disc model, standard commands, tray) meets its
// measurement side (vendor measurement commands, blank scan, the serial error-count link).
// Both sides are called from several threads (bus connections, the serial link): every
// implementation is thread-safe.
#include <cstdint>
#include <optional>

#include "ScsiCommand.h"

namespace rvk::emulator {

// CIRC error counts of one second of a CD (75 sectors).
struct ErrorCounts {
    uint16_t e11 = 0, e21 = 0, e31 = 0, e12 = 0, e22 = 0, e32 = 0;
};

// DVD parity counts of one ECC block (16 sectors).
struct ParityCounts {
    uint32_t piBytes = 0, piFailures = 0, poBytes = 0, poFailures = 0;
    uint16_t uncorrectable = 0;
};

// The analog signals at one place of the disc, in the units of the disc description.
struct AnalogSample {
    double reflectivity = 0, i3 = 0, i11 = 0, beta = 0, jitter = 0;
    double focusError = 0, trackingError = 0;
};

// Implemented by the disc side; read by the measurement side.
class MediumView {
public:
    virtual ~MediumView() = default;
    // A disc in the closed tray, spun up and readable.
    virtual bool DiscReady() const = 0;
    virtual bool IsDvd() const = 0;
    virtual bool IsBlank() const = 0;
    // First sector past the recorded area (a blank disc: past its recordable area).
    virtual int32_t LeadOutLba() const = 0;
    // The disc's recording layers (a DVD may have two).
    virtual int Layers() const = 0;
    virtual ErrorCounts ErrorsAt(int32_t lba) const = 0;
    virtual ParityCounts ParityAt(int32_t lba) const = 0;
    virtual AnalogSample AnalogAt(int32_t lba) const = 0;
    // The emulated read speed, set by MODE SELECT's speed page.
    virtual double SectorsPerSecond() const = 0;
    // The serial link's tray byte: opens a closed tray, closes an open one.
    virtual void ToggleTray() = 0;
};

// Implemented by the measurement side; called by the disc side.
class MeasurementSide {
public:
    virtual ~MeasurementSide() = default;
    // The drive has read count sectors from lba (user data, raw, audio or sub-code), at the
    // emulated speed: called once the read's time has passed.
    virtual void OnSectorsRead(int32_t lba, uint32_t count) = 0;
    // The vendor measurement commands (0xEA, 0xF3, 0xF5); false for any other opcode.
    virtual bool ExecuteVendor(const ScsiCommand& command, ScsiResponse& response) = 0;
    // The disc changed (inserted, removed, tray moved): a running scan ends.
    virtual void OnMediumChanged() = 0;
    // The analog signals at the last sector the drive read, as the USB analog module samples
    // them; none without a disc ready.
    virtual std::optional<AnalogSample> AnalogAtHead() { return std::nullopt; }
};

} // namespace rvk::emulator
