// CRVKDevice: the ISRC loop over the audio tracks of the table the drive was given.
#include "CRVKDevice.h"
#include "IsrcTrackTable.h"
#include "StatusOutput.h"
#include "framework/CloseGuard.h"
#include "framework/MessagePump.h"

#include <cstdio>
#include <cstring>

namespace {

void ShowProgress(rvk::IsrcTrackTable& table, float percent) {
    table.SetProgressPercent(percent);
    rvk::StatusOutput* status = table.Status();
    if (!status) return;
    char text[32];
    std::snprintf(text, sizeof text, "%.1f%%", double(percent));
    status->SetPaneText(3, text);
    status->SetProgress(int(percent));
}

} // namespace

ScsiResult CRVKDevice::ReadIsrcs(uint32_t firstTrack) {
    rvk::IsrcTrackTable* table = m_pIsrcTable;
    if (!table) return m_result;
    rvk::framework::CloseGuard closeLater; // the table's document must outlast the pumped loop
    // Busy for the polls meanwhile; a busy value another command sets meanwhile stays.
    const uint32_t before = m_state;
    m_state = kStateIsrc;
    if (rvk::StatusOutput* status = table->Status()) status->SetPaneText(1, "GET ISRC");
    ShowProgress(*table, 0);

    const uint32_t end = table->FirstTrack() + table->AudioTracks();
    for (uint32_t t = firstTrack; t < end; ++t) {
        if (t < 1 || t > 99) break;                            // the table holds tracks 1 to 99
        if (rvk::framework::CloseGuard::ClosePending()) break; // its window is closing
        ReadIsrc(t);
        if (m_result == SCSI_OK && (m_isrc[8] & 0x80)) {
            char isrc[13] = {};
            std::memcpy(isrc, m_isrc + 9, 12);
            table->SetIsrc(t, isrc);
        } else {
            table->SetIsrc(t, "None");
        }
        rvk::framework::WaitAndPumpMessages(0);
        const uint32_t count = table->TrackCount();
        ShowProgress(*table, count ? float(t) / float(count) * 100.0f : 100.0f);
    }
    if (m_state == kStateIsrc) m_state = before;
    ShowProgress(*table, 100);
    return m_result;
}
