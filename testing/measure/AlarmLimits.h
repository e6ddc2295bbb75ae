#pragma once
// The alarm limits in comparison form, as the alarm evaluation and the result objects use
// them: float maxima are the plain value + 0.1, integer maxima the plain value + 1, minima
// the plain value - 0.1 or - 0.01. The profile and the Preferences pages hold plain values.
// The keys that begin with "10" ("10PKBLER", the ten-second peaks) are members PK10....
#include <cstdint>

namespace rvk::measure {

struct AlarmLimits {
    float AVBLER = 0, AVE11 = 0, AVE21 = 0, AVE31 = 0, AVE12 = 0, AVE22 = 0, AVE32 = 0;
    std::int32_t TOTE22 = 0, TOTE32 = 0;
    std::int32_t PKBLER = 0, PKE11 = 0, PKE21 = 0, PKE31 = 0, PKE12 = 0, PKE22 = 0, PKE32 = 0;
    float PK10BLER = 0, PK10E11 = 0, PK10E21 = 0, PK10E31 = 0, PK10E12 = 0, PK10E22 = 0,
          PK10E32 = 0;
    char GRADE[2] = {0, 0}; // the CD grade limit letter
    float AVPIB = 0, AVPIE = 0, AVPIF = 0, AVPOB = 0, AVPOE = 0, AVPOF = 0, AVUNCR = 0;
    std::int32_t PKPIB = 0, PKPIE = 0, PKPIF = 0, PKPOB = 0, PKPOE = 0, PKPOF = 0, PKUNCR = 0;
    std::int32_t TOTPIB = 0, TOTPIE = 0, TOTPIF = 0, TOTPOB = 0, TOTPOE = 0, TOTPOF = 0,
                 TOTUNCR = 0;
    char DVDGRADE[2] = {0, 0}; // the DVD grade limit letter, loaded from the same key
    float PKFE = 0, PKTE = 0, MAXBETA = 0, MINBETACD = 0, MINBETADVD = 0, PKJITTER = 0,
          MINREFCD = 0, MINREFD5 = 0, MINREFD9 = 0, MINI11 = 0, MINI14 = 0, MINCI3 = 0, MINDI3 = 0,
          MINDLI3 = 0;

    bool operator==(const AlarmLimits&) const = default;
};

} // namespace rvk::measure
