#pragma once
// The program's command line: one flag per switch, set when a flag token equals the switch's
// letters whole, in any letter case.
#include "framework/CCommandLineInfo.h"

class CRVKCommandLine : public rvk::framework::CCommandLineInfo {
public:
    void ParseParam(const std::string& param, bool flag, bool last) override;

    bool NoAutoloader = false;    // "F"
    int CalibrationDisc = 0;      // "C": 1, the first CD reference disc
    bool AcceptAnyModule = false; // "A"
    bool Px32Mode = false;        // "32"
    bool SecondDrive = false;     // "2"
    bool SwitchR = false;         // "R", no effect
    bool SwitchS = false;         // "S", no effect
    bool WideFrame = false;       // "W"
    bool SwitchJ = false;         // "J"
    bool LotusFormat = false;     // "L"
    bool SwitchV = false;         // "V"
};
