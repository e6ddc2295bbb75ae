#include "CPostGap.h"

#include "CRVKDevice.h"
#include "CRVKDoc.h"
#include "PostgapWalk.h"
#include "ViewHint.h"
#include "framework/WaitCursor.h"

namespace fw = rvk::framework;

CPostGap::CPostGap(QWidget* parent)
    : CMeasureDialog(IDD, IDC_RESULT, "Post Gap Test", "Press START to Measure PostGap",
                     HINT_POSTGAP, parent) {
    setObjectName("CPostGap");
}

void CPostGap::Measure() {
    const int sectors = MeasurePostgap();
    if (sectors >= 0) m_pDoc->DiscInfo.PostgapSectors = sectors;
}

int CPostGap::MeasurePostgap() {
    fw::CWaitCursor wait;
    CRVKDoc& doc = *m_pDoc;
    const uint8_t kind = doc.DiscInfo.DiscKind;
    const int row = kind == kDiscKindMultiSession || kind == kDiscKindCdEnhanced ? 1 : 0;
    const int64_t first = doc.TrackTable[0][doc.DiscInfo.FirstTrack].Start;
    const int64_t leadOut = int64_t(doc.TrackTable[row][kLeadOutEntry].Start) - first;
    int lastTrack = doc.SessionTable[row].LastTrack;
    if (lastTrack < 1 || lastTrack >= kLeadOutEntry) lastTrack = doc.DiscInfo.LastTrack;
    const int64_t lastTrackStart = int64_t(doc.TrackTable[row][lastTrack].Start) - first;

    CRVKDevice& device = *m_pDevice;
    const auto read = [&device](int64_t lba) -> const uint8_t* {
        if (lba < 0 || device.ReadRaw12(uint32_t(lba), 1) != SCSI_OK) return nullptr;
        return device.m_pTransferBuffer;
    };
    const rvk::tools::PostgapResult walk = rvk::tools::WalkPostgap(read, leadOut, lastTrackStart);
    if (walk.readError) {
        m_result = "Read Error";
        return -1;
    }
    m_result = rvk::tools::PostgapText(walk.sectors);
    Stored(kPostgapMeasured);
    return walk.sectors;
}
