#include "BenchFile.h"

#include "AnalyzerDrive.h"
#include "DiscLibrary.h"
#include "PlainDrive.h"
#include "TextCodec.h"

#include <cctype>
#include <fstream>
#include <sstream>

namespace rvk::emulator {

const char* const kDemoBench =
    "# The demo bench: the analyzer drive and a plain CD drive, each with the demo disc, and\n"
    "# the analyzer's USB analog module (its serial number begins as the analyzer's).\n"
    "adapter 0 id=7 max-targets=8\n"
    "drive 0:0:0 type=5 removable=yes vendor=\"VARNET  \" product=\"RVK CD ANALYZER \""
    " revision=2.40 ansi=2 flags=0x00 letter=D disc=demo\n"
    "drive 0:1:0 type=5 removable=yes vendor=EMULATED product=\"PLAIN CD-ROM\""
    " revision=1.10 ansi=2 flags=0x00 letter=E disc=demo\n"
    "module analyzer=D serial=A12345-0001 version=1.10\n";

namespace {

bool ParseText(const std::string& value, size_t width, std::string& out) {
    if (value.size() > width) return false;
    for (char c : value)
        if (static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) > 0x7E)
            return false;
    out = value + std::string(width - value.size(), ' ');
    return true;
}

bool ParseYesNo(const std::string& value, bool& out) {
    if (value == "yes" || value == "1")
        out = true;
    else if (value == "no" || value == "0")
        out = false;
    else
        return false;
    return true;
}

} // namespace

bool ParseScsiAddress(const std::string& text, ScsiAddress& address) {
    std::vector<std::string> parts;
    std::string part;
    std::istringstream in(text);
    while (std::getline(in, part, ':'))
        parts.push_back(part);
    if (text.empty() || text.back() == ':' || parts.size() < 2 || parts.size() > 3) return false;
    auto ha = ParseNumberIn(parts[0], 0, 254);
    auto target = ParseNumberIn(parts[1], 0, 15);
    auto lun = parts.size() == 3 ? ParseNumberIn(parts[2], 0, 7) : std::optional<int64_t>(0);
    if (!ha || !target || !lun) return false;
    address = {uint8_t(*ha), uint8_t(*target), uint8_t(*lun)};
    return true;
}

bool ParseDriveWords(const std::vector<std::string>& words, DriveIdentity& identity,
                     std::string& error) {
    DriveSetup setup;
    if (!ParseDriveWords(words, setup, error)) return false;
    identity = setup.identity;
    return true;
}

bool ParseDriveWords(const std::vector<std::string>& words, DriveSetup& setup, std::string& error) {
    setup = DriveSetup{};
    DriveIdentity& drive = setup.identity;
    drive.revision = "1.00";
    if (words.empty() || !ParseScsiAddress(words[0], drive.address)) {
        error = "drive needs an address H:T or H:T:L";
        return false;
    }
    bool haveVendor = false, haveProduct = false;
    for (size_t i = 1; i < words.size(); ++i) {
        KeyValue kv = SplitKeyValue(words[i]);
        bool ok = true;
        if (kv.key == "type") {
            auto v = ParseNumberIn(kv.value, 0, 31);
            ok = bool(v);
            if (v) drive.peripheralType = uint8_t(*v);
        } else if (kv.key == "removable") {
            ok = ParseYesNo(kv.value, drive.removable);
        } else if (kv.key == "vendor") {
            ok = haveVendor = ParseText(kv.value, 8, drive.vendor);
        } else if (kv.key == "product") {
            ok = haveProduct = ParseText(kv.value, 16, drive.product);
        } else if (kv.key == "revision") {
            ok = ParseText(kv.value, 4, drive.revision);
        } else if (kv.key == "ansi") {
            auto v = ParseNumberIn(kv.value, 0, 7);
            ok = bool(v);
            if (v) drive.ansiVersion = uint8_t(*v);
        } else if (kv.key == "flags") {
            auto v = ParseNumberIn(kv.value, 0, 255);
            ok = bool(v);
            if (v) drive.flags = uint8_t(*v);
        } else if (kv.key == "letter") {
            if (kv.value == "none")
                drive.letter = 0;
            else if (kv.value.size() == 1 && std::isalpha(static_cast<unsigned char>(kv.value[0])))
                drive.letter = char(std::toupper(static_cast<unsigned char>(kv.value[0])));
            else
                ok = false;
        } else if (kv.key == "model") {
            if (kv.value == "analyzer")
                setup.model = DriveSetup::Model::Analyzer;
            else if (kv.value == "plain")
                setup.model = DriveSetup::Model::Plain;
            else if (kv.value == "basic")
                setup.model = DriveSetup::Model::Basic;
            else
                ok = false;
        } else if (kv.key == "disc") {
            setup.disc = kv.value;
            ok = !kv.value.empty();
        } else if (kv.key == "tray") {
            ok = kv.value == "open" || kv.value == "closed";
            setup.trayOpen = kv.value == "open";
        } else if (kv.key == "read-cd") {
            ok = ParseYesNo(kv.value, setup.readCd);
        } else if (kv.key == "read-offset") {
            auto v = ParseNumberIn(kv.value, -100000, 100000);
            ok = bool(v);
            if (v) setup.readOffset = int32_t(*v);
        } else {
            error = "unknown drive setting '" + words[i] + "'";
            return false;
        }
        if (!ok) {
            error = "bad value in '" + words[i] + "'";
            return false;
        }
    }
    if (!haveVendor || !haveProduct) {
        error = "drive needs vendor= and product=";
        return false;
    }
    return true;
}

bool ParseAdapterWords(const std::vector<std::string>& words, HostAdapter& adapter,
                       std::string& error) {
    adapter = HostAdapter{};
    auto number = words.empty() ? std::nullopt : ParseNumberIn(words[0], 0, 254);
    if (!number) {
        error = "adapter needs its number";
        return false;
    }
    adapter.number = uint8_t(*number);
    for (size_t i = 1; i < words.size(); ++i) {
        KeyValue kv = SplitKeyValue(words[i]);
        if (kv.key == "id") {
            auto v = ParseNumberIn(kv.value, 0, 15);
            if (!v) {
                error = "bad value in '" + words[i] + "'";
                return false;
            }
            adapter.ownId = uint8_t(*v);
        } else if (kv.key == "max-targets") {
            auto v = ParseNumberIn(kv.value, 0, 16);
            if (!v) {
                error = "bad value in '" + words[i] + "'";
                return false;
            }
            adapter.maxTargets = uint8_t(*v);
        } else {
            error = "unknown adapter setting '" + words[i] + "'";
            return false;
        }
    }
    return true;
}

namespace {
std::function<void(AnalyzerDrive&)> g_analyzerAttach;
} // namespace

void SetAnalyzerAttach(std::function<void(AnalyzerDrive&)> attach) {
    g_analyzerAttach = std::move(attach);
}

std::unique_ptr<ScsiDevice> MakeDevice(const DriveIdentity& identity) {
    DriveSetup setup;
    setup.identity = identity;
    std::string error;
    return MakeDevice(setup, error);
}

std::unique_ptr<ScsiDevice> MakeDevice(const DriveSetup& setup, std::string& error) {
    const DriveIdentity& id = setup.identity;
    DriveSetup::Model model = setup.model;
    if (model == DriveSetup::Model::Auto) {
        if (id.vendor == "VARNET  " && id.product == "RVK CD ANALYZER ")
            model = DriveSetup::Model::Analyzer;
        else
            model = id.peripheralType == 5 ? DriveSetup::Model::Plain : DriveSetup::Model::Basic;
    }
    if (model == DriveSetup::Model::Basic) {
        if (!setup.disc.empty()) {
            error = "only CD drives hold a disc";
            return nullptr;
        }
        return std::make_unique<ScsiDevice>(id);
    }
    std::unique_ptr<CdDrive> drive;
    if (model == DriveSetup::Model::Analyzer) {
        auto analyzer = std::make_unique<AnalyzerDrive>(id);
        if (g_analyzerAttach) g_analyzerAttach(*analyzer);
        drive = std::move(analyzer);
    } else
        drive = std::make_unique<PlainDrive>(id, setup.readCd, setup.readOffset);
    if (!setup.disc.empty()) {
        auto disc = DiscLibrary::Find(setup.disc, error);
        if (!disc) return nullptr;
        drive->InsertDisc(disc, true);
    }
    if (setup.trayOpen) drive->SetTrayOpen(true);
    return drive;
}

bool ParseLoaderWords(const std::vector<std::string>& words, LoaderSetup& loader,
                      std::string& error) {
    loader = LoaderSetup{};
    bool haveModel = false, havePort = false;
    for (const std::string& word : words) {
        KeyValue kv = SplitKeyValue(word);
        bool ok = true;
        if (kv.key == "model") {
            auto v = ParseNumberIn(kv.value, 1, 3);
            ok = haveModel = bool(v);
            if (v) loader.model = int(*v);
        } else if (kv.key == "port") {
            auto v = ParseNumberIn(kv.value, 1, 4);
            ok = havePort = bool(v);
            if (v) loader.port = int(*v);
        } else if (kv.key == "input") {
            std::istringstream in(kv.value);
            std::string name;
            while (ok && std::getline(in, name, ',')) {
                // Every disc is checked now so a bad name fails the bench, not a load.
                std::string why;
                ok = !name.empty() && DiscLibrary::Find(name, why) != nullptr;
                if (!ok) {
                    error = "loader input disc '" + name + "': " + (why.empty() ? "empty" : why);
                    return false;
                }
                loader.input.push_back(name);
            }
            ok = ok && !kv.value.empty() && kv.value.back() != ',';
        } else if (kv.key == "output-capacity" || kv.key == "reject-capacity") {
            auto v = ParseNumberIn(kv.value, 0, 100000);
            ok = bool(v);
            if (v)
                (kv.key[0] == 'o' ? loader.outputCapacity : loader.rejectCapacity) = unsigned(*v);
        } else if (kv.key == "serves") {
            std::string letters;
            for (size_t i = 0; ok && i < kv.value.size(); ++i) {
                char c = char(std::toupper(static_cast<unsigned char>(kv.value[i])));
                if (i % 2 == 1)
                    ok = kv.value[i] == ',';
                else
                    ok = std::isalpha(static_cast<unsigned char>(c)) &&
                         letters.find(c) == std::string::npos;
                if (ok && i % 2 == 0) letters += c;
            }
            ok = ok && !letters.empty() && kv.value.back() != ',';
            loader.serves = letters;
        } else if (kv.key == "move-ms") {
            auto v = ParseNumberIn(kv.value, 0, 60000);
            ok = bool(v);
            if (v) loader.moveMs = uint32_t(*v);
        } else {
            error = "unknown loader setting '" + word + "'";
            return false;
        }
        if (!ok) {
            error = "bad value in '" + word + "'";
            return false;
        }
    }
    if (!haveModel || !havePort) {
        error = "loader needs model= and port=";
        return false;
    }
    return true;
}

namespace {
std::function<bool(const ModuleSetup&, std::string&)> g_moduleAttach;
} // namespace

void SetModuleAttach(std::function<bool(const ModuleSetup&, std::string&)> attach) {
    g_moduleAttach = std::move(attach);
}

bool ParseModuleWords(const std::vector<std::string>& words, ModuleSetup& module,
                      std::string& error) {
    module = ModuleSetup{};
    bool haveSerial = false;
    auto printable = [](const std::string& text) {
        for (char c : text)
            if (static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) > 0x7E)
                return false;
        return true;
    };
    for (const std::string& word : words) {
        KeyValue kv = SplitKeyValue(word);
        bool ok = true;
        if (kv.key == "analyzer") {
            ok = kv.value.size() == 1 && std::isalpha(static_cast<unsigned char>(kv.value[0]));
            if (ok) module.analyzer = char(std::toupper(static_cast<unsigned char>(kv.value[0])));
        } else if (kv.key == "serial") {
            // The program pairs on the first six characters; a product string holds 255.
            ok = haveSerial = kv.value.size() >= 6 && kv.value.size() <= 255 && printable(kv.value);
            module.serial = kv.value;
        } else if (kv.key == "product") {
            ok = !kv.value.empty() && kv.value.size() <= 255 && printable(kv.value);
            module.product = kv.value;
        } else if (kv.key == "version") {
            // Read back by the program as a decimal number: digits and at most one point.
            size_t points = 0, digits = 0;
            for (char c : kv.value) {
                if (c == '.')
                    ++points;
                else if (std::isdigit(static_cast<unsigned char>(c)))
                    ++digits;
                else
                    ok = false;
            }
            ok = ok && digits > 0 && points <= 1 && kv.value.size() <= 5;
            module.version = kv.value + std::string(5 - std::min<size_t>(5, kv.value.size()), ' ');
        } else if (kv.key == "fail-open") {
            ok = ParseYesNo(kv.value, module.failOpen);
        } else if (kv.key == "late-ms") {
            auto v = ParseNumberIn(kv.value, 0, 600000);
            ok = bool(v);
            if (v) module.lateMs = uint32_t(*v);
        } else {
            error = "unknown module setting '" + word + "'";
            return false;
        }
        if (!ok) {
            error = "bad value in '" + word + "'";
            return false;
        }
    }
    if (!module.analyzer || !haveSerial) {
        error = "module needs analyzer= and serial=";
        return false;
    }
    return true;
}

bool LoadBench(const std::string& text, ScsiBus& bus, std::string& error,
               std::optional<LoaderSetup>* loader) {
    bool haveLoader = false;
    std::istringstream in(text);
    std::string line;
    int number = 0;
    auto fail = [&](const std::string& message) {
        error = LineError(number, message);
        return false;
    };
    while (std::getline(in, line)) {
        ++number;
        auto words = SplitWords(line);
        if (!words) return fail("unterminated quote");
        // A word starting with '#' begins a comment that runs to the end of the line.
        for (size_t i = 0; i < words->size(); ++i) {
            if ((*words)[i][0] == '#') {
                words->resize(i);
                break;
            }
        }
        if (words->empty()) continue;
        std::vector<std::string> rest(words->begin() + 1, words->end());
        std::string message;
        if ((*words)[0] == "adapter") {
            HostAdapter adapter;
            if (!ParseAdapterWords(rest, adapter, message) || !bus.AddAdapter(adapter, message))
                return fail(message);
        } else if ((*words)[0] == "drive") {
            DriveSetup drive;
            if (!ParseDriveWords(rest, drive, message)) return fail(message);
            auto device = MakeDevice(drive, message);
            if (!device || !bus.AddDrive(std::move(device), message)) return fail(message);
        } else if ((*words)[0] == "module") {
            ModuleSetup setup;
            if (!ParseModuleWords(rest, setup, message)) return fail(message);
            if (!bus.AddressOfLetter(setup.analyzer))
                return fail(std::string("module: no drive ") + setup.analyzer + " on the bench");
            if (g_moduleAttach && !g_moduleAttach(setup, message)) return fail(message);
        } else if ((*words)[0] == "loader") {
            LoaderSetup setup;
            if (haveLoader) return fail("only one loader");
            if (!ParseLoaderWords(rest, setup, message)) return fail(message);
            haveLoader = true;
            if (loader) *loader = setup;
        } else {
            return fail("unknown entry '" + (*words)[0] + "'");
        }
    }
    return true;
}

bool LoadBenchFile(const std::string& path, ScsiBus& bus, std::string& error,
                   std::optional<LoaderSetup>* loader) {
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        error = "cannot read " + path;
        return false;
    }
    std::ostringstream text;
    text << file.rdbuf();
    return LoadBench(text.str(), bus, error, loader);
}

} // namespace rvk::emulator
