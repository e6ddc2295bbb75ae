#include "CMainFrame.h"

CMainFrame::CMainFrame() = default;

void CMainFrame::EnableMenuPosition(int position, bool enabled) {
    m_menuPositions[position] = enabled;
}

bool CMainFrame::IsMenuPositionEnabled(int position) const {
    auto it = m_menuPositions.find(position);
    return it == m_menuPositions.end() || it->second;
}

void CMainFrame::EnableCommand(unsigned id, bool enabled) {
    m_commands[id] = enabled;
}

bool CMainFrame::IsCommandEnabled(unsigned id) const {
    auto it = m_commands.find(id);
    return it == m_commands.end() || it->second;
}
