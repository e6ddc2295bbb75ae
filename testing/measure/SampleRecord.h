#pragma once
// One sample: slot k holds channel k (CD: BLER, E11, E21, E31, E12, E22, E32, REF, I11, I3,
// BETA, FE, TE, JITTER; DVD: PIB, PIE, PIF, POB, POE, POF, UNCR, REF, MOD, RES, BETA, FE, TE,
// JITTER).
inline constexpr int kChannelCount = 14;

struct SampleRecord {
    float Value[kChannelCount] = {};
};

enum Channel : int {
    kChannelBler = 0,
    kChannelE11,
    kChannelE21,
    kChannelE31,
    kChannelE12,
    kChannelE22,
    kChannelE32,
    kChannelRef,
    kChannelI11,
    kChannelI3,
    kChannelBeta,
    kChannelFe,
    kChannelTe,
    kChannelJitter,
};
