#include "TestFileReader.h"

#include "FileVersion.h"
#include "Windows1252.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <new>

namespace rvk::files {

namespace {

constexpr const char* kEndOfFile = "End of File";

// A word, text or fixed block that the file does not hold: the load ends as a failed open.
struct Truncated {};
// The load refused with a box of its own.
struct Refused {
    Refusal Why;
};

uint32_t GetU32(const uint8_t* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

class Cursor {
public:
    explicit Cursor(std::span<const uint8_t> bytes) : m_rest(bytes) {}

    std::span<const uint8_t> Fixed(size_t n) {
        if (m_rest.size() < n) throw Truncated{};
        const auto part = m_rest.first(n);
        m_rest = m_rest.subspan(n);
        return part;
    }
    uint8_t U8() { return Fixed(1)[0]; }
    uint16_t U16() {
        const auto p = Fixed(2);
        return uint16_t(p[0] | p[1] << 8);
    }
    uint32_t U32() { return GetU32(Fixed(4).data()); }
    // A count of points, at most the series' bound.
    uint32_t Count() {
        const uint32_t n = U32();
        if (n > kMaxPoints) throw Refused{Refusal::FileError};
        return n;
    }
    // Up to n floats: those wholly held; false when they are fewer than n.
    bool Floats(size_t n, std::vector<float>& out) {
        const size_t whole = std::min(n, m_rest.size() / 4);
        for (size_t i = 0; i < whole; ++i)
            out.push_back(std::bit_cast<float>(GetU32(m_rest.data() + 4 * i)));
        m_rest = m_rest.subspan(std::min(m_rest.size(), 4 * n));
        return whole == n;
    }
    std::string Text() {
        size_t length = U8();
        bool wide = false;
        if (length == 0xFF) {
            length = U16();
            if (length == 0xFFFE) {
                wide = true;
                length = U8();
                if (length == 0xFF) length = U16();
            }
            if (length == 0xFFFF) length = U32();
        }
        if (wide) {
            if (length > m_rest.size() / 2) throw Truncated{};
            return DecodeUtf16(Fixed(2 * length));
        }
        if (length > m_rest.size()) throw Truncated{};
        return DecodeWindows1252(Fixed(length));
    }

private:
    std::span<const uint8_t> m_rest;
};

enum class Family { Two, Three, Five };

class Reader {
public:
    Reader(std::span<const uint8_t> bytes, TestFileRead& result)
        : m_in(bytes), m_result(result), m_file(*result.File) {}

    void Read();

private:
    bool Is(Family f) const { return m_family == f; }
    void Header();
    void Block();
    void OldBlock(std::span<const uint8_t> old);
    void Tables();
    void ErrorSeries();
    // One group of series after its count: each of the channels with n points, each stored
    // point repeated `repeat` times up to the most points.
    void Group(std::initializer_list<size_t> channels, uint32_t n, uint32_t repeat = 1);
    // Result floats into the items.
    void Results(std::span<float> items, std::initializer_list<size_t> order);
    void Type5Rest();
    void Type4Rest();
    void Texts();
    void OldFileSystem();
    void CheckTrackNumbers() const;

    Cursor m_in;
    TestFileRead& m_result;
    TestFile& m_file;
    Family m_family = Family::Two;
    int32_t m_v = 0;
};

void Reader::Read() {
    Header();
    Block();
    Tables();
    std::ranges::copy(m_in.Fixed(kDescriptorSize), m_file.PrimaryDescriptor.begin());
    std::ranges::copy(m_in.Fixed(kDescriptorSize), m_file.SupplementaryDescriptor.begin());
    const bool sevenOutcomes = Is(Family::Five) || (Is(Family::Two) && m_v > Ver("2.2")) ||
                               (Is(Family::Three) && m_v > Ver("3.3"));
    for (size_t k = 0; k < (sevenOutcomes ? 7u : 5u); ++k)
        m_file.Outcomes[k] = m_in.U32();
    m_file.IsoLevel1 = m_in.U8();
    m_file.IsoCompliant = m_in.U8();
    m_file.DiscId = m_in.Text();
    Results(m_file.ErrorRateResults, {});
    if (Is(Family::Five) && m_v < Ver("2.0"))
        Results(m_file.AnalogResults, {12, 11, 19, 18, 10, 13, 17, 20});
    Group({0, 1, 2, 3, 4, 5, 6}, m_in.Count());
    if (Is(Family::Five))
        Type5Rest();
    else
        Type4Rest();
    if ((Is(Family::Two) && m_v < Ver("2.06")) || (Is(Family::Three) && m_v < Ver("3.1")))
        OldFileSystem();
    CheckTrackNumbers();
}

void Reader::Header() {
    const auto header = m_in.Fixed(kHeaderSize);
    m_result.Type = header[0];
    m_result.Major = char(header[2]);
    if (header[0] != 4 && header[0] != 5) throw Refused{Refusal::WrongFileType};
    const auto major = static_cast<signed char>(header[2]);
    if (header[0] == 4 && (major < '2' || major > '3')) throw Refused{Refusal::WrongFileVersion};
    m_family = header[0] == 5 ? Family::Five : major == '2' ? Family::Two : Family::Three;
    m_v = m_result.Version = ParseFileVersion(header.subspan<2, 6>());
    const uint8_t* id = header.data() + 10;
    m_file.AnalyzerId = DecodeWindows1252(
        std::span(id, strnlen(reinterpret_cast<const char*>(id), kMaxAnalyzerId)));
}

void Reader::Block() {
    auto& block = m_file.DiscInfo;
    const int32_t full = Is(Family::Three) ? Ver("3.4") : Ver("2.39");
    const bool shortForm = Is(Family::Two)     ? m_v >= Ver("2.2")
                           : Is(Family::Three) ? m_v > Ver("3.17")
                                               : m_v >= Ver("2.0");
    if (m_v >= full) {
        std::ranges::copy(m_in.Fixed(kDiscInfoSize), block.begin());
    } else if (shortForm) {
        std::ranges::copy(m_in.Fixed(76), block.begin());
        m_in.Fixed(4);
    } else {
        OldBlock(m_in.Fixed(76));
    }
    const int32_t ownCount = Is(Family::Two)     ? Ver("2.37")
                             : Is(Family::Three) ? Ver("3.34")
                                                 : Ver("2.33");
    if (m_v < ownCount) block[0x4A] = block[0x18];
    if (Is(Family::Five) && m_v <= Ver("2.01")) {
        if (block[0x26] == 6) block[0x26] = 64;
        const uint8_t fileSystem = block[0x46];
        if (fileSystem == 3) block[0x44] = 4;
        if (block[0x44] == 4) block[0x44] = 8;
        if (block[0x44] == 5) block[0x49] = 1;
        if (fileSystem == 7) block[0x44] = 64;
        if (fileSystem == 64) block[0x44] = 16;
    }
}

void Reader::OldBlock(std::span<const uint8_t> old) {
    auto& block = m_file.DiscInfo;
    const auto same = [&](size_t from, size_t to) {
        std::copy(old.begin() + from, old.begin() + to, block.begin() + from);
    };
    same(0x00, 0x12); // presence, UPC/EAN, first and last track, track count
    same(0x14, 0x19); // sector count, sessions
    same(0x1C, 0x26); // two reserved words, block size
    same(0x26, 0x2A); // disc type, record mode, audio and data tracks
    same(0x2C, 0x40); // verify errors, postgap, skew, read speed, the low half of the time
    const uint8_t sign = old[0x3F] & 0x80 ? 0xFF : 0x00;
    std::fill(block.begin() + 0x40, block.begin() + 0x44, sign);
    std::copy(old.begin() + 0x40, old.begin() + 0x46, block.begin() + 0x44);
}

void Reader::Tables() {
    const bool full = Is(Family::Two)     ? m_v >= Ver("2.43")
                      : Is(Family::Three) ? m_v >= Ver("3.1")
                                          : m_v >= Ver("3.09");
    const bool oldForm = (Is(Family::Two) && m_v < Ver("2.05")) || Is(Family::Three);
    auto& tracks = m_file.TrackTable;
    if (full) {
        std::ranges::copy(m_in.Fixed(kTrackTableSize), tracks.begin());
        std::ranges::copy(m_in.Fixed(kSessionTableSize), m_file.SessionTable.begin());
    } else if (!oldForm) {
        std::ranges::copy(m_in.Fixed(2 * kEntriesPerSession * kTrackEntrySize), tracks.begin());
        const auto counts = m_in.Fixed(6);
        for (size_t s = 0; s < 2; ++s)
            std::copy(counts.begin() + 3 * s, counts.begin() + 3 * s + 3,
                      m_file.SessionTable.begin() + s * kSessionEntrySize + 12);
    } else {
        const auto old = m_in.Fixed(2 * kEntriesPerSession * 24);
        for (size_t e = 0; e < 2 * kEntriesPerSession; ++e)
            std::copy(old.begin() + 24 * e, old.begin() + 24 * e + 24,
                      tracks.begin() + kTrackEntrySize * e);
    }
}

void Reader::Group(std::initializer_list<size_t> channels, uint32_t n, uint32_t repeat) {
    if (n == 0) return;
    std::vector<float> stored;
    for (const size_t c : channels) {
        stored.clear();
        const bool whole = m_in.Floats(n, stored);
        auto& points = m_file.Points[c];
        points.clear();
        for (const float v : stored)
            for (uint32_t k = 0; k < repeat && points.size() < kMaxPoints; ++k)
                points.push_back(v);
        if (!whole) {
            m_result.Notices.push_back(kEndOfFile);
            return;
        }
    }
}

void Reader::Results(std::span<float> items, std::initializer_list<size_t> order) {
    const size_t n = order.size() ? order.size() : items.size();
    std::vector<float> stored;
    const bool whole = m_in.Floats(n, stored);
    for (size_t i = 0; i < stored.size(); ++i)
        items[order.size() ? order.begin()[i] : i] = stored[i];
    if (!whole) m_result.Notices.push_back(kEndOfFile);
}

void Reader::Type4Rest() {
    const bool two = Is(Family::Two);
    if (m_v <= (two ? Ver("2.2") : Ver("3.3"))) return;
    Results(m_file.AnalogResults, {});
    Group({kRef, kI11, kI3, kBeta}, m_in.Count());
    m_file.TestsRun = m_in.U32();
    m_file.ModuleData = m_in.U32();
    if (!two || m_v >= Ver("2.1")) m_file.DiscSignature = m_in.Text();
    if (m_v >= (two ? Ver("2.43") : Ver("3.14"))) m_file.TestStartSector = m_in.U32();
    if (!two || m_v >= Ver("2.33")) m_file.SafeDiscFound = m_in.U32();
    if (two && m_v >= Ver("2.4")) Texts();
    if (m_v >= (two ? Ver("2.4") : Ver("3.4")))
        m_file.ModuleVersion = std::bit_cast<float>(m_in.U32());
}

void Reader::Type5Rest() {
    if (m_v < Ver("2.0")) {
        Group({kFe, kTe}, m_in.Count());
        Group({kBeta, kJitter}, m_in.Count());
        return;
    }
    Results(m_file.AnalogResults, {});
    Group({kFe, kTe}, m_in.Count());
    Group({kBeta, kJitter}, m_in.Count(), m_v < Ver("2.35") ? 15 : 1);
    const uint32_t n = m_in.Count();
    if (n) m_file.Points[kBeta].clear();
    Group({kRef, kI11, kI3, kBeta}, n);
    m_file.TestsRun = m_in.U32();
    if (m_v <= Ver("2.35") && (m_file.TestsRun & 0x10000))
        m_file.TestsRun = (m_file.TestsRun & ~0x10000u) | 0x10;
    m_file.ModuleData = m_in.U32();
    m_file.DiscSignature = m_in.Text();
    m_file.TestStartSector = m_in.U32();
    if (m_v > Ver("2.22")) m_file.SafeDiscFound = m_in.U32();
    if (m_v >= Ver("2.26")) Texts();
    if (m_v > Ver("3.02")) m_file.ModuleVersion = std::bit_cast<float>(m_in.U32());
}

void Reader::Texts() {
    auto& values = m_file.UserValues.emplace();
    for (auto& v : values)
        v = m_in.Text();
}

void Reader::OldFileSystem() {
    auto& block = m_file.DiscInfo;
    uint8_t fileSystem = 2;
    if (block[0x44]) fileSystem = 4;
    if (block[0x48]) fileSystem = 8;
    if (block[0x7C]) fileSystem = 32;
    block[0x44] = block[0x26];
    block[0x46] = fileSystem;
}

// The views index tables of 99 rows by these numbers.
void Reader::CheckTrackNumbers() const {
    const auto& block = m_file.DiscInfo;
    bool bad = block[0x0F] > 99 || block[0x10] > 99 || block[0x11] > 99 || block[0x18] > 99 ||
               block[0x4A] > 99;
    for (size_t s = 0; s < kTableSessions; ++s)
        for (size_t k = 12; k < 15; ++k)
            bad = bad || m_file.SessionTable[s * kSessionEntrySize + k] > 99;
    if (bad) throw Refused{Refusal::FileError};
}

} // namespace

const char* RefusalText(Refusal refusal) {
    switch (refusal) {
    case Refusal::None:
        return "";
    case Refusal::WrongFileType:
        return "Wrong File Type";
    case Refusal::WrongFileVersion:
        return "Wrong File Version";
    case Refusal::FileError:
        return "File Error";
    case Refusal::Truncated:
        return "Unexpected file format.";
    case Refusal::NoMemory:
        return "Unable to allocate memory";
    }
    return "";
}

TestFileRead ReadTestFile(std::span<const uint8_t> bytes) {
    TestFileRead result;
    try {
        result.File.emplace();
        Reader(bytes, result).Read();
        return result;
    } catch (const Truncated&) {
        result.Refused = Refusal::Truncated;
    } catch (const Refused& r) {
        result.Refused = r.Why;
    } catch (const std::bad_alloc&) {
        result.Refused = Refusal::NoMemory;
    }
    result.File.reset();
    return result;
}

} // namespace rvk::files
