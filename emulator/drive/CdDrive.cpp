#include "CdDrive.h"

#include "CdAddress.h"
#include "CdTextPacks.h"
#include "DvdStructure.h"
#include "sync/Clock.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace rvk::emulator {

const int CdDrive::kSpeedFactor[CdDrive::kSpeedCodes] = {1, 2, 4, 8, 16, 20, 40};

namespace {
enum : uint8_t {
    kTestUnitReady = 0x00,
    kRequestSense = 0x03,
    kInquiry = 0x12,
    kModeSelect6 = 0x15,
    kReserve6 = 0x16,
    kRelease6 = 0x17,
    kReadCapacity = 0x25,
    kRead10 = 0x28,
    kSeek10 = 0x2B,
    kReadSubChannel = 0x42,
    kReadToc = 0x43,
    kGetConfiguration = 0x46,
    kReadDiscInformation = 0x51,
    kReadTrackInformation = 0x52,
    kRead12 = 0xA8,
    kReadDvdStructure = 0xAD,
};
constexpr uint32_t kMaxSectorsPerRead = 4096;

uint32_t Be32(const std::vector<uint8_t>& b, size_t at) {
    return uint32_t(b[at]) << 24 | uint32_t(b[at + 1]) << 16 | uint32_t(b[at + 2]) << 8 | b[at + 3];
}
uint16_t Be16(const std::vector<uint8_t>& b, size_t at) {
    return uint16_t(b[at] << 8 | b[at + 1]);
}
void Put32(std::vector<uint8_t>& b, size_t at, uint32_t v) {
    b[at] = uint8_t(v >> 24), b[at + 1] = uint8_t(v >> 16), b[at + 2] = uint8_t(v >> 8),
    b[at + 3] = uint8_t(v);
}
void Put16(std::vector<uint8_t>& b, size_t at, uint16_t v) {
    b[at] = uint8_t(v >> 8), b[at + 1] = uint8_t(v);
}
// What a command names beyond its CDB length reads as zero.
ScsiCommand Padded(const ScsiCommand& c) {
    ScsiCommand p = c;
    if (p.cdb.size() < 16) p.cdb.resize(16, 0);
    return p;
}
void Cut(ScsiResponse& response, size_t allocation) {
    if (response.dataIn.size() > allocation) response.dataIn.resize(allocation);
}
} // namespace

const CommandTable& CdDrive::CdCommands() {
    using D = DataDirection;
    static const CommandTable table(
        BasicCommands(), {
                             {kTestUnitReady, "TEST UNIT READY", 6, D::None, true},
                             {kModeSelect6, "MODE SELECT(6)", 6, D::Out, false},
                             {kReserve6, "RESERVE(6)", 6, D::None, false},
                             {kRelease6, "RELEASE(6)", 6, D::None, false},
                             {kReadCapacity, "READ CAPACITY", 10, D::In, true},
                             {kRead10, "READ(10)", 10, D::In, true},
                             {kSeek10, "SEEK(10)", 10, D::None, true},
                             {kReadSubChannel, "READ SUB-CHANNEL", 10, D::In, true},
                             {kReadToc, "READ TOC", 10, D::In, true},
                             {kGetConfiguration, "GET CONFIGURATION", 10, D::In, false},
                             {kReadDiscInformation, "READ DISC INFORMATION", 10, D::In, true},
                             {kReadTrackInformation, "READ TRACK INFORMATION", 10, D::In, true},
                             {kRead12, "READ(12)", 12, D::In, true},
                             {kReadDvdStructure, "READ DVD STRUCTURE", 12, D::In, true},
                         });
    return table;
}

CdDrive::CdDrive(DriveIdentity identity)
    : ScsiDevice(std::move(identity)), m_nowMs([] { return rvk::sync::NowMs(); }),
      m_sleepMs([](uint32_t ms) { rvk::sync::SleepMs(ms); }) {}

CdDrive::~CdDrive() = default;

void CdDrive::SetTiming(std::function<uint64_t()> nowMs, std::function<void(uint32_t)> sleepMs) {
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    m_nowMs = std::move(nowMs);
    m_sleepMs = std::move(sleepMs);
}

void CdDrive::Fail(ScsiResponse& response, uint8_t key, uint8_t asc, uint8_t ascq) {
    SenseData sense;
    sense.key = key;
    sense.asc = asc;
    sense.ascq = ascq;
    CheckCondition(response, sense);
}

// ---- tray and disc ---------------------------------------------------------------------------

void CdDrive::InsertDisc(std::shared_ptr<const CdDisc> disc, bool ready) {
    {
        std::lock_guard<std::recursive_mutex> guard(m_lock);
        m_disc = std::move(disc);
        m_trayOpen = false;
        m_readyAtMs = ready ? 0 : m_nowMs() + kSpinUpMs;
        m_unitAttention = !ready;
        m_position = 0;
    }
    MediumChanged();
}

void CdDrive::RemoveDisc() {
    {
        std::lock_guard<std::recursive_mutex> guard(m_lock);
        m_disc.reset();
        m_unitAttention = false;
    }
    MediumChanged();
}

void CdDrive::SetTrayOpen(bool open) {
    {
        std::lock_guard<std::recursive_mutex> guard(m_lock);
        if (open == m_trayOpen) return;
        m_trayOpen = open;
        if (!open && m_disc) {
            m_readyAtMs = m_nowMs() + kSpinUpMs;
            m_unitAttention = true;
            m_position = 0;
        }
    }
    MediumChanged();
}

bool CdDrive::TrayOpen() const {
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    return m_trayOpen;
}

std::shared_ptr<const CdDisc> CdDrive::Disc() const {
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    return m_disc;
}

std::string CdDrive::DescribeMedium() const {
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    static const char* const kStates[] = {"no-medium", "no-medium", "becoming-ready",
                                          "unreadable-toc", "ready"};
    std::string name = m_disc ? (m_disc->name.empty() ? "unnamed" : m_disc->name) : "none";
    return std::string("tray=") + (m_trayOpen ? "open" : "closed") + " disc=\"" + name +
           "\" state=" + kStates[int(MediumStateLocked())] +
           " speed=" + std::to_string(SpeedFactorLocked()) + "X\n";
}

void CdDrive::AddLbaFault(const LbaFault& fault) {
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    m_lbaFaults.push_back(fault);
}

void CdDrive::ClearLbaFaults() {
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    m_lbaFaults.clear();
}

void CdDrive::AddCorruption(const Corruption& corruption) {
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    m_corruptions.push_back(corruption);
}

void CdDrive::ClearCorruptions() {
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    m_corruptions.clear();
}

double CdDrive::SectorsPerSecond() const {
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    return SectorsPerSecondLocked();
}

int CdDrive::SpeedFactorLocked() const {
    return m_disc && m_disc->IsDvd() ? DvdSpeedFactor(m_speedCode) : kSpeedFactor[m_speedCode];
}

double CdDrive::SectorsPerSecondLocked() const {
    // CD: 75 sectors/s per X; DVD: 1,385,000 bytes/s per X in 2048-byte sectors.
    return m_disc && m_disc->IsDvd() ? kDvdBytesPerSecondPerX * SpeedFactorLocked() / 2048.0
                                     : 75.0 * SpeedFactorLocked();
}

int CdDrive::SpeedCode() const {
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    return m_speedCode;
}

CdDrive::Medium CdDrive::MediumStateLocked() const {
    if (m_trayOpen) return Medium::NoMediumOpen;
    if (!m_disc) return Medium::NoMediumClosed;
    if (m_readyAtMs && m_nowMs() < m_readyAtMs) return Medium::BecomingReady;
    if (m_disc->unreadableToc) return Medium::UnreadableToc;
    return Medium::Ready;
}

bool CdDrive::RefuseForMedium(ScsiResponse& response, bool needsMedium) {
    switch (MediumStateLocked()) {
    case Medium::NoMediumOpen:
        if (needsMedium) return Fail(response, 2, 0x3A, 0x02), true;
        return false;
    case Medium::NoMediumClosed:
        if (needsMedium) return Fail(response, 2, 0x3A, 0x01), true;
        return false;
    case Medium::BecomingReady:
        if (needsMedium) return Fail(response, 2, 0x04, 0x01), true;
        return false;
    case Medium::UnreadableToc:
    case Medium::Ready:
        break;
    }
    if (m_unitAttention) {
        m_unitAttention = false;
        return Fail(response, 6, 0x28, 0x00), true; // not ready to ready change, medium changed
    }
    if (needsMedium && MediumStateLocked() == Medium::UnreadableToc)
        return Fail(response, 2, 0x57, 0x00), true;
    return false;
}

// ---- dispatch --------------------------------------------------------------------------------

void CdDrive::Execute(const ScsiCommand& raw, ScsiResponse& response) {
    const ScsiCommand command = Padded(raw);
    bool read = false;
    int32_t lba = 0;
    uint32_t count = 0, delayMs = 0;
    std::function<void(uint32_t)> sleep;
    {
        std::lock_guard<std::recursive_mutex> guard(m_lock);
        m_readPending = m_refusedRead = false;
        const uint8_t op = command.Opcode();
        if (op == kInquiry || op == kRequestSense) {
            ScsiDevice::Execute(raw, response);
            return;
        }
        if (!RefuseForMedium(response, Commands().NeedsMedium(op))) {
            switch (op) {
            case kTestUnitReady:
                break;
            case kModeSelect6:
                ModeSelect(command, response);
                break;
            case kReserve6:
            case kRelease6:
                break;
            case kReadCapacity:
                ReadCapacity(command, response);
                break;
            case kRead10:
                Read10(command, response);
                break;
            case kSeek10:
                Seek(command, response);
                break;
            case kReadSubChannel:
                ReadSubChannel(command, response);
                break;
            case kReadToc:
                ReadToc(command, response);
                break;
            case kGetConfiguration:
                GetConfiguration(command, response);
                break;
            case kReadDiscInformation:
                ReadDiscInformation(command, response);
                break;
            case kReadTrackInformation:
                ReadTrackInformation(command, response);
                break;
            case kRead12:
                Read12(command, response);
                break;
            case kReadDvdStructure:
                ReadDvdStructure(command, response);
                break;
            default:
                if (!ExecuteModel(command, response)) ScsiDevice::Execute(raw, response);
            }
        }
        if (m_readPending && (response.targetStatus == 0 || m_refusedRead)) {
            CorruptServed(response.dataIn);
            read = true;
            lba = m_readLba;
            count = m_readCount;
            // Whole milliseconds, the time slept past a read's own credited to the next: a
            // run of reads takes its speed's time, not a millisecond more for every read.
            const double owed = 1000.0 * count / SectorsPerSecondLocked() - m_readTimeCredit;
            delayMs = owed > 1e-9 ? uint32_t(std::ceil(owed - 1e-9)) : 0;
            m_readTimeCredit = delayMs - owed;
            sleep = m_sleepMs;
        }
        m_readPending = false;
    }
    if (read) {
        if (delayMs) sleep(delayMs);
        AfterRead(lba, count);
    }
}

void CdDrive::TestUnitReady(const ScsiCommand&, ScsiResponse&) {}
bool CdDrive::ExecuteModel(const ScsiCommand&, ScsiResponse&) {
    return false;
}
void CdDrive::AfterRead(int32_t, uint32_t) {}
void CdDrive::MediumChanged() {}

// ---- reads -----------------------------------------------------------------------------------

bool CdDrive::CheckReadRange(const ScsiCommand& command, int32_t lba, uint32_t count,
                             ScsiResponse& response) {
    if (count > kMaxSectorsPerRead) return Fail(response, 5, 0x24), false;
    if (m_disc->blank) return Fail(response, 5, 0x21), false;
    for (uint32_t i = 0; i < count; ++i) {
        if (!m_disc->TrackAt(lba + int32_t(i))) {
            SenseData sense;
            sense.key = 5;
            sense.asc = 0x21; // logical block address out of range
            sense.informationValid = true;
            sense.information = uint32_t(lba + int32_t(i));
            CheckCondition(response, sense);
            return false;
        }
    }
    for (LbaFault& f : m_lbaFaults) {
        if (f.opcode >= 0 && f.opcode != command.Opcode()) continue;
        int64_t from = std::max<int64_t>(f.first, lba);
        int64_t to = std::min<int64_t>(f.last, int64_t(lba) + count - 1);
        if (count == 0 || from > to) continue;
        SenseData sense = f.sense;
        sense.informationValid = true;
        sense.information = uint32_t(int32_t(from));
        CheckCondition(response, sense);
        if (f.remaining && --f.remaining == 0) f.first = 1, f.last = 0; // spent
        return false;
    }
    const DvdLayout& dvd = m_disc->dvd;
    if (m_disc->IsDvd() && count && lba <= dvd.cssLast &&
        lba + int64_t(count) - 1 >= dvd.cssFirst) {
        // Scrambled and not authenticated: refused, yet the drive has read the blocks, so the
        // read takes its time and the analyzer measures them.
        ScheduleRead(lba, count);
        m_refusedRead = true;
        return Fail(response, 5, 0x6F, 0x03), false;
    }
    return true;
}

void CdDrive::CorruptServed(std::vector<uint8_t>& data) const {
    if (m_corruptions.empty() || m_readCount == 0) return;
    const size_t block = data.size() / m_readCount;
    if (block < 2048) return; // sub-channel
    for (const Corruption& c : m_corruptions) {
        if (c.offset >= block) continue;
        for (uint32_t i = 0; i < m_readCount; ++i) {
            const int64_t lba = int64_t(m_readLba) + i;
            if (lba >= c.first && lba <= c.last) data[i * block + c.offset] ^= c.xorMask;
        }
    }
}

void CdDrive::ScheduleRead(int32_t lba, uint32_t count) {
    m_readPending = true;
    m_readLba = lba;
    m_readCount = count;
    m_position = lba + int32_t(count);
}

void CdDrive::Read10(const ScsiCommand& c, ScsiResponse& response) {
    const int32_t lba = int32_t(Be32(c.cdb, 2));
    const uint32_t count = Be16(c.cdb, 7);
    if (!CheckReadRange(c, lba, count, response)) return;
    response.dataIn.resize(size_t(count) * m_blockLength);
    for (uint32_t i = 0; i < count; ++i) {
        uint8_t* at = response.dataIn.data() + size_t(i) * m_blockLength;
        bool ok = m_blockLength == 2048 ? m_disc->UserData(lba + int32_t(i), at)
                                        : m_disc->RawSector(lba + int32_t(i), at);
        if (!ok) {
            Fail(response, 5, 0x64); // illegal mode for this track
            return;
        }
    }
    ScheduleRead(lba, count);
}

void CdDrive::Read12(const ScsiCommand& c, ScsiResponse& response) {
    const int32_t lba = int32_t(Be32(c.cdb, 2));
    const uint32_t count = Be32(c.cdb, 6);
    if (!CheckReadRange(c, lba, count, response)) return;
    response.dataIn.resize(size_t(count) * 2352);
    for (uint32_t i = 0; i < count; ++i)
        m_disc->RawSector(lba + int32_t(i), response.dataIn.data() + size_t(i) * 2352);
    ScheduleRead(lba, count);
}

void CdDrive::AudioRead(int32_t lba, uint32_t count, int32_t offsetSamples,
                        ScsiResponse& response) {
    response.dataIn.resize(size_t(count) * 2352);
    for (uint32_t i = 0; i < count; ++i) {
        uint8_t* at = response.dataIn.data() + size_t(i) * 2352;
        const CdTrack* track = m_disc->TrackAt(lba + int32_t(i));
        if (track && track->IsData())
            m_disc->RawSector(lba + int32_t(i), at);
        else
            m_disc->AudioSamples((int64_t(lba) + i) * 588 + offsetSamples, 588, at);
    }
    ScheduleRead(lba, count);
}

void CdDrive::SubCodeRead(int32_t lba, uint32_t count, ScsiResponse& response) {
    response.dataIn.resize(size_t(count) * 96);
    for (uint32_t i = 0; i < count; ++i)
        m_disc->SubChannel(lba + int32_t(i), response.dataIn.data() + size_t(i) * 96);
    ScheduleRead(lba, count);
}

void CdDrive::Seek(const ScsiCommand& c, ScsiResponse& response) {
    const int32_t lba = int32_t(Be32(c.cdb, 2));
    if (m_disc->blank || !m_disc->TrackAt(lba)) return Fail(response, 5, 0x21);
    m_position = lba;
}

void CdDrive::ReadCapacity(const ScsiCommand&, ScsiResponse& response) {
    response.dataIn.assign(8, 0);
    uint32_t last = m_disc->blank ? 0 : uint32_t(m_disc->LeadOut() - 1);
    Put32(response.dataIn, 0, last);
    Put32(response.dataIn, 4, 2048);
}

// ---- table of contents, ATIP, CD-Text ---------------------------------------------------------

void CdDrive::ReadToc(const ScsiCommand& c, ScsiResponse& response) {
    const bool msf = c.cdb[1] & 0x02;
    unsigned format = c.cdb[2] & 0x0F;
    // The old form carries the format in the top bits of the control byte.
    if (format == 0 && (c.cdb[9] & 0xC0)) format = c.cdb[9] >> 6;
    const uint8_t number = c.cdb[6];
    const size_t allocation = Be16(c.cdb, 7);
    const CdDisc& d = *m_disc;
    auto& out = response.dataIn;
    if (format == 4) {
        if (!d.atip.present || d.IsDvd()) return Fail(response, 5, 0x24);
        out.assign(28, 0);
        Put16(out, 0, 26);
        out[4] = 0x80 | 0x04;                                    // indicative writing power
        out[6] = uint8_t(0x80 | (d.atip.rewritable ? 0x40 : 0)); // disc type bit
        out[8] = d.atip.leadInM, out[9] = d.atip.leadInS, out[10] = d.atip.leadInF;
        out[12] = d.atip.lastLeadOutMinute, out[13] = 59, out[14] = 74;
        return Cut(response, allocation);
    }
    if (d.blank || d.IsDvd()) return Fail(response, 5, 0x24);
    if (format == 5) {
        std::vector<uint8_t> packs = CdTextPacks::Build(d);
        out.assign(4, 0);
        Put16(out, 0, uint16_t(packs.size() + 2));
        out.insert(out.end(), packs.begin(), packs.end());
        return Cut(response, allocation);
    }
    if (format == 2) {
        FullToc(number, response);
        return Cut(response, allocation);
    }
    if (format == 1) {
        const CdTrack& first = d.sessions.back().tracks.front();
        out.assign(12, 0);
        Put16(out, 0, 10);
        out[2] = 1, out[3] = uint8_t(d.sessions.size());
        out[5] = uint8_t(0x10 | first.control), out[6] = uint8_t(first.number);
        Put32(out, 8, uint32_t(first.start));
        return Cut(response, allocation);
    }
    if (format != 0) return Fail(response, 5, 0x24);
    // Format 0: the tracks from the one asked for, then the lead-out.
    auto address = [&](size_t at, int32_t lba) {
        if (msf) {
            Msf m = MsfOfLba(lba);
            out[at] = 0, out[at + 1] = m.m, out[at + 2] = m.s, out[at + 3] = m.f;
        } else {
            Put32(out, at, uint32_t(lba));
        }
    };
    if (number > d.LastTrackNumber() && number != 0xAA) return Fail(response, 5, 0x24);
    out.assign(4, 0);
    out[2] = uint8_t(d.FirstTrackNumber()), out[3] = uint8_t(d.LastTrackNumber());
    uint8_t lastControl = 0;
    for (const auto& s : d.sessions)
        for (const auto& t : s.tracks) {
            lastControl = t.control;
            if (t.number < number || number == 0xAA) continue;
            size_t at = out.size();
            out.resize(at + 8, 0);
            out[at + 1] = uint8_t(0x10 | t.control), out[at + 2] = uint8_t(t.number);
            address(at + 4, t.start);
        }
    size_t at = out.size();
    out.resize(at + 8, 0);
    out[at + 1] = uint8_t(0x10 | lastControl), out[at + 2] = 0xAA;
    address(at + 4, d.LeadOut());
    Put16(out, 0, uint16_t(out.size() - 2));
    Cut(response, allocation);
}

void CdDrive::FullToc(unsigned sessionNumber, ScsiResponse& response) {
    const CdDisc& d = *m_disc;
    if (sessionNumber == 0) sessionNumber = 1;
    if (sessionNumber > d.sessions.size()) return Fail(response, 5, 0x24);
    auto& out = response.dataIn;
    out.assign(4, 0);
    out[2] = 1;
    out[3] = uint8_t(d.sessions.size());
    auto entry = [&](const CdSession& s, uint8_t adrControl, uint8_t point, Msf time, uint8_t zero,
                     Msf p, bool bcdP) {
        const uint8_t e[11] = {uint8_t(s.number),
                               adrControl,
                               0,
                               point,
                               ToBcd(time.m),
                               ToBcd(time.s),
                               ToBcd(time.f),
                               zero,
                               bcdP ? ToBcd(p.m) : p.m,
                               bcdP ? ToBcd(p.s) : p.s,
                               bcdP ? ToBcd(p.f) : p.f};
        out.insert(out.end(), e, e + 11);
    };
    for (size_t i = sessionNumber - 1; i < d.sessions.size(); ++i) {
        const CdSession& s = d.sessions[i];
        const CdTrack& first = s.tracks.front();
        const CdTrack& last = s.tracks.back();
        // A0: first track and the disc-type byte; A1: last track; A2: the lead-out.
        entry(s, uint8_t(0x10 | first.control), 0xA0, {}, 0,
              {uint8_t(first.number), d.DiscTypeByte(), 0}, false);
        out[out.size() - 3] = ToBcd(unsigned(first.number));
        entry(s, uint8_t(0x10 | last.control), 0xA1, {}, 0, {}, false);
        out[out.size() - 3] = ToBcd(unsigned(last.number));
        entry(s, uint8_t(0x10 | last.control), 0xA2, {}, 0, MsfOfLba(s.leadOut), true);
        for (const auto& t : s.tracks)
            entry(s, uint8_t(0x10 | t.control),
                  t.tocPoint >= 0 ? uint8_t(t.tocPoint) : ToBcd(unsigned(t.number)), {}, 0,
                  MsfOfLba(t.start), true);
        // B0: where the next session may start, on a disc that can take one.
        if (i + 1 < d.sessions.size() || d.open) {
            int32_t next = s.leadOut + (i == 0 ? 6750 : 2250) + 4500 + 150;
            Msf maxLeadOut{d.atip.lastLeadOutMinute, 59, 74};
            entry(s, uint8_t(0x50 | last.control), 0xB0, MsfOfLba(next), 1, maxLeadOut, true);
        }
    }
    Put16(out, 0, uint16_t(out.size() - 2));
}

// ---- sub-channel -------------------------------------------------------------------------------

void CdDrive::ReadSubChannel(const ScsiCommand& c, ScsiResponse& response) {
    const bool msf = c.cdb[1] & 0x02;
    const unsigned format = c.cdb[3];
    const size_t allocation = Be16(c.cdb, 7);
    const CdDisc& d = *m_disc;
    auto& out = response.dataIn;
    if (d.blank || d.IsDvd()) return Fail(response, 5, 0x24);
    if (!(c.cdb[2] & 0x40)) {
        out.assign(4, 0);
        out[1] = 0x15;
        return Cut(response, allocation);
    }
    if (format == 1) {
        const int32_t lba = m_position + d.SkewAt(m_position);
        out.assign(16, 0);
        out[1] = 0x15; // no current audio status
        Put16(out, 2, 12);
        out[4] = 1;
        uint8_t q[12];
        d.QChannel(lba, q);
        const CdTrack* t = d.TrackAt(lba);
        out[5] = uint8_t(0x10 | (t ? t->control : 0));
        out[6] = t ? uint8_t(t->number) : 0xAA;
        out[7] = q[2];
        const int32_t rel = t ? lba - t->start : lba - d.LeadOut();
        if (msf) {
            Msf a = MsfOfLba(lba), r = MsfOfFrames(rel);
            out[9] = a.m, out[10] = a.s, out[11] = a.f;
            out[13] = r.m, out[14] = r.s, out[15] = r.f;
        } else {
            Put32(out, 8, uint32_t(lba));
            Put32(out, 12, uint32_t(rel));
        }
        return Cut(response, allocation);
    }
    if (format == 2) {
        out.assign(24, 0);
        out[1] = 0x15;
        Put16(out, 2, 20);
        out[4] = 2;
        if (!d.mcn.empty()) {
            out[8] = 0x80;
            std::memcpy(out.data() + 9, d.mcn.data(), 13);
        }
        return Cut(response, allocation);
    }
    if (format == 3) {
        const CdTrack* t = d.FindTrack(c.cdb[6]);
        if (!t) return Fail(response, 5, 0x24);
        if (t->isrcFail) return Fail(response, 3, 0x11); // unrecovered read error
        out.assign(24, 0);
        out[1] = 0x15;
        Put16(out, 2, 20);
        out[4] = 3;
        out[5] = uint8_t(0x10 | t->control);
        out[6] = uint8_t(t->number);
        if (!t->isrc.empty() && !t->IsData()) {
            out[8] = 0x80;
            std::memcpy(out.data() + 9, t->isrc.data(), 12);
        }
        return Cut(response, allocation);
    }
    Fail(response, 5, 0x24);
}

// ---- mode select -------------------------------------------------------------------------------

void CdDrive::ModeSelect(const ScsiCommand& c, ScsiResponse& response) {
    const size_t length = std::min<size_t>(c.cdb[4], c.dataOut.size());
    const std::vector<uint8_t> p(c.dataOut.begin(), c.dataOut.begin() + long(length));
    if (p.size() < 4) {
        if (p.empty() && c.cdb[4] == 0) return;
        return Fail(response, 5, 0x1A); // parameter list length error
    }
    const size_t descriptors = p[3];
    if (descriptors % 8 || 4 + descriptors > p.size()) return Fail(response, 5, 0x26);
    int speed = m_speedCode;
    uint32_t block = m_blockLength;
    uint8_t flags = m_recoveryFlags, retries = m_retryCount;
    for (size_t at = 4; at < 4 + descriptors; at += 8) {
        uint32_t b = uint32_t(p[at + 5]) << 16 | uint32_t(p[at + 6]) << 8 | p[at + 7];
        if (b != 2048 && b != 2352) return Fail(response, 5, 0x26); // invalid parameter
        // A DVD has 2048-byte blocks only.
        if (b == 2352 && m_disc && m_disc->IsDvd()) return Fail(response, 5, 0x26);
        block = b;
    }
    for (size_t at = 4 + descriptors; at < p.size();) {
        if (at + 2 > p.size() || at + 2 + p[at + 1] > p.size()) return Fail(response, 5, 0x26);
        const uint8_t code = p[at] & 0x3F, len = p[at + 1];
        if (code == 0x31 && len >= 1) {
            if (p[at + 2] >= kSpeedCodes) return Fail(response, 5, 0x26);
            speed = p[at + 2];
        } else if (code == 0x01 && len >= 2) {
            flags = p[at + 2];
            retries = p[at + 3];
        } else {
            return Fail(response, 5, 0x26);
        }
        at += 2 + len;
    }
    m_speedCode = speed;
    m_readTimeCredit = 0;
    m_blockLength = block;
    m_recoveryFlags = flags;
    m_retryCount = retries;
}

// ---- configuration, track information, DVD structure -------------------------------------------

void CdDrive::GetConfiguration(const ScsiCommand& c, ScsiResponse& response) {
    static const uint16_t kProfiles[] = {0x2B, 0x1B, 0x1A, 0x15, 0x13,
                                         0x11, 0x10, 0x0A, 0x09, 0x08};
    uint16_t current = 0;
    if (m_disc &&
        (MediumStateLocked() == Medium::Ready || MediumStateLocked() == Medium::UnreadableToc))
        current = m_disc->Profile();
    const unsigned requestType = c.cdb[1] & 3;
    if (requestType == 3) return Fail(response, 5, 0x24);
    const uint16_t from = Be16(c.cdb, 2);
    auto& out = response.dataIn;
    out.assign(8, 0);
    Put16(out, 6, current);
    // Features: the profile list and the core (always current), CD read and DVD read
    // (current with such a disc). Request type 0: all from the starting one; 1: the current
    // ones from it; 2: that one alone.
    const bool dvd = current >= 0x10, cd = current && !dvd;
    const struct {
        uint16_t code;
        bool current;
    } kFeatures[] = {{0x0000, true}, {0x0001, true}, {0x001E, cd}, {0x001F, dvd}};
    for (const auto& f : kFeatures) {
        if (requestType == 2 ? f.code != from : f.code < from) continue;
        if (requestType == 1 && !f.current) continue;
        const size_t at = out.size();
        out.resize(at + 4, 0);
        Put16(out, at, f.code);
        out[at + 2] = uint8_t((f.code <= 1 ? 0x02 : 0) | (f.current ? 1 : 0));
        if (f.code == 0x0000) {
            out[at + 3] = uint8_t(4 * std::size(kProfiles));
            for (const uint16_t p : kProfiles) {
                const size_t e = out.size();
                out.resize(e + 4, 0);
                Put16(out, e, p);
                out[e + 2] = p == current ? 1 : 0;
            }
        } else if (f.code == 0x0001) {
            out[at + 3] = 4;
            out.resize(out.size() + 4, 0);
            out[at + 7] = 0x01; // SCSI
        }
    }
    Put32(out, 0, uint32_t(out.size() - 4));
    Cut(response, Be16(c.cdb, 7));
}

void CdDrive::ReadDiscInformation(const ScsiCommand& c, ScsiResponse& response) {
    const CdDisc& d = *m_disc;
    auto& out = response.dataIn;
    out.assign(34, 0);
    Put16(out, 0, 32);
    // Disc status: empty, appendable (open) or complete, its last session complete; erasable
    // media.
    const uint8_t status = d.blank ? 0x00 : d.open ? 0x01 | 0x0C : 0x02 | 0x0C;
    out[2] = uint8_t(status | (d.Rewritable() ? 0x10 : 0));
    out[3] = 1;
    out[4] = uint8_t(d.blank ? 1 : d.sessions.size());
    if (!d.blank) {
        const CdSession& last = d.sessions.back();
        out[5] = uint8_t(last.tracks.front().number);
        out[6] = uint8_t(last.tracks.back().number);
        out[3] = uint8_t(d.sessions.front().tracks.front().number);
    } else {
        out[5] = out[6] = 1;
    }
    Cut(response, Be16(c.cdb, 7));
}

void CdDrive::ReadTrackInformation(const ScsiCommand& c, ScsiResponse& response) {
    const CdDisc& d = *m_disc;
    const unsigned type = c.cdb[1] & 3;
    const uint32_t value = Be32(c.cdb, 2);
    auto& out = response.dataIn;
    out.assign(36, 0);
    Put16(out, 0, 34);
    if (d.blank) {
        if (!(type == 1 && value == 1) && !(type == 2 && value == 1) && !(type == 0 && value == 0))
            return Fail(response, 5, 0x24);
        out[2] = 1, out[3] = 1;
        out[6] = 0x40 | 0x01; // blank, data mode 1
        out[7] = 0x01;        // next writable address valid
        Put32(out, 16, uint32_t(d.LeadOut()));
        if (d.IsDvd()) Put32(out, 24, uint32_t(d.LeadOut())); // the track's size
        return Cut(response, Be16(c.cdb, 7));
    }
    const CdTrack* t = nullptr;
    if (type == 0)
        t = d.TrackAt(int32_t(value));
    else if (type == 1)
        t = d.FindTrack(int(value));
    else if (type == 2 && value >= 1 && value <= d.sessions.size())
        t = &d.sessions[value - 1].tracks.front();
    if (!t) return Fail(response, 5, 0x24);
    out[2] = uint8_t(t->number);
    out[3] = uint8_t(d.SessionOf(*t)->number);
    out[5] = t->control & 0x0F;
    out[6] = t->IsData() ? (t->mode == TrackMode::Mode1 ? 0x01 : 0x02) : 0x0F;
    Put32(out, 8, uint32_t(t->start));
    Put32(out, 24, uint32_t(t->length));
    Put32(out, 28, uint32_t(t->End() - 1));
    Cut(response, Be16(c.cdb, 7));
}

void CdDrive::ReadDvdStructure(const ScsiCommand& c, ScsiResponse& response) {
    const CdDisc& d = *m_disc;
    if (!d.IsDvd()) return Fail(response, 5, 0x30, 0x02); // cannot read medium: incompatible
    if (!BuildDvdStructure(d, c.cdb[7], c.cdb[6], int32_t(Be32(c.cdb, 2)), response.dataIn))
        return Fail(response, 5, 0x24);
    Cut(response, Be16(c.cdb, 8));
}

} // namespace rvk::emulator
