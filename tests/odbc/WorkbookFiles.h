#pragma once
// What the workbook tests share: fixtures made by the spreadsheet program's converter from
// gnumeric XML at test time, and the independent readers' view of a workbook.
#include <string>
#include <vector>

#include "ChildProcess.h"
#include "FileBytes.h"
#include "TempFolder.h"

namespace rvk::test {

// The fixture workbook (make_fixture.py) as "xls" (BIFF8) or "xls5" (BIFF7) in the folder;
// its path, or "" when the converter failed.
inline std::string MakeFixture(const TempFolder& folder, const std::string& name,
                               bool biff7 = false) {
    const std::string xml = folder.File(name + ".gnumeric");
    const std::string xls = folder.File(name);
    if (RunChild({"/usr/bin/python3", ODBC_FIXTURE, xml}).code != 0) return "";
    const ChildResult r = RunChild({"/usr/bin/ssconvert",
                                    biff7 ? "--export-type=Gnumeric_Excel:excel_biff7"
                                          : "--export-type=Gnumeric_Excel:excel_biff8",
                                    xml, xls});
    return r.code == 0 ? xls : "";
}

// The workbook as xlrd lists it ("sheet NAME", "ROW,COL TEXT"), or with an option of
// xls_read.py ("--streams", "--extsst") what that lists.
inline std::vector<std::string> XlrdView(const std::string& path, const std::string& option = "") {
    std::vector<std::string> args = {"/usr/bin/python3", ODBC_READER, path};
    if (!option.empty()) args.push_back(option);
    const ChildResult r = RunChild(args);
    std::vector<std::string> lines;
    size_t at = 0;
    while (at < r.output.size()) {
        const size_t end = r.output.find('\n', at);
        lines.push_back(r.output.substr(at, end - at));
        if (end == std::string::npos) break;
        at = end + 1;
    }
    if (r.code != 0) lines.insert(lines.begin(), "reader failed");
    return lines;
}

// One sheet of the workbook as the converter writes it in CSV, formulas recalculated.
inline std::string SsconvertCsv(const TempFolder& folder, const std::string& path,
                                const std::string& sheet) {
    const std::string csv = folder.File("out-" + sheet + ".csv");
    const ChildResult r =
        RunChild({"/usr/bin/ssconvert", "--recalc", "--export-type=Gnumeric_stf:stf_csv",
                  "--export-options=sheet='" + sheet + "'", path, csv});
    if (r.code != 0) return "ssconvert failed: " + r.output;
    return ReadBytes(csv);
}

} // namespace rvk::test
