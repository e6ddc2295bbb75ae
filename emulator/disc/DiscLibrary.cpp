/*
 * Turns a word from the user into a loaded disc. Find passes paths straight to
 * DiscDescription::Load, and looks other words up in Directory(), where NAME.disc wins over
 * NAME.cue if both exist. Failures give null and a message.
 */
#include "DiscLibrary.h"

#include "DiscDescription.h"

#include <cctype>
#include <cstdlib>
#include <sys/stat.h>

#ifndef RVK_EMULATOR_DISC_DIR
#define RVK_EMULATOR_DISC_DIR "discs"
#endif

namespace rvk::emulator {

namespace {
bool EndsWith(const std::string& s, const std::string& tail) {
    return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}
bool Exists(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0;
}
} // namespace

std::string DiscLibrary::Directory() {
    const char* env = std::getenv("RVK_EMULATOR_DISCS");
    // An empty variable counts as unset. The fallback "discs" is relative to the working directory
    // unless the build defines another.
    return env && *env ? env : RVK_EMULATOR_DISC_DIR;
}

std::shared_ptr<const CdDisc> DiscLibrary::Find(const std::string& word, std::string& error) {
    if (word.empty()) {
        error = "no disc named";
        return nullptr;
    }
    // These endings are case-sensitive, unlike those in Load: "X.CUE" without a slash is looked up
    // as a shipped name.
    if (word.find('/') != std::string::npos || EndsWith(word, ".disc") || EndsWith(word, ".cue"))
        return DiscDescription::Load(word, error);
    for (char c : word) {
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '-' && c != '_' && c != '.' &&
            c != '+') {
            error = "bad disc name '" + word + "'";
            return nullptr;
        }
    }
    const std::string base = Directory() + "/" + word;
    if (Exists(base + ".disc")) return DiscDescription::Load(base + ".disc", error);
    if (Exists(base + ".cue")) return DiscDescription::Load(base + ".cue", error);
    error = "no shipped disc '" + word + "' in " + Directory();
    return nullptr;
}

} // namespace rvk::emulator
