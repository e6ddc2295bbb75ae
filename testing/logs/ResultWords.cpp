/*
 * Turns a test's raw grade, status codes and time into the short texts of a log row.
 */
#include "ResultWords.h"

#include <cstdio>
#include <ctime>

namespace rvk::logs {

std::string GradeLetter(float grade) {
    // Without this case 4.0 would give "E"; 3.7 is cut to 3 and gives "D".
    if (grade == 4.0f) return "F";
    return std::string(1, char('A' + int(grade)));
}

std::string Verdict(uint32_t errorTestStatus, uint32_t analogStatus) {
    std::string verdict = "PASS";
    if (errorTestStatus == 3 || analogStatus == 3) verdict = "FAIL";
    // Tested last, so it overwrites a FAIL.
    if (errorTestStatus == 4 || analogStatus == 4) verdict = "ABORT";
    return verdict;
}

std::string LogTime(int64_t seconds) {
    const time_t t = time_t(seconds);
    tm local{};
    localtime_r(&t, &local);
    char text[64];
    const size_t n = strftime(text, sizeof text, "%m/%d/%y %H:%M", &local);
    return std::string(text, n);
}

} // namespace rvk::logs
