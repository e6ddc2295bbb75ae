#pragma once
// The main frame: owner of every setting, the analyzer's serial port and the autoloader, and
// of the commands. The window itself and its commands join as the shell grows; documents
// already reach the settings and the active-document link through it.
#include <cstdint>
#include <map>
#include <string>

#include "MainFrameSettings.h"
#include "StatusOutput.h"
#include "serial/SerialTypes.h"

class CRVKDoc;

class CMainFrame : public rvk::shell::MainFrameSettings {
public:
    CMainFrame();

    void SetActiveDocument(CRVKDoc* document) { ActiveDocument = document; }
    // The status bar; null until the window has one.
    StatusOutput* GetStatusBar() const { return m_statusBar; }
    void SetStatusBar(StatusOutput* statusBar) { m_statusBar = statusBar; }

    // The menu's enable states: top-level items by position and commands by id.
    void EnableMenuPosition(int position, bool enabled);
    bool IsMenuPositionEnabled(int position) const;
    void EnableCommand(unsigned id, bool enabled);
    bool IsCommandEnabled(unsigned id) const;

    CRVKDoc* ActiveDocument = nullptr;
    rvk::serial::PortHandle ComPort = rvk::serial::kInvalidPort;
    bool PrintAllDone = false;
    std::string ExpectedSignature;

private:
    StatusOutput* m_statusBar = nullptr;
    std::map<int, bool> m_menuPositions;
    std::map<unsigned, bool> m_commands;
};
