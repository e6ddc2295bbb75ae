#pragma once
// The encodings both test files share (little-endian words, single floats, texts with a length
// prefix) and the pieces of their layouts that are the same: read through a cursor that
// trusts nothing, written by appending.
#include <array>
#include <cstdint>
#include <new>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "TestFile.h"
#include "TestFileReader.h"

namespace rvk::files::bytes {

// A word, text or fixed block that the file does not hold: the load ends as a failed open.
struct Truncated {};
// The load refused with a box of its own.
struct Refused {
    Refusal Why;
};

inline constexpr const char* kEndOfFile = "End of File";

// A file read by a reader of Result's file: the value, or the refusal and no value.
template <class Reader, class Result> Result ReadWith(std::span<const uint8_t> in) {
    Result result;
    try {
        result.File.emplace();
        Reader(in, result).Read();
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

inline uint32_t GetU32(const uint8_t* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

class Cursor {
public:
    explicit Cursor(std::span<const uint8_t> bytes) : m_rest(bytes) {}

    size_t Left() const { return m_rest.size(); }
    std::span<const uint8_t> Fixed(size_t n);
    uint8_t U8() { return Fixed(1)[0]; }
    uint16_t U16();
    uint32_t U32() { return GetU32(Fixed(4).data()); }
    // A count of points, at most the series' bound.
    uint32_t Count();
    // Up to n floats: those wholly held; false when they are fewer than n.
    bool Floats(size_t n, std::vector<float>& out);
    std::string Text();

private:
    std::span<const uint8_t> m_rest;
};

// The 256-byte header's analyzer id, to its NUL or its bound.
std::string HeaderAnalyzerId(std::span<const uint8_t> header);
// The 76-byte disc block of the oldest files, laid out as the 128-byte one.
void ConvertOldBlock(std::span<const uint8_t> old, std::array<uint8_t, kDiscInfoSize>& block);
// The codes of the files up to 2.01, which named disc types and file systems differently.
void FixOldestCodes(std::array<uint8_t, kDiscInfoSize>& block);
// "File Error" unless the track and session numbers of the block and the session table are
// at most 99: the views index tables of 99 rows by them.
void CheckTrackNumbers(const std::array<uint8_t, kDiscInfoSize>& block,
                       const std::array<uint8_t, kSessionTableSize>& sessions);

void AppendU8(std::vector<uint8_t>& out, uint8_t v);
void AppendU16(std::vector<uint8_t>& out, uint16_t v);
void AppendU32(std::vector<uint8_t>& out, uint32_t v);
void AppendFloats(std::vector<uint8_t>& out, std::span<const float> values);
template <size_t N> void AppendBytes(std::vector<uint8_t>& out, const std::array<uint8_t, N>& b) {
    out.insert(out.end(), b.begin(), b.end());
}
// A text through the single-byte encoding, with its length prefix.
void AppendEncodedText(std::vector<uint8_t>& out, const std::string& text);
// The sections both files hold alike from the track table to the error results.
template <class File> void AppendTablesToResults(std::vector<uint8_t>& out, const File& s) {
    out.insert(out.end(), s.TrackTable.begin(), s.TrackTable.end());
    AppendBytes(out, s.SessionTable);
    AppendBytes(out, s.PrimaryDescriptor);
    AppendBytes(out, s.SupplementaryDescriptor);
    for (const uint32_t w : s.Outcomes)
        AppendU32(out, w);
    AppendU8(out, s.IsoLevel1);
    AppendU8(out, s.IsoCompliant);
    AppendEncodedText(out, s.DiscId);
    AppendFloats(out, s.ErrorRateResults);
}
// The header of the current version ("v2.4.3") with the analyzer id, as StoredAnalyzerId cut it.
void AppendHeader(std::vector<uint8_t>& out, const std::string& analyzerId);
// A text as a file of it reads back: through the single-byte encoding.
std::string Stored(const std::string& text);
std::string StoredAnalyzerId(const std::string& text);
// The user values as stored: always ten, each through the single-byte encoding.
std::array<std::string, kUserValues>
StoredUserValues(const std::optional<std::array<std::string, kUserValues>>& values);

} // namespace rvk::files::bytes
