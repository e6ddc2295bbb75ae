#include "DvdLogTitles.h"

namespace rvk::logs {

namespace {

const char* const kErrors[] = {"PI Bytes", "PIE", "PIF", "PO Bytes", "POE", "POF"};
const char* const kAnalog[] = {"TE", "FE", "BETA", "JIT", "REF", "MOD", "RES"};

// The columns after the leading ones: averages, peaks and totals of the six error counts,
// UNCR, then Min, Ave and Max of the analog values.
void AddResults(std::vector<std::string>& t) {
    for (const char* kind : {"Ave ", "Pk ", "Tot "})
        for (const char* error : kErrors)
            t.push_back(kind + std::string(error));
    t.push_back("UNCR");
    for (const char* channel : kAnalog)
        for (const char* kind : {"Min ", "Ave ", "Max "})
            t.push_back(kind + std::string(channel));
}

} // namespace

const std::vector<std::string>& DvdWk1Titles() {
    static const std::vector<std::string> titles = [] {
        std::vector<std::string> t = {"Disc ID", "Test File", "Test Time", "Grade", "Verdict"};
        AddResults(t);
        return t;
    }();
    return titles;
}

const std::vector<std::string>& DvdXlsTitles() {
    static const std::vector<std::string> titles = [] {
        std::vector<std::string> t = {"Disc ID", "Test File"};
        for (int i = 0; i < 10; ++i)
            t.push_back("VALUE" + std::to_string(i));
        t.insert(t.end(), {"Media ID", "Test Time", "Grade", "Verdict"});
        AddResults(t);
        return t;
    }();
    return titles;
}

} // namespace rvk::logs
