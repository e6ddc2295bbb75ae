#pragma once
// ODBC connection strings: KEY=value pairs split by ";", a value in braces may hold ";" and
// "}" (doubled); keys compare without case and the first of a key wins.
#include <map>
#include <string>

namespace rvk::odbc {

// Keys in upper case. False when a braced value is not closed.
bool ParseConnectString(const std::string& text, std::map<std::string, std::string>& attributes);
// The value in braces, its "}" doubled, so that any text survives the grammar.
std::string Braced(const std::string& value);

} // namespace rvk::odbc
