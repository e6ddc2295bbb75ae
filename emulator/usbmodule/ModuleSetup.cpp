/*
 * Turns "key=value" words into a ModuleSetup, for a bench line or for a fault command. Both entry
 * points start from a fresh setup and pass each word to one shared parser, so a fault key takes
 * the same range of values in either place. The bench line must end up with an analyzer and a
 * serial, while the fault command admits fault keys alone and reports which were given. After a
 * false return the output may be partly filled, so callers must not use it.
 */
#include "ModuleSetup.h"

#include "BenchFile.h"
#include "TextCodec.h"

#include <algorithm>
#include <cctype>

namespace rvk::emulator {

namespace {

// One "key=value" word onto the module; false with a message.
bool ParseModuleWord(const std::string& word, ModuleSetup& module, std::string& error) {
    KeyValue kv = SplitKeyValue(word);
    bool ok = true;
    if (kv.key == "analyzer") {
        ok = kv.value.size() == 1 && std::isalpha(static_cast<unsigned char>(kv.value[0]));
        // Stored in upper case, so later lookups by letter must compare in upper case too.
        if (ok) module.analyzer = char(std::toupper(static_cast<unsigned char>(kv.value[0])));
    } else if (kv.key == "serial") {
        // The program pairs on the first six characters; a product string holds 255.
        ok = kv.value.size() >= 6 && kv.value.size() <= 255 && IsPrintable(kv.value);
        module.serial = kv.value;
    } else if (kv.key == "product") {
        ok = !kv.value.empty() && kv.value.size() <= 255 && IsPrintable(kv.value);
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
        // The reply to 'V' has a fixed width: "1.1" is stored as "1.1" and two spaces. The min
        // keeps the subtraction from wrapping for a longer value, which is refused anyway.
        module.version = kv.value + std::string(5 - std::min<size_t>(5, kv.value.size()), ' ');
    } else if (kv.key == "fail-open") {
        ok = ParseYesNo(kv.value, module.failOpen);
    } else if (kv.key == "late-ms") {
        auto v = ParseNumberIn(kv.value, 0, 600000);
        ok = bool(v);
        if (v) module.lateMs = uint32_t(*v);
    } else if (kv.key == "silent") {
        ok = ParseYesNo(kv.value, module.silent);
    } else if (kv.key == "partial") {
        auto v = ParseNumberIn(kv.value, 0, kMaxPartialBytes);
        ok = bool(v);
        // 0 is a real setting here, unlike an unset partial: the whole reply is then cut away.
        if (v) module.partial = uint32_t(*v);
    } else if (kv.key == "burst") {
        auto v = ParseNumberIn(kv.value, 0, kMaxBurstRecords);
        ok = bool(v);
        if (v) module.burst = uint32_t(*v);
    } else {
        error = "unknown module setting '" + word + "'";
        return false;
    }
    if (!ok) error = "bad value in '" + word + "'";
    return ok;
}

} // namespace

bool ParseModuleWords(const std::vector<std::string>& words, ModuleSetup& module,
                      std::string& error) {
    module = ModuleSetup{};
    for (const std::string& word : words)
        if (!ParseModuleWord(word, module, error)) return false;
    // Tested after all words, so their order is free; a key given twice keeps its last value.
    if (!module.analyzer || module.serial.empty()) {
        error = "module needs analyzer= and serial=";
        return false;
    }
    return true;
}

bool ParseModuleFaults(const std::vector<std::string>& words, ModuleSetup& faults,
                       std::set<std::string>& given, std::string& error) {
    static const std::set<std::string> kFaults = {"fail-open", "late-ms", "silent", "partial",
                                                  "burst"};
    faults = ModuleSetup{};
    given.clear();
    for (const std::string& word : words) {
        std::string key = SplitKeyValue(word).key;
        // The key is tested first because ParseModuleWord would also accept analyzer= or serial=.
        // A word without '=' has an empty key and is refused here too.
        if (!kFaults.count(key)) return error = "bad module fault '" + word + "'", false;
        if (!ParseModuleWord(word, faults, error)) return false;
        given.insert(key);
    }
    if (given.empty()) return error = "module fault needs a setting", false;
    return true;
}

} // namespace rvk::emulator
