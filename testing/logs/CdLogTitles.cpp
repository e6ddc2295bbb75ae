/*
 * Builds each title list on the first call and returns a reference to that same static vector from
 * then on. Title order is column order, so the values of a log row must follow it.
 */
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

const std::vector<std::string>& CdXlsTitles() {
    // The lambda runs once, at the first call. Its parts add up to 2 + 10 + 4 + 23 + 21 = 60
    // titles.
    static const std::vector<std::string> titles = [] {
        std::vector<std::string> t = {"Disc ID", "Test File"};
        for (int i = 0; i < 10; ++i)
            t.push_back("VALUE" + std::to_string(i));
        t.insert(t.end(), {"Media ID", "Test Time", "Grade", "Verdict"});
        for (const char* channel : {"BLER", "E11", "E21", "E31", "E12", "E22", "E32"}) {
            for (const char* kind : {"Ave ", "Pk ", "10 "})
                t.push_back(kind + std::string(channel));
            // A total follows its own channel's three titles: Ave E22, Pk E22, 10 E22, Tot E22.
            // Wrapping the pointer in a string makes == compare text, not addresses.
            if (std::string(channel) == "E22" || std::string(channel) == "E32")
                t.push_back("Tot " + std::string(channel));
        }
        for (const char* channel : {"TE", "FE", "BETA", "JIT", "REF", "I11", "I3"})
            for (const char* kind : {"Min ", "Ave ", "Max "})
                t.push_back(kind + std::string(channel));
        return t;
    }();
    return titles;
}

} // namespace rvk::logs
