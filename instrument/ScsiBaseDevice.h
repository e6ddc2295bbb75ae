#pragma once
// One SCSI device reached through the ASPI manager, attached to a device-list record. It runs
// command blocks under its own mutex and decodes sense data into a ScsiResult.
#include <cstddef>
#include <cstdint>
#include <functional>

#include "AspiStatus.h"
#include "CAspiRequest.h"
#include "CDeviceMutex.h"
#include "ScsiResult.h"

class CScsiDevice;

class ScsiBaseDevice {
public:
    ScsiBaseDevice();
    ~ScsiBaseDevice();
    ScsiBaseDevice(const ScsiBaseDevice&) = delete;
    ScsiBaseDevice& operator=(const ScsiBaseDevice&) = delete;

    ScsiResult Attach(CScsiDevice* record);
    ScsiResult Detach();
    // direction: 8 data in, 16 data out, 0 no data. The result is not stored.
    ScsiResult ExecuteCdb(const uint8_t* cdb, uint32_t cdbLength, uint8_t* buffer,
                          uint32_t bufferLength, uint8_t direction, uint32_t timeoutMs);
    ScsiResult DecodeSense() const;
    uint32_t GetSenseInformation() const;
    ScsiResult Inquiry(uint8_t* buffer, uint32_t length);
    ScsiResult TestUnitReady();

    static void FormatSenseText(ScsiResult code, char* out, size_t size);

    // When set, every command block (TEST UNIT READY too) is handed to it as a whole: it may
    // run it elsewhere, or refuse it. Its caller owns it and clears it again.
    using CommandRunner = std::function<ScsiResult(const std::function<ScsiResult()>& command)>;
    CommandRunner m_commandRunner;

    CScsiDevice* m_pRecord = nullptr;
    bool m_bAttached = false;
    ScsiResult m_result = 0;
    AspiStatus m_aspiStatus = 0;
    uint32_t m_haId = 0, m_target = 0, m_lun = 0;
    CAspiRequest m_request;
    CDeviceMutex m_mutex;
    uint8_t m_sense[16] = {};
    uint32_t m_shortTimeout = 1000;
    uint32_t m_longTimeout = 120000;
    uint32_t m_scanTimeout = 7200000;
    uint8_t m_inquiry[96] = {};
    // The time-out the last command block was run with, for diagnostics.
    uint32_t m_lastTimeoutMs = 0;

private:
    // Hands command to m_commandRunner; the CDB and the rest only describe it for the trace.
    ScsiResult RunGiven(const std::function<ScsiResult()>& command, const uint8_t* cdb,
                        uint32_t cdbLength, uint32_t bufferLength, uint8_t direction);
    // Takes m_mutex for a command; otherwise why none can be sent.
    const char* LockForCommand();
    ScsiResult ExecuteHere(const uint8_t* cdb, uint32_t cdbLength, uint8_t* buffer,
                           uint32_t bufferLength, uint8_t direction, uint32_t timeoutMs);
    ScsiResult TestUnitReadyHere();
};

// Descriptions by result code >> 16; the last one serves every code past the table.
extern const char* const ScsiResultText[22];
