/*
 * Lets the ISRC loop work on a document through the IsrcTrackTable interface: counts are read live
 * from the document's disc record, and results go straight into its track table.
 */
#include "DocumentIsrcTable.h"

#include "CRVKDoc.h"
#include "DocumentContext.h"
#include "ViewHint.h"

namespace rvk {

uint32_t DocumentIsrcTable::FirstTrack() const {
    return m_document.DiscInfo.FirstTrack;
}

uint32_t DocumentIsrcTable::AudioTracks() const {
    return m_document.DiscInfo.AudioTracks;
}

uint32_t DocumentIsrcTable::TrackCount() const {
    return m_document.DiscInfo.TrackCount;
}

void DocumentIsrcTable::SetIsrc(uint32_t track, const char* isrc) {
    m_document.TrackTable[0][track].SetIsrc(isrc);
    // Sent after every single track, so open views show each code as it arrives.
    m_document.UpdateAllViews(nullptr, HINT_TOC);
}

void DocumentIsrcTable::SetProgressPercent(float percent) {
    m_document.ProgressPercent = percent;
}

StatusOutput* DocumentIsrcTable::Status() {
    return GetDocumentContext().Status();
}

} // namespace rvk
