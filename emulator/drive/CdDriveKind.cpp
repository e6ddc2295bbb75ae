/*
 * Turns control commands about discs, trays and faults at chosen LBAs into calls on a CD drive,
 * and registers those verbs and the two drive models with the bench. A command function receives
 * the words after the verb, with the drive first, and checks them before it touches a drive, so a
 * malformed command changes nothing. WithCdDrive then finds the drive and runs the command's
 * lambda on it. Answers are built after that visit, from locals the lambda filled in.
 */
#include "CdDriveKind.h"

#include "AnalyzerDrive.h"
#include "Bench.h"
#include "BusKind.h"
#include "DiscLibrary.h"
#include "PlainDrive.h"
#include "TextCodec.h"

namespace rvk::emulator {

namespace {
// Runs f on the CD drive a word names, under the bus lock.
bool WithCdDrive(ScsiBus& bus, const std::string& word, std::string& error,
                 const std::function<void(CdDrive&)>& f) {
    // The callback runs before this function returns, so callers may capture their locals by
    // reference. A false result means f never ran, and error then holds the text for the answer.
    ScsiAddress address;
    if (!SelectDrive(bus, word, address, error)) return false;
    bool isCd = false;
    bus.WithDrive(address, [&](BusDrive& d) {
        // The cast tests the drive's class, not its inquiry data, so any kind derived from CdDrive
        // is accepted. For another device the cast yields null, f is skipped and isCd stays false.
        if (auto* cd = dynamic_cast<CdDrive*>(d.device.get())) {
            isCd = true;
            f(*cd);
        }
    });
    if (!isCd) error = "drive " + word + " holds no disc";
    return isCd;
}
std::string DiscCommand(ScsiBus& bus, const std::vector<std::string>& args) {
    std::string error, body;
    if (args.size() < 2) return ErrorAnswer("disc needs a drive and insert, swap, remove or show");
    const std::string& what = args[1];
    std::shared_ptr<const CdDisc> disc;
    if (what == "insert" || what == "swap") {
        if (args.size() != 3) return ErrorAnswer("disc " + what + " needs a disc name or file");
        // The disc is looked up before the drive is visited: an unknown name leaves the present
        // disc in place, and the lookup does not run inside the bus visit.
        disc = DiscLibrary::Find(args[2], error);
        if (!disc) return ErrorAnswer(error);
    } else if ((what != "remove" && what != "show") || args.size() != 2) {
        return ErrorAnswer("unknown disc command '" + what + "'");
    }
    // The lambda returns nothing, so a refused insert is carried out through this flag;
    // WithCdDrive still returns true in that case.
    bool refused = false;
    if (!WithCdDrive(bus, args[0], error, [&](CdDrive& drive) {
            // Only insert insists on an empty drive; swap replaces whatever is there and also
            // works on an empty one. Check and insertion share one visit, so no other bus visit
            // can slip a disc in between them.
            if (what == "insert" && drive.Disc()) {
                refused = true;
                return;
            }
            if (what == "insert" || what == "swap")
                drive.InsertDisc(disc);
            else if (what == "remove")
                drive.RemoveDisc();
            // Read in the same visit as the change, so the answer shows the state the command
            // produced. For show this is the only step.
            body = drive.DescribeMedium();
        }))
        return ErrorAnswer(error);
    if (refused) return ErrorAnswer("drive " + args[0] + " holds a disc (remove or swap it)");
    return OkAnswer(body);
}
std::string TrayCommand(ScsiBus& bus, const std::vector<std::string>& args) {
    std::string error, body;
    if (args.size() != 2 || (args[1] != "open" && args[1] != "close" && args[1] != "show"))
        return ErrorAnswer("tray needs a drive and open, close or show");
    if (!WithCdDrive(bus, args[0], error, [&](CdDrive& drive) {
            // Both open and close come through here: the comparison gives true for open and false
            // for close, the only other word left.
            if (args[1] != "show") drive.SetTrayOpen(args[1] == "open");
            body = drive.DescribeMedium();
        }))
        return ErrorAnswer(error);
    return OkAnswer(body);
}
std::string LbaFaultCommand(ScsiBus& bus, const std::vector<std::string>& args) {
    if (args.size() < 2) return ErrorAnswer("lba-fault needs a drive and an LBA");
    LbaFault fault;
    fault.sense.key = 3;    // MEDIUM ERROR
    fault.sense.asc = 0x11; // unrecovered read error
    auto first = ParseNumberIn(args[1], -2147483648LL, 2147483647LL);
    if (!first) return ErrorAnswer("bad LBA '" + args[1] + "'");
    // Without to= the fault covers one sector. With LBA 100, to=109 and count=2, sectors 100 to
    // 109 are covered and the fault fires twice.
    fault.first = fault.last = int32_t(*first);
    for (size_t i = 2; i < args.size(); ++i) {
        KeyValue kv = SplitKeyValue(args[i]);
        // The limits are picked by key before the value is parsed, so the narrowing casts below
        // cannot lose bits: key=15 passes, key=16 is refused. The sense key is a 4-bit field,
        // hence 15.
        int64_t high = kv.key == "key" ? 15 : kv.key == "count" ? 1000000000 : 255;
        int64_t low = 0;
        if (kv.key == "to") low = -2147483648LL, high = 2147483647LL;
        auto v = ParseNumberIn(kv.value, low, high);
        if (!v) return ErrorAnswer("bad value in '" + args[i] + "'");
        if (kv.key == "to")
            fault.last = int32_t(*v);
        else if (kv.key == "key")
            fault.sense.key = uint8_t(*v);
        else if (kv.key == "asc")
            fault.sense.asc = uint8_t(*v);
        else if (kv.key == "ascq")
            fault.sense.ascq = uint8_t(*v);
        else if (kv.key == "count")
            fault.remaining = uint32_t(*v);
        else if (kv.key == "opcode")
            fault.opcode = int(*v);
        else
            return ErrorAnswer("unexpected '" + args[i] + "' for lba-fault");
    }
    // Checked after the loop because the options may come in any order. Equal ends are valid and
    // mean a single sector.
    if (fault.last < fault.first) return ErrorAnswer("to= lies before the LBA");
    std::string error;
    if (!WithCdDrive(bus, args[0], error, [&](CdDrive& drive) { drive.AddLbaFault(fault); }))
        return ErrorAnswer(error);
    return OkAnswer();
}
std::string CorruptCommand(ScsiBus& bus, const std::vector<std::string>& args) {
    if (args.size() < 2) return ErrorAnswer("corrupt needs a drive and an LBA");
    Corruption corruption;
    auto first = ParseNumberIn(args[1], -2147483648LL, 2147483647LL);
    if (!first) return ErrorAnswer("bad LBA '" + args[1] + "'");
    corruption.first = corruption.last = int32_t(*first);
    bool haveXor = false;
    for (size_t i = 2; i < args.size(); ++i) {
        KeyValue kv = SplitKeyValue(args[i]);
        // An xor of 0 would leave the byte as it was, so the mask starts at 1. Offsets end at
        // 2351, the last byte of a 2352-byte sector.
        const int64_t low = kv.key == "to" ? -2147483648LL : kv.key == "xor" ? 1 : 0;
        const int64_t high = kv.key == "to" ? 2147483647LL : kv.key == "xor" ? 255 : 2351;
        auto v = ParseNumberIn(kv.value, low, high);
        if (!v) return ErrorAnswer("bad value in '" + args[i] + "'");
        if (kv.key == "to")
            corruption.last = int32_t(*v);
        else if (kv.key == "offset")
            corruption.offset = uint32_t(*v);
        else if (kv.key == "xor")
            corruption.xorMask = uint8_t(*v), haveXor = true;
        else
            return ErrorAnswer("unexpected '" + args[i] + "' for corrupt");
    }
    // The mask has no useful default, while offset falls back to byte 0 and to= to the first LBA.
    // For example, LBA 100 with to=101 offset=16 xor=255 inverts byte 16 of sectors 100 and 101.
    if (!haveXor) return ErrorAnswer("corrupt needs xor=X");
    if (corruption.last < corruption.first) return ErrorAnswer("to= lies before the LBA");
    std::string error;
    if (!WithCdDrive(bus, args[0], error, [&](CdDrive& drive) { drive.AddCorruption(corruption); }))
        return ErrorAnswer(error);
    return OkAnswer();
}
std::string ClearCorruptions(ScsiBus& bus, const std::vector<std::string>& args) {
    std::string error;
    if (args.size() != 1) return ErrorAnswer("clear-corrupt needs one drive");
    if (!WithCdDrive(bus, args[0], error, [](CdDrive& drive) { drive.ClearCorruptions(); }))
        return ErrorAnswer(error);
    return OkAnswer();
}
std::string ClearLbaFaults(ScsiBus& bus, const std::vector<std::string>& args) {
    std::string error;
    if (args.size() != 1) return ErrorAnswer("clear-lba-faults needs one drive");
    if (!WithCdDrive(bus, args[0], error, [](CdDrive& drive) { drive.ClearLbaFaults(); }))
        return ErrorAnswer(error);
    return OkAnswer();
}
} // namespace

DriveModel AnalyzerDriveModel() {
    return {"analyzer",
            [](const DriveIdentity& id) {
                // Inquiry fields are padded with spaces to 8 and 16 characters, and the comparison
                // is exact, so the trailing spaces must stay.
                return id.vendor == "VARNET  " && id.product == "RVK CD ANALYZER ";
            },
            [](const DriveSetup& setup, std::string&) {
                return std::make_unique<AnalyzerDrive>(setup.identity);
            }};
}

void AddCdDriveKinds(Bench& bench) {
    // An analyzer identity of type 5 passes this test as well as the analyzer's own, so take care
    // when changing either test or the order of registration.
    bench.AddDriveModel({"plain", [](const DriveIdentity& id) { return id.peripheralType == 5; },
                         [](const DriveSetup& setup, std::string&) {
                             return std::make_unique<PlainDrive>(setup.identity, setup.readCd,
                                                                 setup.readOffset);
                         }});
    bench.AddDriveModel(AnalyzerDriveModel());

    using Args = std::vector<std::string>;
    // The verbs capture the bus object itself, not this local name, so they stay valid after this
    // function returns for as long as the bus exists.
    ScsiBus& bus = bench.Bus();
    bench.AddVerb("disc", [&bus](const Args& a) { return DiscCommand(bus, a); });
    bench.AddVerb("tray", [&bus](const Args& a) { return TrayCommand(bus, a); });
    bench.AddVerb("lba-fault", [&bus](const Args& a) { return LbaFaultCommand(bus, a); });
    bench.AddVerb("clear-lba-faults", [&bus](const Args& a) { return ClearLbaFaults(bus, a); });
    bench.AddVerb("corrupt", [&bus](const Args& a) { return CorruptCommand(bus, a); });
    bench.AddVerb("clear-corrupt", [&bus](const Args& a) { return ClearCorruptions(bus, a); });
}

} // namespace rvk::emulator
