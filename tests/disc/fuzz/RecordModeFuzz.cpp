// Input: kind, session count, sessions, the incomplete flag, then each session's first track
// start, lead-out and data-end flag, then the pregap sector, then the sector before the
// lead-out (none when the input ends first).
#include "DiscCodes.h"
#include "FileSystem.h"
#include "FuzzInput.h"
#include "RecordMode.h"

using namespace rvk::disc;
using fuzzinput::Check;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzzinput::Cursor in(data, size);
    RecordModeFacts f;
    f.DiscKind = in.Byte();
    f.SessionCount = in.Byte();
    f.Sessions = in.Byte();
    f.SessionIncomplete = in.Byte();
    for (RecordModeFacts::Session* s : {&f.First, &f.Second}) {
        s->FirstTrackStart = in.U32();
        s->LeadOut = in.U32();
        s->EndsWithData = in.Byte() & 1;
    }
    PregapSector(f);
    RunOutSector(f);
    if (const auto packet = PacketRecordMode(in.Take(kRawSectorSize)))
        Check(*packet == kRecordVariablePacket || *packet == kRecordFixedPacket);
    const Bytes runOut = in.Rest();
    const uint8_t mode = RecordModeOf(f, runOut.empty() ? std::nullopt : std::optional(runOut));
    Check(mode == kRecordDiscAtOnce || mode == kRecordTrackAtOnce || mode == kRecordSessionAtOnce);
    return 0;
}
