/*
 * Answers the basic SCSI commands from the drive's identity and the sense it last reported.
 * Execute dispatches on the opcode and fills the response; a failure goes through CheckCondition,
 * which does not store the sense itself. The caller has to hand it back through NoteCheckCondition
 * for a later REQUEST SENSE to find it.
 */
#include "ScsiDevice.h"

#include <algorithm>
#include <cstring>

namespace rvk::emulator {

namespace {
enum : uint8_t { kTestUnitReady = 0x00, kRequestSense = 0x03, kInquiry = 0x12 };

// Longer text is cut at width and shorter text is padded with blanks; data must already reach at +
// width.
void PutText(std::vector<uint8_t>& data, size_t at, const std::string& text, size_t width) {
    for (size_t i = 0; i < width; ++i)
        data[at + i] = i < text.size() ? uint8_t(text[i]) : ' ';
}
} // namespace

ScsiDevice::ScsiDevice(DriveIdentity identity) : m_identity(std::move(identity)) {}
ScsiDevice::~ScsiDevice() = default;

// A command with an empty CDB has opcode 0 and is therefore handled as TEST UNIT READY.
void ScsiDevice::Execute(const ScsiCommand& command, ScsiResponse& response) {
    switch (command.Opcode()) {
    case kTestUnitReady:
        TestUnitReady(command, response);
        break;
    case kRequestSense:
        RequestSense(command, response);
        break;
    case kInquiry:
        Inquiry(command, response);
        break;
    default: {
        SenseData sense;
        sense.key = 5;    // ILLEGAL REQUEST
        sense.asc = 0x20; // invalid command operation code
        CheckCondition(response, sense);
    }
    }
}

const CommandTable& ScsiDevice::BasicCommands() {
    static const CommandTable table = {
        {kTestUnitReady, "TEST UNIT READY", 6, DataDirection::None, false},
        {kRequestSense, "REQUEST SENSE", 6, DataDirection::In, false},
        {kInquiry, "INQUIRY", 6, DataDirection::In, false},
    };
    return table;
}

const CommandTable& ScsiDevice::Commands() const {
    return BasicCommands();
}

void ScsiDevice::NoteCheckCondition(const std::vector<uint8_t>& sense) {
    m_lastSense = sense;
}
void ScsiDevice::NoteGoodStatus() {
    m_lastSense.clear();
}

std::vector<uint8_t> ScsiDevice::InquiryData() const {
    std::vector<uint8_t> data(kInquiryLength, 0);
    data[0] = m_identity.peripheralType & 0x1F;
    data[1] = m_identity.removable ? 0x80 : 0;
    data[2] = m_identity.ansiVersion & 0x07;
    data[3] = 2; // response data format
    // Additional length counts the bytes after byte 4: 96 - 5 = 91.
    data[4] = uint8_t(kInquiryLength - 5);
    data[7] = m_identity.flags;
    PutText(data, 8, m_identity.vendor, 8);
    PutText(data, 16, m_identity.product, 16);
    PutText(data, 32, m_identity.revision, 4);
    return data;
}

void ScsiDevice::CheckCondition(ScsiResponse& response, const SenseData& sense) {
    response.targetStatus = 0x02;
    response.sense = sense.Bytes();
    // Drops data a handler may have prepared before it failed.
    response.dataIn.clear();
}

void ScsiDevice::Inquiry(const ScsiCommand& command, ScsiResponse& response) {
    size_t allocation = command.cdb.size() > 4 ? command.cdb[4] : 0;
    std::vector<uint8_t> data = InquiryData();
    // The allocation length only shortens the answer: 36 gives 36 bytes, 255 still gives 96.
    data.resize(std::min(allocation, data.size()));
    response.dataIn = std::move(data);
}

void ScsiDevice::RequestSense(const ScsiCommand& command, ScsiResponse& response) {
    size_t allocation = command.cdb.size() > 4 ? command.cdb[4] : 0;
    std::vector<uint8_t> data = m_lastSense.empty() ? SenseData().Bytes() : m_lastSense;
    // Sense is handed out once, even when the allocation length cuts it or is 0. With none stored,
    // the default SenseData reports key 0, no sense.
    m_lastSense.clear();
    data.resize(std::min(allocation, data.size()));
    response.dataIn = std::move(data);
}

// Leaves the response at its default status 0, good; derived models override this to report a
// drive that is not ready.
void ScsiDevice::TestUnitReady(const ScsiCommand&, ScsiResponse&) {}

} // namespace rvk::emulator
