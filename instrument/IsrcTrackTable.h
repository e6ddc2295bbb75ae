#pragma once
// The track table the analyzer drive's ISRC loop fills, as the test document gives it to its
// drive: the audio tracks to read, where each code goes, the progress kept with the table and
// the status output the loop shows itself on.
#include <cstdint>

namespace rvk {

class StatusOutput;

class IsrcTrackTable {
public:
    virtual ~IsrcTrackTable() = default;

    // The disc's first track, the number of its audio tracks and of all its tracks.
    virtual uint32_t FirstTrack() const = 0;
    virtual uint32_t AudioTracks() const = 0;
    virtual uint32_t TrackCount() const = 0;
    // Stores the track's code ("None" when it has none) and shows the table again.
    virtual void SetIsrc(uint32_t track, const char* isrc) = 0;
    // The loop's progress, 0 to 100.
    virtual void SetProgressPercent(float percent) = 0;
    // Where the loop's state and progress are shown; null: nowhere.
    virtual StatusOutput* Status() = 0;
};

} // namespace rvk
