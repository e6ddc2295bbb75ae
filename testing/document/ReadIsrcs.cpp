// The analyzer drive's ISRC loop: it writes into the current test document and the status bar,
// so it lives beside the document.
#include "CMainFrame.h"
#include "CRVKApp.h"
#include "CRVKDevice.h"
#include "CRVKDoc.h"
#include "ViewHint.h"
#include "framework/CloseGuard.h"
#include "framework/MessagePump.h"

#include <cstdio>
#include <cstring>

namespace {

void ShowProgress(CRVKDoc& doc, float percent) {
    doc.ProgressPercent = percent;
    StatusOutput* status = theApp.m_pMainWnd ? theApp.m_pMainWnd->GetStatusBar() : nullptr;
    if (!status) return;
    char text[32];
    std::snprintf(text, sizeof text, "%.1f%%", double(percent));
    status->SetPaneText(3, text);
    status->SetProgress(int(percent));
}

} // namespace

ScsiResult CRVKDevice::ReadIsrcs(uint32_t firstTrack) {
    CRVKDoc* doc = theApp.CurrentDocument;
    if (!doc) return m_result;
    rvk::framework::CloseGuard closeLater; // the document must outlast the pumped loop
    if (StatusOutput* status = theApp.m_pMainWnd ? theApp.m_pMainWnd->GetStatusBar() : nullptr)
        status->SetPaneText(1, "GET ISRC");
    ShowProgress(*doc, 0);

    const uint32_t end = uint32_t(doc->DiscInfo.FirstTrack) + doc->DiscInfo.AudioTracks;
    for (uint32_t t = firstTrack; t < end; ++t) {
        if (t < 1 || t > 99) break; // the table holds tracks 1 to 99
        ReadIsrc(t);
        TrackEntry& entry = doc->TrackTable[0][t];
        if (m_result == SCSI_OK && (m_isrc[8] & 0x80)) {
            char isrc[13] = {};
            std::memcpy(isrc, m_isrc + 9, 12);
            entry.SetIsrc(isrc);
        } else {
            entry.SetIsrc("None");
        }
        doc->UpdateAllViews(nullptr, HINT_TOC);
        rvk::framework::WaitAndPumpMessages(0);
        const uint32_t count = doc->DiscInfo.TrackCount;
        ShowProgress(*doc, count ? float(t) / float(count) * 100.0f : 100.0f);
    }
    m_state = kStateReady;
    ShowProgress(*doc, 100);
    return m_result;
}
