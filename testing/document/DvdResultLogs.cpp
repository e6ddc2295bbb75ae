// The DVD document's result logs: its fields as the cells of the worksheet and the text log.
#include <array>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "CDVDDoc.h"
#include "DocumentContext.h"
#include "DvdLogTitles.h"
#include "DvdParity.h"
#include "ResultWords.h"
#include "TextLog.h"
#include "Wk1Log.h"
#include "XlsLog.h"
#include "framework/DocumentsFolder.h"

namespace logs = rvk::logs;
namespace measure = rvk::measure;
using rvk::GetDocumentContext;

namespace {

// The worksheet's row of a new line: its records before it by this, plus 2.
constexpr int kWk1Divisor = 23;
// Min, Ave and Max in "Analog Values" of TE, FE, BETA, JIT, REF, MOD and RES, in log order.
constexpr int kMinAveMax[7][3] = {
    {kMinTe, kAveTe, kMaxTe}, {kMinFe, kAveFe, kMaxFe},    {kMinBeta, 10, kMaxBeta},
    {kMinJit, 13, kMaxJit},   {kMinRef, kAveRef, kMaxRef}, {kMinI11, 8, kMaxI11},
    {kMinI3, 9, kMaxI3},
};
// REF's row in the table above, used in two ways: the rows before it (TE, FE, BETA, JIT) are
// logged even without the analog module, and the rows up to and including it get one decimal, MOD
// and RES two.
constexpr int kRefRow = 4;

std::string DvdDataFolder() {
    return rvk::framework::DocumentsFolder(true) + "/YRN Data";
}

// The name without folder and last extension: "/a/Disc.1.yrn" gives "Disc.1". Without a point
// find_last_of returns npos, and substr then keeps the whole name.
std::string FileTitle(const std::string& path) {
    const size_t slash = path.find_last_of("/\\");
    std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    return name.substr(0, name.find_last_of('.'));
}

} // namespace

// Builds one worksheet line whose cells stand in column order, so a cell added or moved here needs
// the same change in DvdWk1Titles. There are 24 cells up to UNCR, then 12 analog ones, or 21 with
// the level rows: 36 or 45 in all.
void CDVDDoc::AppendWk1() {
    using Cell = logs::Wk1Cell;
    const float* e = ErrorRateResults;
    const float* a = AnalogResults;
    std::vector<Cell> cells = {
        Cell::Label(DiscId),
        Cell::Label(FileTitle(FilePath)),
        Cell::Label(logs::LogTime(DiscInfo.TestTime)),
        Cell::Label(logs::GradeLetter(e[measure::kDvdGrade])),
        Cell::Label(logs::Verdict(TestOutcomes[kErrorTestStatus], TestOutcomes[kAnalogStatus])),
    };
    for (int c = 0; c < 6; ++c)
        cells.push_back(Cell::Number(e[measure::kDvdAve + c], 1));
    // Totals run past the 16-bit INTEGER: those cells become NUMBERs.
    for (int first : {measure::kDvdPeak, measure::kDvdTotal})
        for (int c = 0; c < 6; ++c)
            cells.push_back(Cell::Integer(e[first + c]));
    cells.push_back(Cell::Integer(e[measure::kDvdUncr]));
    // Either a module present now or module data held by the document is enough, so a document
    // that has such data logs its levels on a machine without the module.
    const bool levels = GetDocumentContext().ModulePresent() || ModuleData != 0;
    for (int k = 0; k < (levels ? 7 : kRefRow); ++k)
        for (int item : kMinAveMax[k])
            cells.push_back(Cell::Number(a[item], k <= kRefRow ? 1 : 2));
    logs::AppendWk1Line({DvdDataFolder(), "DVDTests.wk1", kWk1Divisor, logs::DvdWk1Titles()},
                        cells);
}

// The same results as the worksheet line, but as text, with the ten user values and the media
// identifier added after the file title: 47 values, or 56 with the level rows.
void CDVDDoc::AppendXls() {
    const float* e = ErrorRateResults;
    const float* a = AnalogResults;
    std::vector<std::string> values = {DiscId, FileTitle(FilePath)};
    // Without a main frame ten empty strings take the places of the user values, so the media
    // identifier stays the 13th value.
    if (const std::optional<rvk::DocumentSettings> settings = GetDocumentContext().Settings())
        values.insert(values.end(), settings->UserValues.begin(), settings->UserValues.end());
    else
        values.insert(values.end(), 10, std::string());
    // The length is bounded by the array, so an identifier that fills all 48 bytes with no NUL is
    // not read past its end.
    values.push_back(
        std::string(DiscInfo.MediaId, strnlen(DiscInfo.MediaId, sizeof DiscInfo.MediaId)));
    values.push_back(logs::LogTime(DiscInfo.TestTime));
    values.push_back(logs::GradeLetter(e[measure::kDvdGrade]));
    values.push_back(logs::Verdict(TestOutcomes[kErrorTestStatus], TestOutcomes[kAnalogStatus]));
    for (int c = 0; c < 6; ++c)
        values.push_back(logs::Format("%2.1f", e[measure::kDvdAve + c]));
    // All six peaks come first, then all six totals. The format rounds and pads to two places: 7
    // becomes " 7".
    for (int first : {measure::kDvdPeak, measure::kDvdTotal})
        for (int c = 0; c < 6; ++c)
            values.push_back(logs::Format("%2.0f", e[first + c]));
    values.push_back(logs::Format("%2.0f", e[measure::kDvdUncr]));
    const bool levels = GetDocumentContext().ModulePresent() || ModuleData != 0;
    for (int k = 0; k < (levels ? 7 : kRefRow); ++k)
        for (int item : kMinAveMax[k])
            values.push_back(logs::Format(k <= kRefRow ? "%2.1f" : "%2.2f", a[item]));
    // The documents folder is not made here; the data folder and the workbook are.
    const std::string documents = rvk::framework::DocumentsFolder(false);
    logs::AppendXlsRow({documents + "/YRN Data", "DVDTests.xls", "DVDTests", logs::DvdXlsTitles()},
                       values);
}

// Writes one of two logs: the per-sample file when the settings are there and CSVType is 0,
// otherwise one summary line. The row counts matter to the per-sample file only.
void CDVDDoc::WriteTextResults(int rows, int betaRows, int /*feRows*/) {
    const auto settings = GetDocumentContext().Settings();
    if (settings && settings->CSVType == 0) {
        logs::SampleLog log;
        FillSampleLog(log, rows, betaRows);
        log.dvd = true;
        log.header = "SECTOR,PIB,PIE,PIF,POB,POE,POF,UNCR,TE,FE,BETA,JITTER,REF,MOD,RES\r";
        log.startSector = TestStartSector;
        // Depends on a flag in the log itself, so it has to come after FillSampleLog.
        log.sectorStep = log.jitterEveryRow ? 1875 : 256;
        logs::WriteSampleLog(log);
        return;
    }
    const float* e = ErrorRateResults;
    const float* a = AnalogResults;
    std::vector<std::string> fields = {logs::CsvInertText(DiscId),
                                       logs::CsvText(FileTitle(FilePath))};
    if (settings)
        for (const std::string& value : settings->UserValues)
            fields.push_back(logs::CsvText(value));
    else
        fields.resize(fields.size() + 10);
    fields.push_back(logs::CsvText(logs::LogTime(DiscInfo.TestTime)));
    fields.push_back(logs::GradeLetter(e[measure::kDvdGrade]));
    fields.push_back(logs::Verdict(TestOutcomes[kErrorTestStatus], TestOutcomes[kAnalogStatus]));
    for (int c = 0; c < 6; ++c)
        fields.push_back(logs::Format("%.1f", e[measure::kDvdAve + c]));
    // The conversion to int cuts the fraction where the workbook's format rounds: 12.9 would be 12
    // here and 13 there.
    for (int c = 0; c < 6; ++c)
        fields.push_back(logs::Format("%d", int(e[measure::kDvdPeak + c])));
    for (int c = 0; c < 6; ++c)
        fields.push_back(logs::Format("%ld", long(e[measure::kDvdTotal + c])));
    // All seven rows, with or without the module, so every summary line has 54 fields: 15 of text,
    // 18 error figures and 21 analog values.
    for (int k = 0; k < 7; ++k)
        for (int item : kMinAveMax[k])
            fields.push_back(logs::Format(k <= kRefRow ? "%.1f" : "%.2f", a[item]));
    logs::AppendTextLine({DvdDataFolder(), "DVDTests.txt"}, fields);
}
