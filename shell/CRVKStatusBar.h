#pragma once
// The main frame's status bar: the framework's prompts, the drive's state word drawn in its
// colour, the test speed, the progress as text and as a bar, and the USB module's version.
// A widget a main window takes as its status bar; documents reach it as StatusOutput.
#include <string>

#include "StatusOutput.h"
#include "framework/CProgressCtrl.h"
#include "framework/CStatusBar.h"

inline constexpr unsigned ID_INDICATOR_STATE = 59146;
inline constexpr unsigned ID_INDICATOR_SPEED = 59147;
inline constexpr unsigned ID_INDICATOR_PERCENT = 59149;
inline constexpr unsigned ID_INDICATOR_PROGRESS = 59150;
inline constexpr unsigned ID_INDICATOR_MODULE = 59152;

class CRVKStatusBar : public rvk::framework::CStatusBar, public rvk::StatusOutput {
public:
    CRVKStatusBar();
    ~CRVKStatusBar() override;

    // Creates the bar with its seven panes (widths by InstanceNumber) and the progress control.
    bool Create(QWidget* parent) override;

    rvk::framework::CProgressCtrl* GetProgressCtrl() { return &m_progress; }

    // The state word and its colour (0x00BBGGRR) for a document state and media mode; an
    // empty word for states that show nothing.
    static std::string StateText(uint32_t testState, int mediaMode, uint32_t* color = nullptr);

    // StatusOutput
    void SetPaneText(int pane, const std::string& text) override;
    void SetProgress(int position) override;

protected:
    void OnCreate() override;
    void OnSize() override;
    void DrawItem(const rvk::framework::DrawItemData& data) override;

private:
    rvk::framework::CProgressCtrl m_progress;
};
