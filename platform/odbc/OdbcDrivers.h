#pragma once
// The installer's list of workbook drivers: one, over the program's own workbook store.
#include <string>
#include <vector>

namespace rvk::odbc {

inline constexpr const char* kExcelDriver = "Excel Workbook (*.xls)";

std::vector<std::string> InstalledDrivers();
// The list as the installer hands it out: each name ended by a zero, the list by an empty
// name. False when it does not fit in size bytes.
bool GetInstalledDrivers(char* buffer, size_t size, size_t& used);

} // namespace rvk::odbc
