#pragma once
// Lotus 1-2-3 worksheet (WK1) records, each a 16-bit opcode, a 16-bit body length and the body,
// little-endian. The writers add their record at the end of file, the worksheet's bytes.
#include <cstdint>
#include <string>

namespace rvk::logs {

inline constexpr uint16_t kWk1Bof = 0x00;
inline constexpr uint16_t kWk1Eof = 0x01;
inline constexpr uint16_t kWk1Integer = 0x0D;
inline constexpr uint16_t kWk1Number = 0x0E;
inline constexpr uint16_t kWk1Label = 0x0F;
// The version word of a BOF record of a 1-2-3 release 2 worksheet.
inline constexpr uint16_t kWk1Version = 0x0406;
// The longest label text readers take.
inline constexpr size_t kWk1LabelMax = 240;

void WriteWk1Bof(std::string& file);
void WriteWk1Integer(int16_t value, uint16_t row, uint16_t column, std::string& file);
// decimals is the format byte: the count of decimals shown.
void WriteWk1Number(double value, uint8_t decimals, uint16_t row, uint16_t column,
                    std::string& file);
// text is UTF-8; it is stored in code page 850 (what readers take a WK1 label as), '?' for
// what that page lacks, cut to kWk1LabelMax bytes.
void WriteWk1Label(const std::string& text, uint16_t row, uint16_t column, std::string& file);
void WriteWk1Eof(std::string& file);

// UTF-8 to code page 850: '?' for characters it lacks, for bad bytes and for NUL.
std::string ToCodePage850(const std::string& utf8);

} // namespace rvk::logs
