#pragma once
// The analyzer drive: an optical drive with measurement firmware. Standard and vendor command
// blocks, the disc poll, and the one-byte commands of its serial link.
#include <cstdint>
#include <span>
#include <string>

#include "ScsiBaseDevice.h"
#include "aspi/Aspi.h"
#include "framework/WindowHandle.h"
#include "serial/SerialTypes.h"

namespace rvk {
class IsrcTrackTable;
} // namespace rvk

// TestState values the poll keeps; 32 and above are busy values stored by test code.
enum : uint32_t {
    kStateNoDisc = 0,
    kStateReady = 1,
    kStateNewDisc = 2,
    kStateDiscRemoved = 4,
    kStateTocUnreadable = 8,
    kStateBecomingReady = 16,
    kStateBusy = 32,
    // The disc is being read and identified; the poll passes it through untouched.
    kStateReadingDisc = 0x4000,
    // The ISRC search runs; the poll passes it through untouched.
    kStateIsrc = 0x400,
};

// One-byte commands on the analyzer's serial link.
enum AnalyzerCommand : uint8_t {
    kAnalyzerPoll = 0x00,
    kAnalyzerStartStream = 0x10,
    kAnalyzerTray = 0x20,
};

class CRVKDevice : public ScsiBaseDevice {
public:
    explicit CRVKDevice(rvk::serial::PortHandle analyzerPort);
    virtual ~CRVKDevice();

    // Standard commands.
    ScsiResult ReadCapacity(uint32_t* lastLba, uint32_t* blockLength);
    ScsiResult ReadFullToc(uint32_t session, uint8_t* out, uint32_t length, uint32_t* tocLength);
    ScsiResult ReadAtip(uint8_t* out);
    ScsiResult ReadCdText();
    ScsiResult ReadRaw12(uint32_t lba, uint32_t count);
    ScsiResult Read10(uint32_t lba, uint32_t count);
    // The same reads into a caller's buffer in place of the transfer buffer, so that what a
    // worker reads meanwhile cannot overwrite it; a buffer too small for the count is refused
    // as a driver error and nothing is sent.
    ScsiResult ReadRaw12(uint32_t lba, uint32_t count, std::span<uint8_t> into);
    ScsiResult Read10(uint32_t lba, uint32_t count, std::span<uint8_t> into);
    ScsiResult ReadCdda(uint32_t lba, uint32_t count, bool showError, std::span<uint8_t> into);
    ScsiResult Seek(uint32_t lba);
    ScsiResult ReadMcn();
    ScsiResult ReadPosition();
    // One ISRC read for track t into m_isrc.
    ScsiResult ReadIsrc(uint32_t track);
    // Reads the ISRC of every audio track from firstTrack into the table the drive was given
    // (m_pIsrcTable), showing the progress; the result of the last read. Nothing without one.
    ScsiResult ReadIsrcs(uint32_t firstTrack);
    ScsiResult Reserve();
    ScsiResult Release();
    ScsiResult SetSpeed();
    ScsiResult SetDataMode();
    ScsiResult SetAudioMode();
    ScsiResult ReadDiscStructure(uint32_t layer, uint32_t address, uint8_t format, uint8_t* out);
    ScsiResult GetConfiguration(uint32_t requestType, uint32_t startingFeature);
    ScsiResult ReadTrackInfo(uint32_t track);
    // READ DISC INFORMATION: 36 bytes into the transfer buffer.
    ScsiResult ReadDiscInformation();
    uint32_t PollDiscState();

    // Vendor commands.
    ScsiResult ReadSubcode(uint32_t lba, uint32_t count);
    ScsiResult ReadCdda(uint32_t lba, uint32_t count, bool showError);
    ScsiResult SetMeasureMode(bool sum1);
    ScsiResult ClearMeasureMode();
    ScsiResult EndMeasureMode();
    ScsiResult SetAnalogMeasureMode(uint8_t mode);
    ScsiResult ReadErrorCounters(uint8_t* out);
    ScsiResult ReadAnalogValues(uint8_t* out);
    ScsiResult StartBlankScan(uint32_t start, uint32_t end);
    ScsiResult StopScan();
    ScsiResult ReadBlankScanResults(uint8_t* out);

    // Serial link: 0 sent, 1 failed.
    int SendSerialCommand(uint8_t command);
    int MoveTray(bool open, bool noWait);
    // The tray reported open (no medium, tray open); a drive that does not answer is not.
    bool TrayOpen();

    // The "32" switch: the drive named for it takes the old form of the full-TOC read. Set by
    // the application at start-up.
    static void SetOldTocForm(bool on);

    uint8_t m_position[16] = {};
    rvk::serial::PortHandle m_hSerialPort;
    rvk::framework::WindowHandle m_hMainViewWnd{};
    rvk::framework::WindowHandle m_hAnalogViewWnd{};
    uint32_t m_speedIndex = 0;
    uint32_t m_isrcTrack = 0;
    uint32_t m_session = 0;
    uint32_t m_state = 0;
    // Test bookkeeping kept here by the test code.
    uint32_t m_passStart = 0;
    uint32_t m_passEnd = 0;
    uint32_t m_passLength = 0;
    uint32_t m_testLength = 0;
    uint32_t m_mixedAudioStart = 0;
    uint8_t m_mcn[24] = {};
    uint8_t m_isrc[24] = {};
    std::string m_analyzerId;
    // The track table of the test document that opened the drive (not owned).
    rvk::IsrcTrackTable* m_pIsrcTable = nullptr;
    ASPI32BUFF m_bufferRequest{};
    uint8_t* m_pTransferBuffer = nullptr;
};
