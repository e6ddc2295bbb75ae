#pragma once
// The application object: the state that every subsystem reads through it. Start-up fills it.
#include <cstdint>
#include <memory>
#include <string>

#include "CRVKCommandLine.h"

class CScsiDeviceList;
class CScsiDevice;
class CRVKDoc;
class CRVKMainView;
class CMainFrame;

// 1 for RVK, 2 for RVK2; each program's entry point sets it before anything else.
extern int InstanceNumber;

class CRVKApp {
public:
    CRVKApp();
    ~CRVKApp();
    CRVKApp(const CRVKApp&) = delete;
    CRVKApp& operator=(const CRVKApp&) = delete;

    // "RVK" or "RVK2".
    static const char* Title();

    std::string Password;
    std::unique_ptr<CScsiDeviceList> DeviceList;
    char CdromLetters[29] = {};
    int CdromCount = 0;
    char DriveTitle[9] = {}; // "Drive X:"
    CScsiDevice* Devices[32] = {};
    CRVKDoc* CurrentDocument = nullptr;
    CRVKMainView* MainTestView = nullptr;
    int AnalyzerCount = 0;
    uint8_t AnalyzerLetter[2] = {};
    int AnalyzerDevice[2] = {};
    std::string ModuleProduct, ModuleSerial;
    intptr_t ModuleHandle = 0;
    bool ModulePresent = false;
    float ModuleVersion = 0;
    std::string ModuleVersionText;
    bool WindowsNT = true;
    bool BusyFlag = false;
    CRVKCommandLine CommandLine;
    // The main window, owned by the framework once it exists.
    CMainFrame* m_pMainWnd = nullptr;

    // The letter of analyzer i (0 or 1), or 0.
    char AnalyzerDriveLetter(int i) const;
};

extern CRVKApp theApp;
