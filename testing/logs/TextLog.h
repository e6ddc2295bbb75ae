#pragma once
// The text logs: the summary line appended per test and the per-sample file written anew.
#include <array>
#include <cstddef>
#include <string>
#include <vector>

namespace rvk::logs {

// A text field of a comma-separated line: quoted (quotes doubled) when it holds a comma, a
// quote or a line break, else as it is.
std::string CsvText(const std::string& text);
// The same for a field a spreadsheet must not take for a formula: one starting with = + - @
// gets a leading apostrophe.
std::string CsvInertText(const std::string& text);

struct TextLogFile {
    std::string folder;   // made when missing
    std::string fileName; // "CDTests.txt"
};

// Appends the fields as one line (commas between, ending CR LF CR) in one write under the
// file's lock, the file made when missing. "Cannot Open <file>" when it cannot be.
bool AppendTextLine(const TextLogFile& log, const std::vector<std::string>& fields);

// The per-sample file. Columns in file order: BLER, E11, E21, E31, E12, E22, E32, TE, FE,
// BETA, JITTER, REF, I11, I3 (a DVD's: PIB, PIE, PIF, POB, POE, POF, UNCR, TE, FE, BETA,
// JITTER, REF, MOD, RES).
inline constexpr int kSampleColumns = 14;
enum SampleColumn : int { kSampleTe = 7, kSampleFe, kSampleBeta, kSampleJitter, kSampleRef };

struct SampleLog {
    std::string path;   // the file, written anew
    std::string header; // its first line, with its line end
    size_t rows = 0;    // 0: the file stays empty
    // Each column's points; the missing ones read as 0.
    std::array<std::vector<float>, kSampleColumns> columns;
    bool betaEveryRow = false;   // else one BETA point per 15 rows
    bool jitterEveryRow = false; // else one JITTER point per 15 rows
    unsigned startSeconds = 0;   // the disc time of row 0
    unsigned stepSeconds = 1;
    // A DVD's rows are numbered by sector: one TE and FE point per 98 rows, one BETA and
    // JITTER point per 7 when not every row has one.
    bool dvd = false;
    unsigned startSector = 0;
    unsigned sectorStep = 256;
};

// The test file's path with its extension replaced by "csv".
std::string SampleLogPath(const std::string& testFile);

// The per-sample lines, each ending with a carriage return alone.
std::string SampleLogText(const SampleLog& log);
// Writes the file by one atomic replace under its lock; "Cannot Open file" when it cannot.
bool WriteSampleLog(const SampleLog& log);

} // namespace rvk::logs
