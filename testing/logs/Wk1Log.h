#pragma once
// The Lotus worksheet log: one row of cells appended per test, shared by both programs.
#include <string>
#include <vector>

namespace rvk::logs {

struct Wk1Cell {
    enum Kind { kLabel, kInteger, kNumber };
    Kind kind = kLabel;
    std::string text;
    double value = 0;
    int decimals = 0;

    static Wk1Cell Label(std::string text) { return {kLabel, std::move(text), 0, 0}; }
    // Truncated toward zero; a value the 16-bit INTEGER cannot hold is a NUMBER of 0 decimals.
    static Wk1Cell Integer(double value) { return {kInteger, {}, value, 0}; }
    static Wk1Cell Number(double value, int decimals) { return {kNumber, {}, value, decimals}; }
};

struct Wk1LogFile {
    std::string folder;   // made when missing
    std::string fileName; // "CDTests.wk1"
    // The row of a new line is the count of records before it, EOF included, by the divisor,
    // plus 2.
    int divisor = 35;
    // Row 0 of a worksheet made because none was there.
    std::vector<std::string> titles;
};

// The worksheet's bytes with the cells (in column order from 0) as a new line: written over
// its EOF record, then an EOF record, as an in-place write would leave them. False, bytes
// untouched, when its records end before an EOF record; full is set when the row would pass
// 65535.
bool AddWk1Line(std::string& bytes, int divisor, const std::vector<Wk1Cell>& cells, bool& full);
// A worksheet of the titles alone: BOF, the titles as labels in row 0, EOF.
std::string NewWk1Worksheet(const std::vector<std::string>& titles);

// Appends the line to the log, the file replaced atomically under its lock; a missing
// worksheet is made. The failure's box ("Cannot Open <file>", "<file> is full") is shown.
bool AppendWk1Line(const Wk1LogFile& log, const std::vector<Wk1Cell>& cells);

} // namespace rvk::logs
