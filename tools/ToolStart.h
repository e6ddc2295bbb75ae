#pragma once
// The start of a disc tool's run on the analyzer drive: the document's state decides, never a
// poll of the tool's own, which could take the one report of a new disc (never to be read
// then). Says "No Disc in Drive" or "Drive is Busy" and gives false when the drive is not
// ready for the tool.
#include "CRVKDevice.h"
#include "CRVKDoc.h"
#include "framework/MessageBox.h"

namespace rvk::tools {

inline bool DriveReadyForTool(const CRVKDoc& doc) {
    const uint32_t state = doc.TestState;
    if (state == kStateNoDisc || state == kStateDiscRemoved) {
        rvk::framework::AfxMessageBox("No Disc in Drive");
        return false;
    }
    if (state != kStateReady || !doc.m_pDevice || !doc.m_pDevice->m_pTransferBuffer) {
        rvk::framework::AfxMessageBox("Drive is Busy");
        return false;
    }
    return true;
}

} // namespace rvk::tools
