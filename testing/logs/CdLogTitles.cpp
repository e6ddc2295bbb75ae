#include "CdLogTitles.h"

namespace rvk::logs {

const std::vector<std::string>& CdWk1Titles() {
    static const std::vector<std::string> titles = {
        "Disc ID",  "Test File", "Test Time", "Grade",   "Verdict", "Ave BLER", "Pk BLER",
        "10 BLER",  "Ave E11",   "Pk E11",    "10 E11",  "Ave E21", "Pk E21",   "10 E21",
        "Ave E31",  "Pk E31",    "10 E31",    "Ave E12", "Pk E12",  "10 E12",   "Ave E22",
        "Pk E22",   "10 E22",    "Tot E22",   "Ave E32", "Pk E32",  "10 E32",   "Tot E32",
        "Min TE",   "Ave TE",    "Max TE",    "Min FE",  "Ave FE",  "Max FE",   "Min BETA",
        "Ave BETA", "Max BETA",  "Min JIT",   "Ave JIT", "Max JIT", "Min REF",  "Ave REF",
        "Max REF",  "Min I11",   "Ave I11",   "Max I11", "Min I3",  "Ave I3",   "Max I3",
    };
    return titles;
}

} // namespace rvk::logs
