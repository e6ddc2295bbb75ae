/*
 * Connects the SCSI bus to the bench: it registers the adapter and drive entries, the basic drive
 * model and the control commands that query, change and disturb the drives. For a command on one
 * drive, SelectDrive turns the drive word into an address, and the handler then works on the
 * BusDrive inside a callback given to the bus, copying out what it needs as text. Handlers answer
 * through OkAnswer or ErrorAnswer. The bench file and add-drive share AddDriveLine, so a drive can
 * be added while serving in the same words as in the file. The state lives in the bus and its
 * drives, none of it here.
 */
#include "BusKind.h"

#include "Bench.h"
#include "TextCodec.h"

#include <cctype>
#include <sstream>

namespace rvk::emulator {

namespace {
std::string AddressText(const ScsiAddress& a) {
    return std::to_string(a.ha) + ":" + std::to_string(a.target) + ":" + std::to_string(a.lun);
}

// Writes the identity with the keys ParseDriveWords reads, so apart from the missing "drive"
// keyword the result has the form of a drive line. Settings outside the identity, such as disc and
// model, are not shown. The padded texts go through QuoteWord because their spaces would otherwise
// split them into several words.
std::string DriveLine(const DriveIdentity& d) {
    std::string line = AddressText(d.address);
    line += " type=" + std::to_string(d.peripheralType);
    line += std::string(" removable=") + (d.removable ? "yes" : "no");
    line += " vendor=" + QuoteWord(d.vendor);
    line += " product=" + QuoteWord(d.product);
    line += " revision=" + QuoteWord(d.revision);
    line += " ansi=" + std::to_string(d.ansiVersion);
    line += " flags=" + HexByte(d.flags);
    line += " letter=" + (d.letter ? std::string(1, d.letter) : std::string("none"));
    return line + "\n";
}

// Fault words after the kind: count=N, opcode=X and the kind's own values.
bool ParseFault(FaultKind kind, const std::vector<std::string>& words, Fault& fault,
                std::string& error) {
    fault = Fault{};
    fault.remaining = 1;
    if (kind == FaultKind::UnitAttention) {
        // Sense key 6 is UNIT ATTENTION. asc= and ascq= may replace the code set here, but key= is
        // refused for this kind.
        fault.sense.key = 6;
        fault.sense.asc = 0x29; // power on or reset
    }
    const bool sense = kind == FaultKind::UnitAttention || kind == FaultKind::Sense;
    const bool statusKind = kind == FaultKind::RequestStatus || kind == FaultKind::HostStatus ||
                            kind == FaultKind::TargetStatus;
    // The status and delay kinds take one bare number; this flag makes a second one an unexpected
    // word and lets a missing one be noticed after the loop.
    bool haveValue = false;
    for (const std::string& word : words) {
        KeyValue kv = SplitKeyValue(word);
        int64_t low = 0, high = 255;
        // The default range is one byte, which suits opcode, asc, ascq, response and the status
        // values. info= spans the signed and the unsigned 32-bit range, so -1 and 4294967295 both
        // store FFFFFFFF. A bare delay may reach 86400000 ms, one day.
        if (kv.key == "count")
            high = 1000000000;
        else if (kv.key == "key")
            high = 15;
        else if (kv.key == "info")
            low = -2147483648LL, high = 4294967295LL;
        else if (kv.key.empty() && kind == FaultKind::Delay)
            high = 86400000;

        // These flag words carry no number, so they are handled before the number parse. Another
        // bare word in a Sense fault falls through and is refused as unexpected.
        if (kind == FaultKind::Sense && kv.key.empty()) {
            if (kv.value == "ili") {
                fault.sense.incorrectLength = true;
                continue;
            }
            if (kv.value == "eom") {
                fault.sense.endOfMedium = true;
                continue;
            }
            if (kv.value == "filemark") {
                fault.sense.filemark = true;
                continue;
            }
            if (kv.value == "deferred") {
                fault.sense.responseCode = SenseData::kDeferred;
                continue;
            }
        }
        // Decides which words the kind allows before their numbers are looked at. For a Delay
        // fault, "500 count=3" passes and gives delayMs 500 and remaining 3; a further "600" is
        // refused because haveValue is set by then.
        bool known = kv.key == "count" || kv.key == "opcode" ||
                     (sense && (kv.key == "asc" || kv.key == "ascq")) ||
                     (kind == FaultKind::Sense &&
                      (kv.key == "key" || kv.key == "info" || kv.key == "response")) ||
                     (kv.key.empty() && !haveValue && (statusKind || kind == FaultKind::Delay));
        if (!known) {
            error = "unexpected '" + word + "' for fault " + FaultKindName(kind);
            return false;
        }
        auto v = ParseNumberIn(kv.value, low, high);
        if (!v) {
            error = "bad number in '" + word + "'";
            return false;
        }
        if (kv.key == "count")
            fault.remaining = uint32_t(*v);
        else if (kv.key == "opcode")
            fault.opcode = int(*v);
        else if (kv.key == "asc")
            fault.sense.asc = uint8_t(*v);
        else if (kv.key == "ascq")
            fault.sense.ascq = uint8_t(*v);
        else if (kv.key == "key")
            fault.sense.key = uint8_t(*v);
        else if (kv.key == "response")
            fault.sense.responseCode = uint8_t(*v);
        else if (kv.key == "info") {
            // The valid flag lets info=0 be told apart from no information at all.
            fault.sense.information = uint32_t(*v);
            fault.sense.informationValid = true;
        } else {
            haveValue = true;
            if (kind == FaultKind::Delay)
                fault.delayMs = uint32_t(*v);
            else
                fault.value = uint8_t(*v);
        }
    }
    if ((statusKind || kind == FaultKind::Delay) && !haveValue && fault.remaining > 0) {
        error = std::string("fault ") + FaultKindName(kind) + " needs its value";
        return false;
    }
    return true;
}
// Runs f on every drive (no words) or on the one named.
std::string OnDrives(ScsiBus& bus, const std::vector<std::string>& args,
                     const std::function<void(BusDrive&)>& f) {
    if (args.empty()) {
        bus.ForEachDrive(f);
        return OkAnswer();
    }
    ScsiAddress address;
    std::string error;
    if (args.size() != 1 || !SelectDrive(bus, args[0], address, error)) return ErrorAnswer(error);
    bus.WithDrive(address, f);
    return OkAnswer();
}

std::string SupportInfo(ScsiBus& bus) {
    return OkAnswer("count=" + std::to_string(bus.AdapterCount()) + "\n");
}
std::string AdapterInquiry(ScsiBus& bus, const std::vector<std::string>& args) {
    // A missing, malformed or unregistered number ends in the same invalid-ha answer, as an empty
    // optional is handed from step to step.
    auto number = args.size() == 1 ? ParseNumberIn(args[0], 0, 255) : std::nullopt;
    auto adapter = number ? bus.Adapter(unsigned(*number)) : std::nullopt;
    if (!adapter) return ErrorAnswer("invalid-ha");
    return OkAnswer("count=" + std::to_string(bus.AdapterCount()) +
                    " id=" + std::to_string(adapter->ownId) +
                    " max-targets=" + std::to_string(adapter->maxTargets) + "\n");
}
std::string DeviceType(ScsiBus& bus, const std::vector<std::string>& args) {
    ScsiAddress address;
    if (args.size() != 1 || !ParseScsiAddress(args[0], address)) return ErrorAnswer("bad address");
    uint8_t type = 0;
    // An unknown adapter and an empty address get different answers here, whereas SelectDrive
    // gives one message for both.
    switch (bus.Find(address, &type)) {
    case ScsiBus::Lookup::InvalidAdapter:
        return ErrorAnswer("invalid-ha");
    case ScsiBus::Lookup::NoDevice:
        return ErrorAnswer("no-device");
    default:
        return OkAnswer("type=" + std::to_string(type) + "\n");
    }
}
std::string Letters(ScsiBus& bus) {
    return OkAnswer(bus.Letters() + "\n");
}
std::string AddressOf(ScsiBus& bus, const std::vector<std::string>& args) {
    auto address =
        args.size() == 1 && args[0].size() == 1 ? bus.AddressOfLetter(args[0][0]) : std::nullopt;
    if (!address) return ErrorAnswer("no-device");
    return OkAnswer(AddressText(*address) + "\n");
}
std::string Drives(ScsiBus& bus) {
    std::string body;
    bus.ForEachDrive([&](BusDrive& d) { body += DriveLine(d.device->Identity()); });
    return OkAnswer(body);
}
std::string RemoveDrive(ScsiBus& bus, const std::vector<std::string>& args) {
    ScsiAddress address;
    std::string error;
    // A drive must be named: unlike in the clear commands, an empty list is not taken as every
    // drive.
    if (args.size() != 1) return ErrorAnswer("remove-drive needs one drive");
    if (!SelectDrive(bus, args[0], address, error)) return ErrorAnswer(error);
    bus.RemoveDrive(address);
    return OkAnswer();
}
std::string SetFault(ScsiBus& bus, const std::vector<std::string>& args) {
    ScsiAddress address;
    std::string error;
    FaultKind kind;
    if (args.size() < 2) return ErrorAnswer("fault needs a drive and a kind");
    if (!SelectDrive(bus, args[0], address, error)) return ErrorAnswer(error);
    if (!FaultKindFromName(args[1], kind))
        return ErrorAnswer("unknown fault kind '" + args[1] + "'");
    Fault fault;
    // The words are parsed completely before Arm is called, so a bad word leaves the drive's
    // faults as they were. The size check above keeps begin() + 2 within args.
    if (!ParseFault(kind, std::vector<std::string>(args.begin() + 2, args.end()), fault, error))
        return ErrorAnswer(error);
    bus.WithDrive(address, [&](BusDrive& d) { d.faults.Arm(kind, fault); });
    return OkAnswer();
}
std::string Faults(ScsiBus& bus, const std::vector<std::string>& args) {
    ScsiAddress address;
    std::string error, body;
    if (args.size() != 1) return ErrorAnswer("faults needs one drive");
    if (!SelectDrive(bus, args[0], address, error)) return ErrorAnswer(error);
    bus.WithDrive(address, [&](BusDrive& d) { body = d.faults.Describe(); });
    return OkAnswer(body);
}
std::string ClearFaults(ScsiBus& bus, const std::vector<std::string>& args) {
    return OnDrives(bus, args, [](BusDrive& d) { d.faults.Clear(); });
}
std::string Log(ScsiBus& bus, const std::vector<std::string>& args) {
    ScsiAddress address;
    std::string error, body;
    if (args.size() != 1) return ErrorAnswer("log needs one drive");
    if (!SelectDrive(bus, args[0], address, error)) return ErrorAnswer(error);
    bus.WithDrive(address, [&](BusDrive& d) { body = d.log.Describe(); });
    return OkAnswer(body);
}
std::string ClearLog(ScsiBus& bus, const std::vector<std::string>& args) {
    return OnDrives(bus, args, [](BusDrive& d) { d.log.Clear(); });
}

// "<address> <log line>" for each misuse, drive by drive; "more=N" when older ones were dropped.
std::string Misuse(ScsiBus& bus, const std::vector<std::string>& args) {
    std::string body;
    std::string answer = OnDrives(bus, args, [&](BusDrive& d) {
        std::istringstream lines(d.log.DescribeMisuses());
        size_t kept = 0;
        for (std::string line; std::getline(lines, line); ++kept)
            body += AddressText(d.device->Identity().address) + " " + line + "\n";
        // kept is the number of lines just written. With 12 misuses counted and 10 lines
        // described, the drive's part ends with more=2.
        if (d.log.MisuseCount() > kept)
            body += AddressText(d.device->Identity().address) +
                    " more=" + std::to_string(d.log.MisuseCount() - kept) + "\n";
    });
    // OnDrives gives a bare ok on success, so comparing with OkAnswer() tells whether body is to
    // be sent; an error answer goes through as it is.
    return answer == OkAnswer() ? OkAnswer(body) : answer;
}

std::string ClearMisuse(ScsiBus& bus, const std::vector<std::string>& args) {
    return OnDrives(bus, args, [](BusDrive& d) { d.log.ClearMisuses(); });
}
bool AddAdapterLine(ScsiBus& bus, const std::vector<std::string>& words, std::string& error) {
    HostAdapter adapter;
    return ParseAdapterWords(words, adapter, error) && bus.AddAdapter(adapter, error);
}

bool AddDriveLine(Bench& bench, const std::vector<std::string>& words, std::string& error) {
    DriveSetup drive;
    if (!ParseDriveWords(words, drive, error)) return false;
    auto device = bench.MakeDrive(drive, error);
    // Without a device, error holds the message from MakeDrive and the bus is not touched;
    // otherwise ownership of the device passes to the bus.
    return device && bench.Bus().AddDrive(std::move(device), error);
}

// As a bench drive line.
std::string AddDrive(Bench& bench, const std::vector<std::string>& args) {
    std::string error;
    return AddDriveLine(bench, args, error) ? OkAnswer() : ErrorAnswer(error);
}
} // namespace

// Accepts a drive letter or an address and succeeds only for a drive that is on the bus. Trying a
// single letter first cannot clash with an address, which needs at least one colon. A lone digit
// such as "0" therefore ends as a bad drive.
bool SelectDrive(ScsiBus& bus, const std::string& word, ScsiAddress& address, std::string& error) {
    if (word.size() == 1 && std::isalpha(static_cast<unsigned char>(word[0]))) {
        auto found = bus.AddressOfLetter(word[0]);
        if (!found) {
            error = "no drive " + word;
            return false;
        }
        address = *found;
        return true;
    }
    if (!ParseScsiAddress(word, address)) {
        error = "bad drive '" + word + "' (H:T[:L] or a letter)";
        return false;
    }
    // By now address has been overwritten, so callers may rely on it only after a true result.
    if (bus.Find(address) != ScsiBus::Lookup::Found) {
        error = "no drive at " + word;
        return false;
    }
    return true;
}

void AddBusKind(Bench& bench) {
    // The closures below hold references and are stored in the bench, so the bus must outlive the
    // bench.
    ScsiBus& bus = bench.Bus();
    bench.AddEntry("adapter",
                   [&bus](const auto& w, std::string& e) { return AddAdapterLine(bus, w, e); });
    bench.AddEntry("drive",
                   [&bench](const auto& w, std::string& e) { return AddDriveLine(bench, w, e); });
    // Fits any identity, and MakeDrive searches from the last model back, so this one has to be
    // registered before narrower models. Registered after them, it would be taken in their place
    // for drive lines without model=.
    bench.AddDriveModel({"basic", [](const DriveIdentity&) { return true; },
                         [](const DriveSetup& setup, std::string&) {
                             return std::make_unique<ScsiDevice>(setup.identity);
                         }});

    using Args = std::vector<std::string>;
    // Library verbs can be called like the others but are left out of the list that "commands"
    // gives.
    const auto library = Bench::Audience::Library;
    bench.AddVerb(
        "support-info", [&bus](const Args&) { return SupportInfo(bus); }, library);
    bench.AddVerb(
        "ha-inquiry", [&bus](const Args& a) { return AdapterInquiry(bus, a); }, library);
    bench.AddVerb(
        "dev-type", [&bus](const Args& a) { return DeviceType(bus, a); }, library);
    bench.AddVerb(
        "address", [&bus](const Args& a) { return AddressOf(bus, a); }, library);
    bench.AddVerb("letters", [&bus](const Args&) { return Letters(bus); });
    bench.AddVerb("drives", [&bus](const Args&) { return Drives(bus); });
    bench.AddVerb("add-drive", [&bench](const Args& a) { return AddDrive(bench, a); });
    bench.AddVerb("remove-drive", [&bus](const Args& a) { return RemoveDrive(bus, a); });
    bench.AddVerb("fault", [&bus](const Args& a) { return SetFault(bus, a); });
    bench.AddVerb("faults", [&bus](const Args& a) { return Faults(bus, a); });
    bench.AddVerb("clear-faults", [&bus](const Args& a) { return ClearFaults(bus, a); });
    bench.AddVerb("log", [&bus](const Args& a) { return Log(bus, a); });
    bench.AddVerb("clear-log", [&bus](const Args& a) { return ClearLog(bus, a); });
    bench.AddVerb("misuse", [&bus](const Args& a) { return Misuse(bus, a); });
    bench.AddVerb("clear-misuse", [&bus](const Args& a) { return ClearMisuse(bus, a); });
}

} // namespace rvk::emulator
