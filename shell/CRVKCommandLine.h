#pragma once
// The parsed command line: the switches and the optional file to open.
#include <string>

struct CRVKCommandLine {
    bool Px32Mode = false;        // "32"
    bool NoAutoloader = false;    // "F"
    bool WideFrame = false;       // "W"
    bool AcceptAnyModule = false; // "A"
    bool SecondDrive = false;     // "2"
    bool LotusFormat = false;     // "L"
    bool CalibrationDisc = false; // "C"
    bool SwitchJ = false;         // "J"
    bool SwitchV = false;         // "V"
    std::string FileName;
};
