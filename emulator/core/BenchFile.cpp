/*
 * Parses the words of adapter and drive lines into a HostAdapter or a DriveSetup, and holds the
 * demo bench text in the same format. Both line parsers take the leading number or address first,
 * then walk the key=value words and stop at the first bad one with a message naming it. The small
 * parsers for text, yes/no and addresses report failure by false alone and leave the wording to
 * their caller. The line parsers reset their output before reading, so after a failure it holds
 * defaults plus whatever was read before the bad word.
 */
#include "BenchFile.h"

#include "TextCodec.h"

#include <cctype>
#include <sstream>

namespace rvk::emulator {

// Adjacent literals join into one string, so a drive line spread over two literals has its newline
// only in the second.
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

// Pads with spaces to the fixed field width and refuses longer text instead of cutting it: "PLAIN
// CD-ROM" has 12 characters and gets 4 spaces in the 16-character product field. Empty text passes
// and becomes all spaces.
bool ParseText(const std::string& value, size_t width, std::string& out) {
    if (value.size() > width || !IsPrintable(value)) return false;
    out = value + std::string(width - value.size(), ' ');
    return true;
}

} // namespace

bool IsPrintable(const std::string& text) {
    for (char c : text)
        if (static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) > 0x7E)
            return false;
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

bool ParseScsiAddress(const std::string& text, ScsiAddress& address) {
    std::vector<std::string> parts;
    std::string part;
    std::istringstream in(text);
    while (std::getline(in, part, ':'))
        parts.push_back(part);
    // getline yields no part after a final colon, so "0:1:" would pass as "0:1" without the look
    // at the last character.
    if (text.empty() || text.back() == ':' || parts.size() < 2 || parts.size() > 3) return false;
    auto ha = ParseNumberIn(parts[0], 0, 254);
    auto target = ParseNumberIn(parts[1], 0, 15);
    // A missing LUN means 0, so "0:1" and "0:1:0" are the same address.
    auto lun = parts.size() == 3 ? ParseNumberIn(parts[2], 0, 7) : std::optional<int64_t>(0);
    if (!ha || !target || !lun) return false;
    // Written only once the parts are valid, so a failed parse leaves the caller's address alone.
    // The ranges above make the narrowing to 8 bits lossless.
    address = {uint8_t(*ha), uint8_t(*target), uint8_t(*lun)};
    return true;
}

bool ParseDriveWords(const std::vector<std::string>& words, DriveSetup& setup, std::string& error) {
    setup = DriveSetup{};
    DriveIdentity& drive = setup.identity;
    // The default does not go through ParseText, so it must already have the full four characters.
    drive.revision = "1.00";
    if (words.empty() || !ParseScsiAddress(words[0], drive.address)) {
        error = "drive needs an address H:T or H:T:L";
        return false;
    }
    // Vendor and product are mandatory, which is checked after the loop because the settings may
    // come in any order. A repeated key takes its last value.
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
            // Stored in upper case, so letter=d and letter=D mean the same; 0 stands for no
            // letter.
            if (kv.value == "none")
                drive.letter = 0;
            else if (kv.value.size() == 1 && std::isalpha(static_cast<unsigned char>(kv.value[0])))
                drive.letter = char(std::toupper(static_cast<unsigned char>(kv.value[0])));
            else
                ok = false;
        } else if (kv.key == "model") {
            setup.model = kv.value; // the bench knows its models
            ok = !kv.value.empty();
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
        } else if (kv.key == "link") {
            // 0 cannot be written here: it is the default, which means that no particular port was
            // asked for.
            auto v = ParseNumberIn(kv.value, 1, 4);
            ok = bool(v);
            if (v) setup.link = int(*v);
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
    // The same 0 to 254 range as the adapter part of an address, so an adapter accepted here can
    // also be addressed.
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

} // namespace rvk::emulator
