#include "ControlInterface.h"

#include "BenchFile.h"
#include "CdDrive.h"
#include "DiscLibrary.h"
#include "TextCodec.h"

#include <cctype>
#include <mutex>

namespace rvk::emulator {

namespace {
std::string Ok(const std::string& body = {}) {
    return "ok\n" + body;
}
std::string Error(const std::string& why) {
    return "error " + why + "\n";
}

std::string AddressText(const ScsiAddress& a) {
    return std::to_string(a.ha) + ":" + std::to_string(a.target) + ":" + std::to_string(a.lun);
}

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
        fault.sense.key = 6;
        fault.sense.asc = 0x29; // power on or reset
    }
    const bool sense = kind == FaultKind::UnitAttention || kind == FaultKind::Sense;
    const bool statusKind = kind == FaultKind::RequestStatus || kind == FaultKind::HostStatus ||
                            kind == FaultKind::TargetStatus;
    bool haveValue = false;
    for (const std::string& word : words) {
        KeyValue kv = SplitKeyValue(word);
        int64_t low = 0, high = 255;
        if (kv.key == "count")
            high = 1000000000;
        else if (kv.key == "key")
            high = 15;
        else if (kv.key == "info")
            low = -2147483648LL, high = 4294967295LL;
        else if (kv.key.empty() && kind == FaultKind::Delay)
            high = 86400000;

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
} // namespace

namespace {
std::mutex g_loaderLock;
LoaderControl g_loaderControl;
} // namespace

void SetLoaderControl(LoaderControl control) {
    std::lock_guard lock(g_loaderLock);
    g_loaderControl = std::move(control);
}

namespace {
std::mutex g_moduleLock;
ModuleControl g_moduleControl;
} // namespace

void SetModuleControl(ModuleControl control) {
    std::lock_guard lock(g_moduleLock);
    g_moduleControl = std::move(control);
}

std::string ControlInterface::Handle(const std::vector<std::string>& words) {
    if (words.empty()) return Error("empty command");
    const std::string& name = words[0];
    std::vector<std::string> args(words.begin() + 1, words.end());
    if (name == "support-info") return SupportInfo();
    if (name == "ha-inquiry") return AdapterInquiry(args);
    if (name == "dev-type") return DeviceType(args);
    if (name == "letters") return Letters();
    if (name == "address") return AddressOf(args);
    if (name == "drives") return Drives();
    if (name == "add-drive") return AddDrive(args);
    if (name == "remove-drive") return RemoveDrive(args);
    if (name == "fault") return SetFault(args);
    if (name == "loader") {
        LoaderControl control;
        {
            std::lock_guard lock(g_loaderLock);
            control = g_loaderControl;
        }
        if (!control) return Error("no loader on this bench");
        return control(args);
    }
    if (name == "module") {
        ModuleControl control;
        {
            std::lock_guard lock(g_moduleLock);
            control = g_moduleControl;
        }
        if (!control) return Error("no USB module support in this emulator");
        return control(args);
    }
    if (name == "faults") return Faults(args);
    if (name == "clear-faults") return ClearFaults(args);
    if (name == "log") return Log(args);
    if (name == "clear-log") return ClearLog(args);
    if (name == "disc") return DiscCommand(args);
    if (name == "tray") return TrayCommand(args);
    if (name == "lba-fault") return LbaFaultCommand(args);
    if (name == "clear-lba-faults") return ClearLbaFaults(args);
    return Error("unknown command '" + name + "'");
}

bool ControlInterface::SelectDrive(const std::string& word, ScsiAddress& address,
                                   std::string& error) {
    if (word.size() == 1 && std::isalpha(static_cast<unsigned char>(word[0]))) {
        auto found = m_bus.AddressOfLetter(word[0]);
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
    if (m_bus.Find(address) != ScsiBus::Lookup::Found) {
        error = "no drive at " + word;
        return false;
    }
    return true;
}

std::string ControlInterface::SupportInfo() {
    return Ok("count=" + std::to_string(m_bus.AdapterCount()) + "\n");
}

std::string ControlInterface::AdapterInquiry(const std::vector<std::string>& args) {
    auto number = args.size() == 1 ? ParseNumberIn(args[0], 0, 255) : std::nullopt;
    auto adapter = number ? m_bus.Adapter(unsigned(*number)) : std::nullopt;
    if (!adapter) return Error("invalid-ha");
    return Ok("count=" + std::to_string(m_bus.AdapterCount()) +
              " id=" + std::to_string(adapter->ownId) +
              " max-targets=" + std::to_string(adapter->maxTargets) + "\n");
}

std::string ControlInterface::DeviceType(const std::vector<std::string>& args) {
    ScsiAddress address;
    if (args.size() != 1 || !ParseScsiAddress(args[0], address)) return Error("bad address");
    uint8_t type = 0;
    switch (m_bus.Find(address, &type)) {
    case ScsiBus::Lookup::InvalidAdapter:
        return Error("invalid-ha");
    case ScsiBus::Lookup::NoDevice:
        return Error("no-device");
    default:
        return Ok("type=" + std::to_string(type) + "\n");
    }
}

std::string ControlInterface::Letters() {
    return Ok(m_bus.Letters() + "\n");
}

std::string ControlInterface::AddressOf(const std::vector<std::string>& args) {
    auto address =
        args.size() == 1 && args[0].size() == 1 ? m_bus.AddressOfLetter(args[0][0]) : std::nullopt;
    if (!address) return Error("no-device");
    return Ok(AddressText(*address) + "\n");
}

std::string ControlInterface::Drives() {
    std::string body;
    m_bus.ForEachDrive([&](BusDrive& d) { body += DriveLine(d.device->Identity()); });
    return Ok(body);
}

std::string ControlInterface::AddDrive(const std::vector<std::string>& args) {
    DriveSetup drive;
    std::string error;
    if (!ParseDriveWords(args, drive, error)) return Error(error);
    auto device = MakeDevice(drive, error);
    if (!device || !m_bus.AddDrive(std::move(device), error)) return Error(error);
    return Ok();
}

std::string ControlInterface::RemoveDrive(const std::vector<std::string>& args) {
    ScsiAddress address;
    std::string error;
    if (args.size() != 1) return Error("remove-drive needs one drive");
    if (!SelectDrive(args[0], address, error)) return Error(error);
    m_bus.RemoveDrive(address);
    return Ok();
}

std::string ControlInterface::SetFault(const std::vector<std::string>& args) {
    ScsiAddress address;
    std::string error;
    FaultKind kind;
    if (args.size() < 2) return Error("fault needs a drive and a kind");
    if (!SelectDrive(args[0], address, error)) return Error(error);
    if (!FaultKindFromName(args[1], kind)) return Error("unknown fault kind '" + args[1] + "'");
    Fault fault;
    if (!ParseFault(kind, std::vector<std::string>(args.begin() + 2, args.end()), fault, error))
        return Error(error);
    m_bus.WithDrive(address, [&](BusDrive& d) { d.faults.Arm(kind, fault); });
    return Ok();
}

std::string ControlInterface::Faults(const std::vector<std::string>& args) {
    ScsiAddress address;
    std::string error, body;
    if (args.size() != 1) return Error("faults needs one drive");
    if (!SelectDrive(args[0], address, error)) return Error(error);
    m_bus.WithDrive(address, [&](BusDrive& d) { body = d.faults.Describe(); });
    return Ok(body);
}

std::string ControlInterface::ClearFaults(const std::vector<std::string>& args) {
    if (args.empty()) {
        m_bus.ForEachDrive([](BusDrive& d) { d.faults.Clear(); });
        return Ok();
    }
    ScsiAddress address;
    std::string error;
    if (args.size() != 1 || !SelectDrive(args[0], address, error)) return Error(error);
    m_bus.WithDrive(address, [](BusDrive& d) { d.faults.Clear(); });
    return Ok();
}

std::string ControlInterface::Log(const std::vector<std::string>& args) {
    ScsiAddress address;
    std::string error, body;
    if (args.size() != 1) return Error("log needs one drive");
    if (!SelectDrive(args[0], address, error)) return Error(error);
    m_bus.WithDrive(address, [&](BusDrive& d) { body = d.log.Describe(); });
    return Ok(body);
}

std::string ControlInterface::ClearLog(const std::vector<std::string>& args) {
    if (args.empty()) {
        m_bus.ForEachDrive([](BusDrive& d) { d.log.Clear(); });
        return Ok();
    }
    ScsiAddress address;
    std::string error;
    if (args.size() != 1 || !SelectDrive(args[0], address, error)) return Error(error);
    m_bus.WithDrive(address, [](BusDrive& d) { d.log.Clear(); });
    return Ok();
}

bool ControlInterface::WithCdDrive(const std::string& word, std::string& error,
                                   const std::function<void(CdDrive&)>& f) {
    ScsiAddress address;
    if (!SelectDrive(word, address, error)) return false;
    bool isCd = false;
    m_bus.WithDrive(address, [&](BusDrive& d) {
        if (auto* cd = dynamic_cast<CdDrive*>(d.device.get())) {
            isCd = true;
            f(*cd);
        }
    });
    if (!isCd) error = "drive " + word + " holds no disc";
    return isCd;
}

std::string ControlInterface::DiscCommand(const std::vector<std::string>& args) {
    std::string error, body;
    if (args.size() < 2) return Error("disc needs a drive and insert, swap, remove or show");
    const std::string& what = args[1];
    std::shared_ptr<const CdDisc> disc;
    if (what == "insert" || what == "swap") {
        if (args.size() != 3) return Error("disc " + what + " needs a disc name or file");
        disc = DiscLibrary::Find(args[2], error);
        if (!disc) return Error(error);
    } else if ((what != "remove" && what != "show") || args.size() != 2) {
        return Error("unknown disc command '" + what + "'");
    }
    bool refused = false;
    if (!WithCdDrive(args[0], error, [&](CdDrive& drive) {
            if (what == "insert" && drive.Disc()) {
                refused = true;
                return;
            }
            if (what == "insert" || what == "swap")
                drive.InsertDisc(disc);
            else if (what == "remove")
                drive.RemoveDisc();
            body = drive.DescribeMedium();
        }))
        return Error(error);
    if (refused) return Error("drive " + args[0] + " holds a disc (remove or swap it)");
    return Ok(body);
}

std::string ControlInterface::TrayCommand(const std::vector<std::string>& args) {
    std::string error, body;
    if (args.size() != 2 || (args[1] != "open" && args[1] != "close" && args[1] != "show"))
        return Error("tray needs a drive and open, close or show");
    if (!WithCdDrive(args[0], error, [&](CdDrive& drive) {
            if (args[1] != "show") drive.SetTrayOpen(args[1] == "open");
            body = drive.DescribeMedium();
        }))
        return Error(error);
    return Ok(body);
}

std::string ControlInterface::LbaFaultCommand(const std::vector<std::string>& args) {
    if (args.size() < 2) return Error("lba-fault needs a drive and an LBA");
    LbaFault fault;
    fault.sense.key = 3;    // MEDIUM ERROR
    fault.sense.asc = 0x11; // unrecovered read error
    auto first = ParseNumberIn(args[1], -2147483648LL, 2147483647LL);
    if (!first) return Error("bad LBA '" + args[1] + "'");
    fault.first = fault.last = int32_t(*first);
    for (size_t i = 2; i < args.size(); ++i) {
        KeyValue kv = SplitKeyValue(args[i]);
        int64_t high = kv.key == "key" ? 15 : kv.key == "count" ? 1000000000 : 255;
        int64_t low = 0;
        if (kv.key == "to") low = -2147483648LL, high = 2147483647LL;
        auto v = ParseNumberIn(kv.value, low, high);
        if (!v) return Error("bad value in '" + args[i] + "'");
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
            return Error("unexpected '" + args[i] + "' for lba-fault");
    }
    if (fault.last < fault.first) return Error("to= lies before the LBA");
    std::string error;
    if (!WithCdDrive(args[0], error, [&](CdDrive& drive) { drive.AddLbaFault(fault); }))
        return Error(error);
    return Ok();
}

std::string ControlInterface::ClearLbaFaults(const std::vector<std::string>& args) {
    std::string error;
    if (args.size() != 1) return Error("clear-lba-faults needs one drive");
    if (!WithCdDrive(args[0], error, [](CdDrive& drive) { drive.ClearLbaFaults(); }))
        return Error(error);
    return Ok();
}

} // namespace rvk::emulator
