#include "CRVKApp.h"

#include "CScsiDeviceList.h"

int InstanceNumber = 1;
CRVKApp theApp;

CRVKApp::CRVKApp() = default;
CRVKApp::~CRVKApp() = default;

const char* CRVKApp::Title() {
    return InstanceNumber == 2 ? "RVK2" : "RVK";
}

char CRVKApp::AnalyzerDriveLetter(int i) const {
    if (i < 0 || i >= AnalyzerCount || i > 1) return 0;
    int index = AnalyzerLetter[i];
    return index < CdromCount ? CdromLetters[index] : 0;
}
