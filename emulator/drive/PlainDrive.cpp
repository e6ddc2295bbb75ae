#include "PlainDrive.h"

namespace rvk::emulator {

PlainDrive::PlainDrive(DriveIdentity identity, bool readCd, int32_t readOffsetSamples)
    : CdDrive(std::move(identity)), m_readCd(readCd), m_readOffset(readOffsetSamples) {}

const CommandTable& PlainDrive::Commands() const {
    using D = DataDirection;
    // READ CD stays known when the bench refuses it: a misused one is still misuse.
    static const CommandTable table(CdCommands(), {
                                                      {0xBE, "READ CD", 12, D::In, true},
                                                      {0xD8, "READ CD-DA", 12, D::In, true},
                                                  });
    return table;
}

bool PlainDrive::ExecuteModel(const ScsiCommand& c, ScsiResponse& response) {
    const uint8_t op = c.Opcode();
    if (op == 0xBE && m_readCd) {
        const int32_t lba = int32_t(uint32_t(c.cdb[2]) << 24 | uint32_t(c.cdb[3]) << 16 |
                                    uint32_t(c.cdb[4]) << 8 | c.cdb[5]);
        const uint32_t count = uint32_t(c.cdb[6]) << 16 | uint32_t(c.cdb[7]) << 8 | c.cdb[8];
        // User data only (0x10) or the whole sector (0xF8); no sub-channel.
        if ((c.cdb[9] != 0x10 && c.cdb[9] != 0xF8) || c.cdb[10] != 0 || m_disc->IsDvd()) {
            Fail(response, 5, 0x24);
            return true;
        }
        if (!CheckReadRange(c, lba, count, response)) return true;
        if (count == 0) return true; // nothing to read is no error, wherever it would start
        const CdTrack* first = m_disc->TrackAt(lba);
        if (!first->IsData()) {
            AudioRead(lba, count, m_readOffset, response);
            return true;
        }
        const size_t size = c.cdb[9] == 0x10 ? 2048 : 2352;
        response.dataIn.resize(count * size);
        for (uint32_t i = 0; i < count; ++i) {
            uint8_t* at = response.dataIn.data() + i * size;
            const CdTrack* t = m_disc->TrackAt(lba + int32_t(i));
            if (!t->IsData()) { // a read may not run from data into audio
                Fail(response, 5, 0x64);
                return true;
            }
            if (size == 2048)
                m_disc->UserData(lba + int32_t(i), at);
            else
                m_disc->RawSector(lba + int32_t(i), at);
        }
        ScheduleRead(lba, count);
        return true;
    }
    if (op == 0xD8 && c.cdb[10] == 0 && !m_disc->IsDvd()) {
        const int32_t lba = int32_t(uint32_t(c.cdb[2]) << 24 | uint32_t(c.cdb[3]) << 16 |
                                    uint32_t(c.cdb[4]) << 8 | c.cdb[5]);
        const uint32_t count = uint32_t(c.cdb[6]) << 24 | uint32_t(c.cdb[7]) << 16 |
                               uint32_t(c.cdb[8]) << 8 | c.cdb[9];
        if (CheckReadRange(c, lba, count, response)) AudioRead(lba, count, m_readOffset, response);
        return true;
    }
    return false; // READ CD refused: invalid command operation code
}

} // namespace rvk::emulator
