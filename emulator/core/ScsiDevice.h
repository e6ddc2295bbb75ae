#pragma once
// The device model behind one drive: the bus hands it each command. This base answers what
// every SCSI device answers (INQUIRY, TEST UNIT READY, REQUEST SENSE) and refuses the rest
// with ILLEGAL REQUEST; richer models derive from it and pass on what they do not handle.
#include "CommandTable.h"
#include "DriveIdentity.h"
#include "ScsiCommand.h"
#include "SenseData.h"

namespace rvk::emulator {

class ScsiDevice {
public:
    static constexpr size_t kInquiryLength = 96;

    explicit ScsiDevice(DriveIdentity identity);
    virtual ~ScsiDevice();

    const DriveIdentity& Identity() const { return m_identity; }

    virtual void Execute(const ScsiCommand& command, ScsiResponse& response);
    // What this model knows, for the bus to check what the program sends.
    virtual const CommandTable& Commands() const;
    // The commands every SCSI device answers.
    static const CommandTable& BasicCommands();

    // The bus reports every check condition here, injected ones too, so that REQUEST SENSE
    // answers what the last command ended with.
    void NoteCheckCondition(const std::vector<uint8_t>& sense);
    void NoteGoodStatus();

    std::vector<uint8_t> InquiryData() const;

protected:
    static void CheckCondition(ScsiResponse& response, const SenseData& sense);
    void Inquiry(const ScsiCommand& command, ScsiResponse& response);
    void RequestSense(const ScsiCommand& command, ScsiResponse& response);
    virtual void TestUnitReady(const ScsiCommand& command, ScsiResponse& response);

private:
    DriveIdentity m_identity;
    std::vector<uint8_t> m_lastSense;
};

} // namespace rvk::emulator
