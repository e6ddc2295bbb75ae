/*
 * Decodes and builds the byte-level pieces of the test files. A Cursor consumes its span from the
 * front; words and blocks go through Fixed, which throws Truncated before taking anything it
 * cannot fill, and ReadWith turns that into a refusal. The Append functions only grow their
 * vector, so the order of calls is the layout. The Stored functions encode and decode a text,
 * giving what a reload would yield.
 */
#include "FileBytes.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "TestFileWriter.h"
#include "Windows1252.h"

namespace rvk::files::bytes {

namespace {
constexpr char kVersionText[] = "v2.4.3";
}

std::span<const uint8_t> Cursor::Fixed(size_t n) {
    if (m_rest.size() < n) throw Truncated{};
    const auto part = m_rest.first(n);
    m_rest = m_rest.subspan(n);
    return part;
}

uint16_t Cursor::U16() {
    const auto p = Fixed(2);
    return uint16_t(p[0] | p[1] << 8);
}

uint32_t Cursor::Count() {
    const uint32_t n = U32();
    if (n > kMaxPoints) throw Refused{Refusal::FileError};
    return n;
}

// With n = 5 and 14 bytes left, three floats are appended, the two odd bytes are dropped and the
// result is false. The floats go after what out already holds, so a caller that reuses it must
// clear it.
bool Cursor::Floats(size_t n, std::vector<float>& out) {
    const size_t whole = std::min(n, m_rest.size() / 4);
    for (size_t i = 0; i < whole; ++i)
        out.push_back(std::bit_cast<float>(GetU32(m_rest.data() + 4 * i)));
    m_rest = m_rest.subspan(std::min(m_rest.size(), 4 * n));
    return whole == n;
}

std::string Cursor::Text() {
    size_t length = U8();
    bool wide = false;
    // The prefix widens by escapes: a byte below 0xFF is the length, 0xFF passes on to a 16-bit
    // word, and 0xFFFF there to 32 bits. The word 0xFFFE marks UTF-16 and starts the length again
    // from a byte. So FF 2C 01 means 300 bytes, and FF FE FF 05 five UTF-16 units.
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
        // Halving what is left, not doubling the length, keeps a huge length from wrapping where
        // size_t has 32 bits.
        if (length > m_rest.size() / 2) throw Truncated{};
        return DecodeUtf16(Fixed(2 * length));
    }
    if (length > m_rest.size()) throw Truncated{};
    return DecodeWindows1252(Fixed(length));
}

std::string HeaderAnalyzerId(std::span<const uint8_t> header) {
    const uint8_t* id = header.data() + 10;
    return DecodeWindows1252(
        std::span(id, strnlen(reinterpret_cast<const char*>(id), kMaxAnalyzerId)));
}

void ConvertOldBlock(std::span<const uint8_t> old, std::array<uint8_t, kDiscInfoSize>& block) {
    const auto same = [&](size_t from, size_t to) {
        std::copy(old.begin() + from, old.begin() + to, block.begin() + from);
    };
    same(0x00, 0x12); // presence, UPC/EAN, first and last track, track count
    same(0x14, 0x19); // sector count, sessions
    same(0x1C, 0x26); // two reserved words, block size
    same(0x26, 0x2A); // disc type, record mode, audio and data tracks
    same(0x2C, 0x40); // verify errors, postgap, skew, read speed, the low half of the time
    // The old time is 32 bits and the new one 64, so the top bit of its last byte, 0x3F, fills
    // bytes 0x40 to 0x43. The six bytes that followed it therefore move up by four.
    const uint8_t sign = old[0x3F] & 0x80 ? 0xFF : 0x00;
    std::fill(block.begin() + 0x40, block.begin() + 0x44, sign);
    std::copy(old.begin() + 0x40, old.begin() + 0x46, block.begin() + 0x44);
}

void FixOldestCodes(std::array<uint8_t, kDiscInfoSize>& block) {
    if (block[0x26] == 6) block[0x26] = 64;
    const uint8_t fileSystem = block[0x46];
    // The order counts: file system 3 sets byte 0x44 to 4, which the next line turns into 8. File
    // systems 7 and 64 come last and replace whatever the earlier lines left.
    if (fileSystem == 3) block[0x44] = 4;
    if (block[0x44] == 4) block[0x44] = 8;
    if (block[0x44] == 5) block[0x49] = 1;
    if (fileSystem == 7) block[0x44] = 64;
    if (fileSystem == 64) block[0x44] = 16;
}

void CheckTrackNumbers(const std::array<uint8_t, kDiscInfoSize>& block,
                       const std::array<uint8_t, kSessionTableSize>& sessions) {
    bool bad = block[0x0F] > 99 || block[0x10] > 99 || block[0x11] > 99 || block[0x18] > 99 ||
               block[0x4A] > 99;
    for (size_t s = 0; s < kTableSessions; ++s)
        for (size_t k = 12; k < 15; ++k)
            bad = bad || sessions[s * kSessionEntrySize + k] > 99;
    if (bad) throw Refused{Refusal::FileError};
}

void AppendU8(std::vector<uint8_t>& out, uint8_t v) {
    out.push_back(v);
}

void AppendU16(std::vector<uint8_t>& out, uint16_t v) {
    out.push_back(uint8_t(v));
    out.push_back(uint8_t(v >> 8));
}

void AppendU32(std::vector<uint8_t>& out, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        out.push_back(uint8_t(v >> (8 * i)));
}

void AppendFloats(std::vector<uint8_t>& out, std::span<const float> values) {
    for (const float v : values)
        AppendU32(out, std::bit_cast<uint32_t>(v));
}

void AppendEncodedText(std::vector<uint8_t>& out, const std::string& text) {
    AppendText(out, EncodeWindows1252(text));
}

void AppendHeader(std::vector<uint8_t>& out, const std::string& analyzerId) {
    const size_t at = out.size();
    out.resize(at + kHeaderSize);
    out[at] = 4;
    // The text and its NUL fill bytes 1 to 7, so the version that the reader parses from byte 2
    // starts after the "v".
    std::memcpy(out.data() + at + 1, kVersionText, sizeof kVersionText);
    const std::string id = EncodeWindows1252(StoredAnalyzerId(analyzerId));
    // An id of at most 245 bytes ends at byte 254, so the header's zeroed last byte still
    // terminates the longest one.
    std::memcpy(out.data() + at + 10, id.data(), id.size());
}

std::string Stored(const std::string& text) {
    const std::string bytes = EncodeWindows1252(text);
    return DecodeWindows1252(
        std::span(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()));
}

std::string StoredAnalyzerId(const std::string& text) {
    std::string id = EncodeWindows1252(text);
    // The cut is made on encoded bytes because the bound counts header bytes, not UTF-8 ones. A
    // NUL inside the text ends the id, just as HeaderAnalyzerId stops at it.
    id = id.substr(0, std::min(strnlen(id.c_str(), id.size()), kMaxAnalyzerId));
    return DecodeWindows1252(std::span(reinterpret_cast<const uint8_t*>(id.data()), id.size()));
}

std::array<std::string, kUserValues>
StoredUserValues(const std::optional<std::array<std::string, kUserValues>>& values) {
    std::array<std::string, kUserValues> stored;
    if (values)
        for (size_t k = 0; k < kUserValues; ++k)
            stored[k] = Stored((*values)[k]);
    return stored;
}

} // namespace rvk::files::bytes
