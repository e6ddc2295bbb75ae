#pragma once
// An optical drive with a tray and an emulated disc: the standard MMC commands the analyzer
// and the plain drives share (capacity, TOC, ATIP, CD-Text, reads, seek, sub-channel, mode
// select, configuration, track information, DVD structure), the medium's readiness and
// faults at chosen LBAs. Reads take count / speed seconds of program time. Thread-safe: the
// bus, the control interface and the serial link call it from their threads.
#include "CdDisc.h"
#include "ScsiDevice.h"

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace rvk::emulator {

// A read covering any LBA in [first, last] fails with the sense, remaining times (0: always).
struct LbaFault {
    int32_t first = 0, last = 0;
    SenseData sense;
    uint32_t remaining = 0;
    int opcode = -1; // -1: every read command
};

// Every block served in [first, last] has byte offset of its served form (2048 or 2352 bytes;
// sub-channel reads are left alone) changed by xor.
struct Corruption {
    int32_t first = 0, last = 0;
    uint32_t offset = 0;
    uint8_t xorMask = 0;
};

class CdDrive : public ScsiDevice {
public:
    // Emulated read speed by MODE SELECT speed code 0..6 (page 0x31).
    static constexpr int kSpeedCodes = 7;
    static const int kSpeedFactor[kSpeedCodes]; // 1X 2X 4X 8X 16X 20X 40X
    static constexpr uint64_t kSpinUpMs = 2000;
    static constexpr double kDvdBytesPerSecondPerX = 1385000;

    explicit CdDrive(DriveIdentity identity);
    ~CdDrive() override;

    void Execute(const ScsiCommand& command, ScsiResponse& response) override;
    const CommandTable& Commands() const override { return CdCommands(); }
    // The commands of every CD drive here.
    static const CommandTable& CdCommands();

    // The tray and the disc. Insert closes the tray on the disc (it becomes ready after the
    // spin-up time, then reports a unit attention once); ready=true skips both (a bench start).
    void InsertDisc(std::shared_ptr<const CdDisc> disc, bool ready = false);
    void RemoveDisc();
    void SetTrayOpen(bool open);
    bool TrayOpen() const;
    std::shared_ptr<const CdDisc> Disc() const;
    // "tray=open|closed disc=NAME|none state=ready|no-medium|becoming-ready|unreadable-toc".
    std::string DescribeMedium() const;

    void AddLbaFault(const LbaFault& fault);
    void ClearLbaFaults();
    void AddCorruption(const Corruption& corruption);
    void ClearCorruptions();

    double SectorsPerSecond() const;
    int SpeedCode() const;

    // Test seam: the program-time clock and sleep.
    void SetTiming(std::function<uint64_t()> nowMs, std::function<void(uint32_t)> sleepMs);

protected:
    enum class Medium { NoMediumOpen, NoMediumClosed, BecomingReady, UnreadableToc, Ready };
    Medium MediumStateLocked() const;
    // Sends NOT READY / unit attention when the medium cannot serve a command; true if it did.
    bool RefuseForMedium(ScsiResponse& response, bool needsMedium);
    // The commands a derived drive adds; false passes the command on. Called with the lock.
    virtual bool ExecuteModel(const ScsiCommand& command, ScsiResponse& response);
    // After a read has taken its time, without the lock.
    virtual void AfterRead(int32_t lba, uint32_t count);
    // After any change of disc or tray, without the lock.
    virtual void MediumChanged();

    // Read helpers for derived drives, with the lock held: false when the answer is an error.
    bool CheckReadRange(const ScsiCommand& command, int32_t lba, uint32_t count,
                        ScsiResponse& response);
    void ScheduleRead(int32_t lba, uint32_t count);
    // The corruptions over the blocks of the read scheduled, in the served bytes.
    void CorruptServed(std::vector<uint8_t>& data) const;
    // The disc's audio stream, shifted by a read offset in samples.
    void AudioRead(int32_t lba, uint32_t count, int32_t offsetSamples, ScsiResponse& response);
    void SubCodeRead(int32_t lba, uint32_t count, ScsiResponse& response);
    static void Fail(ScsiResponse& response, uint8_t key, uint8_t asc, uint8_t ascq = 0);

    mutable std::recursive_mutex
        m_lock; // the measurement side reads the medium while a command runs
    std::shared_ptr<const CdDisc> m_disc;

private:
    void TestUnitReady(const ScsiCommand& command, ScsiResponse& response) override;
    void ReadCapacity(const ScsiCommand& command, ScsiResponse& response);
    void ReadToc(const ScsiCommand& command, ScsiResponse& response);
    void FullToc(unsigned session, ScsiResponse& response);
    void Read10(const ScsiCommand& command, ScsiResponse& response);
    void Read12(const ScsiCommand& command, ScsiResponse& response);
    void Seek(const ScsiCommand& command, ScsiResponse& response);
    void ReadSubChannel(const ScsiCommand& command, ScsiResponse& response);
    void ModeSelect(const ScsiCommand& command, ScsiResponse& response);
    void GetConfiguration(const ScsiCommand& command, ScsiResponse& response);
    void ReadDiscInformation(const ScsiCommand& command, ScsiResponse& response);
    void ReadTrackInformation(const ScsiCommand& command, ScsiResponse& response);
    void ReadDvdStructure(const ScsiCommand& command, ScsiResponse& response);
    // The medium's speed at the speed code: CD 1X-40X, DVD 2X-16X.
    int SpeedFactorLocked() const;
    double SectorsPerSecondLocked() const;

    bool m_trayOpen = false;
    uint64_t m_readyAtMs = 0;
    bool m_unitAttention = false;
    int m_speedCode = kSpeedCodes - 1;
    uint32_t m_blockLength = 2048;
    uint8_t m_recoveryFlags = 0, m_retryCount = 0;
    int32_t m_position = 0; // the address the sub-channel reports next
    std::vector<LbaFault> m_lbaFaults;
    std::vector<Corruption> m_corruptions;
    // The read of the command running now, timed after the lock is released.
    bool m_readPending = false;
    bool m_refusedRead = false; // the pending read was refused after the drive read it
    int32_t m_readLba = 0;
    uint32_t m_readCount = 0;
    std::function<uint64_t()> m_nowMs;
    std::function<void(uint32_t)> m_sleepMs;
    // Milliseconds already slept for reads still to come (under m_lock).
    double m_readTimeCredit = 0;
};

} // namespace rvk::emulator
