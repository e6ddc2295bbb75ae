#pragma once
// The test document's track table as it gives it to its analyzer drive for the ISRC loop.
#include "IsrcTrackTable.h"

class CRVKDoc;

namespace rvk {

class DocumentIsrcTable : public IsrcTrackTable {
public:
    explicit DocumentIsrcTable(CRVKDoc& document) : m_document(document) {}

    uint32_t FirstTrack() const override;
    uint32_t AudioTracks() const override;
    uint32_t TrackCount() const override;
    void SetIsrc(uint32_t track, const char* isrc) override;
    void SetProgressPercent(float percent) override;
    StatusOutput* Status() override;

private:
    CRVKDoc& m_document;
};

} // namespace rvk
