#include "ModuleSetup.h"

#include "BenchFile.h"
#include "TextCodec.h"

#include <algorithm>
#include <cctype>

namespace rvk::emulator {

bool ParseModuleWords(const std::vector<std::string>& words, ModuleSetup& module,
                      std::string& error) {
    module = ModuleSetup{};
    bool haveSerial = false;
    for (const std::string& word : words) {
        KeyValue kv = SplitKeyValue(word);
        bool ok = true;
        if (kv.key == "analyzer") {
            ok = kv.value.size() == 1 && std::isalpha(static_cast<unsigned char>(kv.value[0]));
            if (ok) module.analyzer = char(std::toupper(static_cast<unsigned char>(kv.value[0])));
        } else if (kv.key == "serial") {
            // The program pairs on the first six characters; a product string holds 255.
            ok = haveSerial =
                kv.value.size() >= 6 && kv.value.size() <= 255 && IsPrintable(kv.value);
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

} // namespace rvk::emulator
