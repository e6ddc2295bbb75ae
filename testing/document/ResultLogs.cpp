// The CD document's result logs: its fields as the cells of the worksheet, the workbook, the
// text and per-sample logs.
#include <array>
#include <cstring>
#include <string>
#include <vector>

#include "CRVKDoc.h"
#include "CdLogTitles.h"
#include "DocumentContext.h"
#include "ResultWords.h"
#include "TextLog.h"
#include "Wk1Log.h"
#include "XlsLog.h"
#include "framework/DocumentsFolder.h"

namespace logs = rvk::logs;

namespace {

// The grade follows the run of seven at kTen, which ends at 22.
constexpr int kGradeItem = 23;
// ErrorRateResults holds three runs of seven, at 0, kPk and kTen, each indexed by the same channel
// number; kTotE22 and kTotE32 sit in the gaps at 7 and 15. Channel 5, for example, reads items 5,
// 13 and 21.
constexpr int kTotE22 = 7, kPk = 8, kTotE32 = 15, kTen = 16;
// Min, Ave and Max of TE, FE, BETA, JIT, REF, I11 and I3 in "Analog Values".
constexpr int kMinMaxAve[7][3] = {
    {kMinTe, kAveTe, kMaxTe}, {kMinFe, kAveFe, kMaxFe},    {kMinBeta, 10, kMaxBeta},
    {kMinJit, 13, kMaxJit},   {kMinRef, kAveRef, kMaxRef}, {kMinI11, 8, kMaxI11},
    {kMinI3, 9, kMaxI3},
};

std::string DataFolder() {
    return rvk::framework::DocumentsFolder(true) + "/RVK Data";
}

// The test file's name without folder and extension.
std::string TestFileName(const std::string& path) {
    // Either slash ends the folder, and only the last dot starts the extension:
    // "C:\Tests\disc.1.rvk" gives "disc.1".
    const size_t slash = path.find_last_of("/\\");
    std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    const size_t dot = name.find_last_of('.');
    return dot == std::string::npos ? name : name.substr(0, dot);
}

std::array<std::string, 10> UserValues() {
    std::optional<rvk::DocumentSettings> settings = rvk::GetDocumentContext().Settings();
    // Without settings the ten values are still there as empty strings, so the columns after them
    // keep their places.
    return settings ? settings->UserValues : std::array<std::string, 10>{};
}

} // namespace

// Builds one worksheet row whose cells are matched to the titles by position alone: five labels,
// 23 error cells, then the analog cells. A cell added or moved here needs the same change in the
// titles.
void CRVKDoc::AppendWk1() {
    using Cell = logs::Wk1Cell;
    const float* e = ErrorRateResults;
    const float* a = AnalogResults;
    std::vector<Cell> cells = {
        Cell::Label(DiscId),
        Cell::Label(TestFileName(FilePath)),
        Cell::Label(logs::LogTime(DiscInfo.TestTime)),
        Cell::Label(logs::GradeLetter(e[kGradeItem])),
        Cell::Label(logs::Verdict(TestOutcomes[kErrorTestStatus], TestOutcomes[kAnalogStatus])),
    };
    for (int c = 0; c < 7; ++c) {
        cells.push_back(Cell::Number(e[c], 1));
        cells.push_back(Cell::Integer(e[kPk + c]));
        cells.push_back(Cell::Number(e[kTen + c], 1));
        // The two totals come straight after the channel they belong to, not at the end of the
        // row.
        if (c == 5) cells.push_back(Cell::Number(e[kTotE22], 1));
        if (c == 6) cells.push_back(Cell::Integer(e[kTotE32]));
    }
    // Without the module the row stops after TE, FE, BETA and JIT, 12 analog cells instead of 21.
    // REF, I11 and I3 are last in the table, so leaving them out shifts no other column.
    const int channels = rvk::GetDocumentContext().ModulePresent() ? 7 : 4;
    for (int k = 0; k < channels; ++k)
        for (int item : kMinMaxAve[k])
            cells.push_back(Cell::Number(a[item], k < 5 ? 1 : 2));
    logs::AppendWk1Line({DataFolder(), "CDTests.wk1", 35, logs::CdWk1Titles()}, cells);
}

// Unlike the worksheet row, this one also carries the user values and the media ID, and it has all
// seven analog channels whether or not the module is present: 16 leading values, 23 error values
// and 21 analog ones, 60 in all.
void CRVKDoc::AppendXls() {
    const float* e = ErrorRateResults;
    const float* a = AnalogResults;
    std::vector<std::string> values = {DiscId, TestFileName(FilePath)};
    for (const std::string& value : UserValues())
        values.push_back(value);
    // The length is bounded by the field's size, so an ID that fills it with no terminating zero
    // is not read past its end.
    values.push_back(
        std::string(DiscInfo.MediaId, strnlen(DiscInfo.MediaId, sizeof DiscInfo.MediaId)));
    values.push_back(logs::LogTime(DiscInfo.TestTime));
    values.push_back(logs::GradeLetter(e[kGradeItem]));
    values.push_back(logs::Verdict(TestOutcomes[kErrorTestStatus], TestOutcomes[kAnalogStatus]));
    for (int c = 0; c < 7; ++c) {
        values.push_back(logs::Format("%2.1f", e[c]));
        values.push_back(logs::Format("%2.0f", e[kPk + c]));
        values.push_back(logs::Format("%2.1f", e[kTen + c]));
        if (c == 5) values.push_back(logs::Format("%2.0f", e[kTotE22]));
        if (c == 6) values.push_back(logs::Format("%2.0f", e[kTotE32]));
    }
    for (int k = 0; k < 7; ++k)
        for (int item : kMinMaxAve[k])
            values.push_back(logs::Format(k < 5 ? "%2.1f" : "%2.2f", a[item]));
    // The documents folder is not made here; the data folder and the workbook are.
    const std::string documents = rvk::framework::DocumentsFolder(false);
    logs::AppendXlsRow({documents + "/RVK Data", "CDTests.xls", "CDTests", logs::CdXlsTitles()},
                       values);
}

// Writes one of two logs: a summary line added to CDTests.txt when CSVType is not 0 or there are
// no settings, otherwise a log of the test's samples.
void CRVKDoc::WriteTextResults(int rows, int betaRows, int /*feRows*/) {
    std::optional<rvk::DocumentSettings> settings = rvk::GetDocumentContext().Settings();
    const bool summary = !settings || settings->CSVType != 0;
    if (summary) {
        const float* e = ErrorRateResults;
        const float* a = AnalogResults;
        std::vector<std::string> fields = {logs::CsvInertText(DiscId),
                                           logs::CsvText(TestFileName(FilePath))};
        for (const std::string& value : UserValues())
            fields.push_back(logs::CsvText(value));
        fields.push_back(logs::CsvText(logs::LogTime(DiscInfo.TestTime)));
        fields.push_back(logs::GradeLetter(e[kGradeItem]));
        fields.push_back(
            logs::Verdict(TestOutcomes[kErrorTestStatus], TestOutcomes[kAnalogStatus]));
        for (int c = 0; c < 7; ++c) {
            fields.push_back(logs::Format("%.1f", e[c]));
            // The casts drop the fraction where the workbook's format rounds it: 2.7 is written as
            // 2 here and as 3 there.
            fields.push_back(logs::Format("%d", int(e[kPk + c])));
            fields.push_back(logs::Format("%d", int(e[kTen + c])));
            if (c == 5) fields.push_back(logs::Format("%ld", long(e[kTotE22])));
            if (c == 6) fields.push_back(logs::Format("%ld", long(e[kTotE32])));
        }
        for (int k = 0; k < 7; ++k)
            for (int item : kMinMaxAve[k])
                fields.push_back(logs::Format(k < 5 ? "%.1f" : "%.2f", a[item]));
        logs::AppendTextLine({DataFolder(), "CDTests.txt"}, fields);
        return;
    }
    logs::SampleLog log;
    // This must run before the step is chosen below, since it sets jitterEveryRow.
    FillSampleLog(log, rows, betaRows);
    log.header = "ATIME,BLER,E11,E21,E31,E12,E22,E32,TE,FE,BETA,JITTER,REF,I11,I3\r";
    // A CD plays 75 sectors a second, and the division drops the part second: sectors 4500 to 4574
    // all give 60.
    log.startSeconds = (SessionTable[0].Start + TestStartSector) / 75;
    log.stepSeconds = log.jitterEveryRow ? 15 : 1;
    logs::WriteSampleLog(log);
}

void CRVKDoc::FillSampleLog(logs::SampleLog& log, int rows, int betaRows) const {
    log.path = logs::SampleLogPath(FilePath);
    log.rows = rows > 0 ? size_t(rows) : 0;
    // The document's channels in the file's column order (a DVD's in the same slots).
    static constexpr int kOrder[logs::kSampleColumns] = {
        kChannelBler,   kChannelE11, kChannelE21, kChannelE31, kChannelE12,
        kChannelE22,    kChannelE32, kChannelTe,  kChannelFe,  kChannelBeta,
        kChannelJitter, kChannelRef, kChannelI11, kChannelI3};
    for (int c = 0; c < logs::kSampleColumns; ++c) {
        std::vector<float>& points = log.columns[size_t(c)];
        // Every column gets the full row count in zeros first, so a channel without a series still
        // lines up with the others.
        points.assign(log.rows, 0.0f);
        if (const auto& series = ChannelSeries[kOrder[c]])
            series->ReadPoints(points.data(), log.rows);
    }
    // BETA has a point a row from the module or when the test measured it every row.
    const bool everyRow = betaRows == rows;
    log.betaEveryRow = rvk::GetDocumentContext().ModulePresent() ||
                       (LoadedFromFile != 0 && ModuleData != 0) || everyRow;
    // Only equal counts matter here, not the module: 20 rows with 20 BETA points give true and a
    // 15-second step, 300 rows with 20 give false and a 1-second step.
    log.jitterEveryRow = everyRow;
}
