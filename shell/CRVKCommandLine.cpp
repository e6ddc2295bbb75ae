/*
 * Sets the member of each switch whose letters a flag token equals, then hands every token,
 * matched or not, to the framework's parser.
 */
#include "CRVKCommandLine.h"

#include <strings.h>

void CRVKCommandLine::ParseParam(const std::string& param, bool flag, bool last) {
    if (flag) {
        // Tried in this order; each switch not yet set takes a token equal to its letters.
        struct Switch {
            const char* letters;
            bool* flag;
        };
        // The table takes bool pointers and CalibrationDisc is an int, so a local bool carries it;
        // a disc number already set is kept.
        bool calibration = CalibrationDisc != 0;
        const Switch switches[] = {
            {"F", &NoAutoloader}, {"C", &calibration}, {"A", &AcceptAnyModule}, {"32", &Px32Mode},
            {"2", &SecondDrive},  {"R", &SwitchR},     {"S", &SwitchS},         {"W", &WideFrame},
            {"J", &SwitchJ},      {"L", &LotusFormat}, {"V", &SwitchV},
        };
        for (const Switch& s : switches)
            if (!*s.flag && strcasecmp(param.c_str(), s.letters) == 0) *s.flag = true;
        if (calibration && CalibrationDisc == 0) CalibrationDisc = 1;
    }
    rvk::framework::CCommandLineInfo::ParseParam(param, flag, last);
}
