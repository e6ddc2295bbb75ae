#pragma once
// The Print All pages' link to the application and its main frame.
#include "PrintAllLink.h"

class CRVKApp;

class ShellPrintAllLink : public rvk::charts::PrintAllLink {
public:
    explicit ShellPrintAllLink(CRVKApp& app) : m_app(app) {}
    void SetLandscape() override;
    void RestoreOrientation() override;
    void SaveMainAxes() override;
    void SaveAnalogAxes() override;
    void SetPrintAllDone(bool done) override;
    void PostPrintAllDone() override;

private:
    CRVKApp& m_app;
};
