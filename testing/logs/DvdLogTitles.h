#pragma once
// The column titles of the DVD test logs, row 0 of a log made because none was there.
#include <string>
#include <vector>

namespace rvk::logs {

// The worksheet's 45 columns.
const std::vector<std::string>& DvdWk1Titles();
// The workbook sheet's 56 columns.
const std::vector<std::string>& DvdXlsTitles();

} // namespace rvk::logs
