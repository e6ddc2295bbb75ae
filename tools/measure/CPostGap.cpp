/*
 * Measures the postgap by handing WalkPostgap a sector reader and two bounds, the lead-out and the
 * start of the last track. MeasurePostgap sets the result text and marks the outcome, and Measure
 * then puts the count into the document.
 */
#include "CPostGap.h"

#include <algorithm>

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
    // Zero is a valid count and is stored; only the -1 of a read error leaves the old value.
    if (sectors >= 0) m_pDoc->DiscInfo.PostgapSectors = sectors;
}

int CPostGap::MeasurePostgap() {
    fw::CWaitCursor wait;
    CRVKDoc& doc = *m_pDoc;
    const uint8_t kind = doc.DiscInfo.DiscKind;
    // Row 1 of the tables serves these two disc kinds, row 0 all others.
    const int row = kind == kDiscKindMultiSession || kind == kDiscKindCdEnhanced ? 1 : 0;
    const int64_t first = doc.TrackTable[0][std::clamp<int>(doc.DiscInfo.FirstTrack, 1, 99)].Start;
    // Table addresses are made relative to the first track's start, always taken from row 0. With
    // a first track at 150, a lead-out at 300150 becomes 300000.
    const int64_t leadOut = int64_t(doc.TrackTable[row][kLeadOutEntry].Start) - first;
    // Track numbers from a loaded file are not trusted as indexes; without one the walk may
    // go down to the start of the disc.
    const int lastTrack = doc.SessionTable[row].LastTrack;
    const int64_t lastTrackStart = lastTrack >= 1 && lastTrack < kLeadOutEntry
                                       ? int64_t(doc.TrackTable[row][lastTrack].Start) - first
                                       : 0;

    const rvk::tools::PostgapResult walk =
        rvk::tools::WalkPostgap(RawReader(), leadOut, lastTrackStart);
    if (walk.readError) {
        m_result = "Read Error";
        return -1;
    }
    m_result = rvk::tools::PostgapText(walk.sectors);
    Stored(kPostgapMeasured);
    return walk.sectors;
}
