#pragma once
// The CD main test view. Its form, fields and commands join with the test views; the form
// holds for now the fields the tools write to ("Verify Errors:", 1019).
#include <cstdint>

#include "MainViewLink.h"
#include "framework/CViewWidget.h"

class CRVKMainView : public rvk::framework::CViewWidget, public rvk::MainViewLink {
    DECLARE_DYNCREATE(CRVKMainView)

public:
    CRVKMainView();
    ~CRVKMainView() override;

    // Enables the form's controls for the drive's state; the form comes with the test view.
    virtual void EnableControls();
    // Stores graph 0..6's on-screen axes into the main frame's chart settings; the graphs
    // come with the test view.
    virtual void SaveGraphAxes(int graph);
    // Checks the range and starts the chosen test; the checks come with the test view.
    void StartTest() override;

    // Store the test range in the document; the fields show it at their next update.
    void SetStartSector(uint32_t sector) override;
    void SetStopSector(uint32_t sector) override;

    rvk::framework::WindowHandle ViewWindow() const override { return GetSafeHwnd(); }
    void SetMsfDisplay(uint8_t msf) override { MsfDisplay = msf; }
    void SetDlgItemText(int id, const std::string& text) override;

    // The view becomes the main test view: the drive posts its workers' end to it and the
    // document's timers run for it.
    void OnInitialUpdate() override;
    // WM_DISC_LOADED: the document reads the new disc.
    intptr_t OnMessage(uint32_t msg, uintptr_t wParam, intptr_t lParam) override;

    // The form's value field of "Verify Errors:".
    static constexpr int IDC_VERIFY_ERRORS = 1019;

    // 1: "Start At" and "Stop At" are shown as MSF, 0: as sector numbers.
    uint8_t MsfDisplay = 0;
};
