#include "DvdLogTitles.h"

namespace rvk::logs {

const std::vector<std::string>& DvdWk1Titles() {
    static const std::vector<std::string> titles = {
        "Disc ID",  "Test File", "Test Time",    "Grade",   "Verdict", "Ave PI Bytes",
        "Ave PIE",  "Ave PIF",   "Ave PO Bytes", "Ave POE", "Ave POF", "Pk PI Bytes",
        "Pk PIE",   "Pk PIF",    "Pk PO Bytes",  "Pk POE",  "Pk POF",  "Tot PI Bytes",
        "Tot PIE",  "Tot PIF",   "Tot PO Bytes", "Tot POE", "Tot POF", "UNCR",
        "Min TE",   "Ave TE",    "Max TE",       "Min FE",  "Ave FE",  "Max FE",
        "Min BETA", "Ave BETA",  "Max BETA",     "Min JIT", "Ave JIT", "Max JIT",
        "Min REF",  "Ave REF",   "Max REF",      "Min MOD", "Ave MOD", "Max MOD",
        "Min RES",  "Ave RES",   "Max RES",
    };
    return titles;
}

} // namespace rvk::logs
