#pragma once
// The column titles of the CD test logs, row 0 of a log made because none was there.
#include <string>
#include <vector>

namespace rvk::logs {

// The worksheet's 49 columns.
const std::vector<std::string>& CdWk1Titles();
// The workbook sheet's 60 columns.
const std::vector<std::string>& CdXlsTitles();

} // namespace rvk::logs
