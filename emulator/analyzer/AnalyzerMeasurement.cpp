/*
 * Turns the disc side's reports of sectors read into parity counts and a head position, and
 * answers the vendor commands that set up and read out these measurements. ExecuteVendor sorts the
 * commands by opcode and sub-code to handlers, which leave either data or sense bytes in the
 * response. The blank scan has no thread: it moves on when a command asks, by the clock and the
 * drive's speed. m_mutex guards the parity counter, the analog state, the head position and the
 * scan. The medium is never called with it held, so handlers take it in short stretches and fetch
 * disc data in between.
 */
#include "AnalyzerMeasurement.h"

#include <algorithm>
#include <cmath>

#include "AnalogScaling.h"
#include "SenseData.h"
#include "sync/Clock.h"

namespace rvk::emulator {
namespace {

constexpr size_t kCdbLength = 12;

// Status 0x02 is CHECK CONDITION. The data is dropped so that a failed command carries sense bytes
// alone.
void Check(ScsiResponse& response, uint8_t key, uint8_t asc) {
    SenseData sense;
    sense.key = key;
    sense.asc = asc;
    response.targetStatus = 0x02;
    response.sense = sense.Bytes();
    response.dataIn.clear();
}

void IllegalRequest(ScsiResponse& response) {
    Check(response, 0x05, 0x24); // invalid field in CDB
}

void NotReady(ScsiResponse& response) {
    Check(response, 0x02, 0x3A); // medium not present
}

// True if bytes 1 to 11 are zero apart from the kept positions, so a stray value in an unused
// field is refused rather than ignored. The CDB must hold 12 bytes; ExecuteVendor checks that
// before a handler runs.
bool ZeroExcept(const std::vector<uint8_t>& cdb, std::initializer_list<size_t> keep) {
    for (size_t i = 1; i < kCdbLength; ++i)
        if (cdb[i] != 0 && std::find(keep.begin(), keep.end(), i) == keep.end()) return false;
    return true;
}

// A reply longer than the host's allocation length is cut, not refused, and a shorter one is not
// padded. With an allocation of 0 the command succeeds without data.
void Answer(ScsiResponse& response, std::vector<uint8_t> data, size_t allocation) {
    if (data.size() > allocation) data.resize(allocation);
    response.targetStatus = 0;
    response.sense.clear();
    response.dataIn = std::move(data);
}

// The clamp comes before the cast, because converting a double outside the range of uint8_t is
// undefined. With lowest 1, a value of 0.3 rounds to 0 and becomes 1, and 300.4 becomes 255.
uint8_t ScanByte(double value, double lowest) {
    return uint8_t(std::clamp(std::round(value), lowest, 255.0));
}

} // namespace

AnalyzerMeasurement::AnalyzerMeasurement(MediumView& medium, AnalyzerLinkSettings settings,
                                         ProgramClock clock)
    : m_medium(medium), m_clock(clock), m_link(medium, std::move(settings), clock) {}

AnalyzerMeasurement::~AnalyzerMeasurement() {
    Stop();
}

bool AnalyzerMeasurement::Start(std::string* error) {
    return m_link.Start(error);
}
void AnalyzerMeasurement::Stop() {
    m_link.Stop();
}

uint64_t AnalyzerMeasurement::Now() const {
    return m_clock ? m_clock() : rvk::sync::NowMs();
}

void AnalyzerMeasurement::OnSectorsRead(int32_t lba, uint32_t count) {
    // An empty read would otherwise put the head one sector before lba.
    if (count == 0) return;
    m_link.OnSectorsRead(lba, count);

    int32_t firstBlock = 0, lastBlock = -1;
    {
        std::lock_guard lock(m_mutex);
        m_headLba = lba + int32_t(count) - 1;
        if (m_parity.Mode() == ParityMode::Off) return;
        // Both ends are rounded down to multiples of 16. A read of 20 sectors at LBA 8 ends at 27
        // and covers blocks 0 and 16. A read of 4 sectors at LBA 28 then has 16 as its first and
        // last block, so the first moves on to 32 and nothing is counted twice.
        firstBlock = lba / kEccBlock * kEccBlock;
        lastBlock = m_headLba / kEccBlock * kEccBlock;
        if (firstBlock == m_lastEccBlock) firstBlock += kEccBlock;
        m_lastEccBlock = lastBlock;
    }
    if (!m_medium.IsDvd()) return;
    // The disc is asked without the lock held: the disc side may call in while it asks.
    std::vector<ParityCounts> blocks;
    for (int32_t b = firstBlock; b <= lastBlock; b += kEccBlock)
        blocks.push_back(m_medium.ParityAt(b));
    std::lock_guard lock(m_mutex);
    for (const ParityCounts& p : blocks)
        m_parity.Add(p);
}

void AnalyzerMeasurement::OnMediumChanged() {
    std::lock_guard lock(m_mutex);
    // Blocks not yet read out are not sampled: the disc they belong to is gone.
    m_scan.Stop();
    // -1 is no multiple of 16, so it matches no block and the new disc's first block is counted.
    m_lastEccBlock = -1;
    m_analogReadOutLba.reset();
}

std::optional<AnalogSample> AnalyzerMeasurement::AnalogAtHead() {
    int32_t head;
    {
        std::lock_guard lock(m_mutex);
        head = m_headLba;
    }
    // The disc is asked without the lock held, as in OnSectorsRead.
    if (!m_medium.DiscReady()) return std::nullopt;
    return m_medium.AnalogAt(head);
}

// False means the opcode is none of these three and the response is untouched. True covers refused
// commands too: the error is then in the response.
bool AnalyzerMeasurement::ExecuteVendor(const ScsiCommand& command, ScsiResponse& response) {
    uint8_t opcode = command.Opcode();
    if (opcode != 0xEA && opcode != 0xF3 && opcode != 0xF5) return false;
    if (command.cdb.size() < kCdbLength) {
        IllegalRequest(response);
        return true;
    }
    const std::vector<uint8_t>& cdb = command.cdb;
    if (opcode == 0xEA) {
        if (cdb[1] == 0x15)
            MeasureMode(command, response);
        else if (cdb[1] == 0x16)
            ReadCounters(command, response);
        else if (cdb[1] == 0x17 && ZeroExcept(cdb, {1})) {
            std::lock_guard lock(m_mutex);
            m_parity.Reset(ParityMode::Off);
            m_analogOn = false;
            Answer(response, {}, 0);
        } else
            IllegalRequest(response);
    } else if (opcode == 0xF3) {
        BlankScanCommand(command, response);
    } else {
        ScanResults(command, response);
    }
    return true;
}

// The forms are told apart by which bytes are not zero. Switching analog leaves the parity count
// as it was, and choosing a parity mode leaves analog as it was; the clear form ends both. A
// refused form changes nothing.
void AnalyzerMeasurement::MeasureMode(const ScsiCommand& command, ScsiResponse& response) {
    const std::vector<uint8_t>& cdb = command.cdb;
    std::lock_guard lock(m_mutex);
    if (ZeroExcept(cdb, {1})) { // clear
        m_parity.Reset(ParityMode::Off);
        m_analogOn = false;
    } else if (cdb[2] == 0x10 && ZeroExcept(cdb, {1, 2, 8}) && (cdb[8] == 8 || cdb[8] == 0)) {
        m_analogOn = cdb[8] == 8;
        m_analogReadOutLba.reset();
    } else if (cdb[8] == 1 && (cdb[9] == 0x10 || cdb[9] == 0x12) && ZeroExcept(cdb, {1, 8, 9})) {
        m_parity.Reset(cdb[9] == 0x10 ? ParityMode::Sum8 : ParityMode::Sum1);
        // The count starts afresh, so the block counted last under the old mode must be able to
        // count again.
        m_lastEccBlock = -1;
    } else {
        IllegalRequest(response);
        return;
    }
    Answer(response, {}, 0);
}

void AnalyzerMeasurement::ReadCounters(const ScsiCommand& command, ScsiResponse& response) {
    const std::vector<uint8_t>& cdb = command.cdb;
    size_t allocation = cdb[10];
    if (cdb[2] == 0x00 && ZeroExcept(cdb, {1, 10})) {
        std::lock_guard lock(m_mutex);
        Answer(response, m_parity.TakeReply(), allocation);
        return;
    }
    if (cdb[2] != 0x10 || !ZeroExcept(cdb, {1, 2, 10})) {
        IllegalRequest(response);
        return;
    }
    bool analogOn;
    {
        std::lock_guard lock(m_mutex);
        analogOn = m_analogOn;
    }
    // With analog off or no disc ready the reply stays all zero, byte 2 included, and the command
    // still succeeds.
    std::vector<uint8_t> reply(kAnalogReplyLength, 0);
    std::optional<AnalogSample> sample = analogOn ? AnalogAtHead() : std::nullopt;
    if (sample) {
        uint16_t beta = uint16_t(RawBeta(sample->beta));
        uint16_t jitter = RawJitter(sample->jitter);
        reply[2] = 1;
        reply[10] = uint8_t(beta >> 8);
        reply[11] = uint8_t(beta);
        reply[12] = uint8_t(jitter >> 8);
        reply[13] = uint8_t(jitter);
        // Nothing read since the last read-out: no fresh jitter, the drive holds the last.
        std::lock_guard lock(m_mutex);
        // An empty m_analogReadOutLba equals no position, so the first read-out after analog is
        // switched or the disc changes is not marked as held.
        if (m_analogReadOutLba == m_headLba) reply[14] = 1;
        m_analogReadOutLba = m_headLba;
    }
    Answer(response, std::move(reply), allocation);
}

void AnalyzerMeasurement::BlankScanCommand(const ScsiCommand& command, ScsiResponse& response) {
    const std::vector<uint8_t>& cdb = command.cdb;
    if (cdb[1] != 0x1F) {
        IllegalRequest(response);
        return;
    }
    if (cdb[2] == 0x04 && ZeroExcept(cdb, {1, 2})) {
        double speed = m_medium.SectorsPerSecond();
        std::lock_guard lock(m_mutex);
        m_scan.Advance(Now(), speed);
        m_scan.Stop();
        Answer(response, {}, 0);
        return;
    }
    if (cdb[2] != 0x03 || cdb[3] != 0x01 || !ZeroExcept(cdb, {1, 2, 3, 4, 5, 6, 7, 8, 9})) {
        IllegalRequest(response);
        return;
    }
    if (!m_medium.DiscReady()) {
        NotReady(response);
        return;
    }
    bool dvd = m_medium.IsDvd();
    // On DVD the three bytes are a 24-bit sector number, high byte first. On CD they are minutes,
    // seconds and frames: 1, 2, 3 gives 4500 + 150 + 3 = 4653.
    auto address = [&](size_t at) {
        if (dvd) return int32_t(cdb[at] << 16 | cdb[at + 1] << 8 | cdb[at + 2]);
        return int32_t(cdb[at] * 4500 + cdb[at + 1] * 75 + cdb[at + 2]);
    };
    int32_t start = address(4), end = address(7);
    if (!dvd && (cdb[5] > 59 || cdb[6] > 74 || cdb[8] > 59 || cdb[9] > 74)) {
        IllegalRequest(response);
        return;
    }
    if (start > end) {
        IllegalRequest(response);
        return;
    }
    int32_t blockLength = BlankScan::BlockLengthFor(dvd, m_medium.Layers());
    std::lock_guard lock(m_mutex);
    m_scan.Start(start, end, blockLength, BlankScan::FirstEntryFor(dvd, start, blockLength), Now());
    Answer(response, {}, 0);
}

// Finishes blocks under the lock, samples them without it, then stores them under it again.
// Advance hands out a block once, so repeated polls do not sample it again. A poll during a scan
// gets zeros for the entries not yet finished.
void AnalyzerMeasurement::ScanResults(const ScsiCommand& command, ScsiResponse& response) {
    const std::vector<uint8_t>& cdb = command.cdb;
    if (cdb[3] != 0x0C || !ZeroExcept(cdb, {3, 8, 9})) {
        IllegalRequest(response);
        return;
    }
    // High byte first: 0x00 and 0xD0 ask for 208 bytes, the whole reply.
    size_t allocation = size_t(cdb[8]) << 8 | cdb[9];
    double speed = m_medium.SectorsPerSecond();
    std::vector<BlankScan::Block> finished;
    {
        std::lock_guard lock(m_mutex);
        finished = m_scan.Advance(Now(), speed);
    }
    struct Entry {
        size_t index;
        uint8_t tracking, focus;
    };
    std::vector<Entry> entries;
    for (const BlankScan::Block& block : finished) {
        AnalogSample sample = m_medium.AnalogAt(block.sampleLba);
        entries.push_back(
            {block.entry, ScanByte(sample.trackingError, 1), ScanByte(sample.focusError, 0)});
    }
    std::lock_guard lock(m_mutex);
    for (const Entry& e : entries)
        m_scan.SetEntry(e.index, e.tracking, e.focus);
    Answer(response, m_scan.Reply(), allocation);
}

} // namespace rvk::emulator
