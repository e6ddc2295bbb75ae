/*
 * Turns the key=value words of a loader line into a LoaderSetup, stopping at the first word that
 * is unknown or holds a bad value. Settings that are absent keep the struct's defaults, while
 * model and port are required. Disc names are looked up in the library during parsing.
 */
#include "LoaderSetup.h"

#include "DiscLibrary.h"
#include "TextCodec.h"

#include <cctype>
#include <sstream>

namespace rvk::emulator {

bool ParseLoaderWords(const std::vector<std::string>& words, LoaderSetup& loader,
                      std::string& error) {
    // Starts from the defaults whatever the caller passed in. On failure the values read so far
    // stay in loader, so use it only after a true return.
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
            std::string entry;
            while (ok && std::getline(in, entry, ',')) {
                // Every disc is checked now so a bad name fails the bench, not a load.
                std::string why;
                auto disc = LoaderDisc::Parse(entry, why);
                ok = disc && !disc->name.empty() && DiscLibrary::Find(disc->name, why) != nullptr;
                if (!ok) {
                    error = "loader input disc '" + entry + "': " + (why.empty() ? "empty" : why);
                    return false;
                }
                loader.input.push_back(*disc);
            }
            // getline yields no empty last piece: "A,B," gives just A and B, so the trailing comma
            // has to be caught here. An empty value never enters the loop and is refused here too.
            ok = ok && !kv.value.empty() && kv.value.back() != ',';
        } else if (kv.key == "output-capacity" || kv.key == "reject-capacity") {
            auto v = ParseNumberIn(kv.value, 0, 100000);
            ok = bool(v);
            if (v)
                (kv.key[0] == 'o' ? loader.outputCapacity : loader.rejectCapacity) = unsigned(*v);
        } else if (kv.key == "serves") {
            std::string letters;
            // Letters stand at even positions and commas at odd ones: "d,E" becomes "DE", while
            // "DE" fails at index 1 and "D,d" fails as a duplicate.
            for (size_t i = 0; ok && i < kv.value.size(); ++i) {
                char c = char(std::toupper(static_cast<unsigned char>(kv.value[i])));
                if (i % 2 == 1)
                    ok = kv.value[i] == ',';
                else
                    ok = std::isalpha(static_cast<unsigned char>(c)) &&
                         letters.find(c) == std::string::npos;
                if (ok && i % 2 == 0) letters += c;
            }
            // "D," passes the loop, hence the check of the last character; letters being non-empty
            // guarantees that back() has one to read.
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

} // namespace rvk::emulator
