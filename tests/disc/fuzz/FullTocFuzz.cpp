// Input: the session byte, then the full-TOC reply.
#include "FullToc.h"
#include "FuzzInput.h"

using namespace rvk::disc;
using fuzzinput::Check;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzzinput::Cursor in(data, size);
    // The remainder keeps the session between 0 and 3, so a byte of 6 asks for session 2.
    const int session = in.Byte() % 4;
    const Bytes reply = in.Rest();
    const uint8_t sessions = FullTocSessionCount(reply);
    Check(sessions >= 1 && sessions <= kMaxSession);
    Check(FullTocBytes(reply) <= reply.size());
    if (const auto toc = DecodeFullToc(reply, session)) {
        Check(toc->FirstTrack >= 1 && toc->LastTrack <= kMaxTrack);
        Check(toc->FirstTrack <= toc->LastTrack);
        // Both ends count: tracks 3 to 4 make 2.
        Check(toc->TrackCount == toc->LastTrack - toc->FirstTrack + 1);
        Check(!toc->Tracks[0].Present);
        // The two kinds may add up to less than the track count, but not to more.
        Check(toc->DataTracks + toc->AudioTracks <= toc->TrackCount);
        FullTocOpensNextSession(reply, toc->LastTrack);
    }
    return 0;
}
