/*
 * Picks the two sectors to probe and judges the recording mode from their contents. PregapSector,
 * RunOutSector and RecordModeOf all ask ProbesSecondSession, so that the sector read and the
 * session judged stay the same.
 */
#include "RecordMode.h"

#include "DiscCodes.h"

namespace rvk::disc {

namespace {

bool SessionKind(uint8_t kind) {
    return kind == kDiscKindCdEnhanced || kind == kDiscKindAudioSessions ||
           kind == kDiscKindDataSessions;
}

bool ProbesSecondSession(const RecordModeFacts& f) {
    return SessionKind(f.DiscKind) && f.SessionCount > 1;
}

} // namespace

uint32_t PregapSector(const RecordModeFacts& f) {
    // Addresses before the first track wrap around as the drive's 32-bit address does.
    const uint32_t b =
        ProbesSecondSession(f) ? f.Second.FirstTrackStart - f.First.FirstTrackStart : 0;
    // With b at 0 this is 0xFFFFFFF8, the 32-bit form of -8.
    return b - 8;
}

uint32_t RunOutSector(const RecordModeFacts& f) {
    const RecordModeFacts::Session& s = ProbesSecondSession(f) ? f.Second : f.First;
    // Addresses count from the first track: a start of 150 and a lead-out of 1150 give sector 999.
    return s.LeadOut - f.First.FirstTrackStart - 1;
}

std::optional<uint8_t> PacketRecordMode(Bytes pregap) {
    if (!HasText(pregap, 16, "TDI") && !HasText(pregap, 24, "TDI")) return std::nullopt;
    // The packet kind is nine bytes after the "TDI" mark, which begins at 16 or, behind a
    // subheader, at 24.
    for (const size_t at : {size_t(25), size_t(33)}) {
        if (ByteAt(pregap, at) == 0x90) return kRecordVariablePacket;
        if (ByteAt(pregap, at) == 0x91) return kRecordFixedPacket;
    }
    return std::nullopt;
}

uint8_t RecordModeOf(const RecordModeFacts& f, std::optional<Bytes> runOut) {
    uint8_t mode = f.DiscKind == kDiscKindMultiSession || SessionKind(f.DiscKind)
                       ? kRecordSessionAtOnce
                       : kRecordDiscAtOnce;
    // Only a data track has a mode byte there; an audio track's last sector holds samples.
    const RecordModeFacts::Session& s = ProbesSecondSession(f) ? f.Second : f.First;
    if (!runOut || (s.EndsWithData && (ByteAt(*runOut, 15) & 0xC0) == 0xC0))
        mode = kRecordTrackAtOnce;
    // This comes last so that an incomplete session on a disc of several overrides the
    // Track-at-Once result, even when the run-out read failed.
    if (f.Sessions > 1 && f.SessionIncomplete == 1) mode = kRecordSessionAtOnce;
    return mode;
}

} // namespace rvk::disc
