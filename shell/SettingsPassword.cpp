/*
 * Turns a settings password into its stored form and checks a typed text against it. IsProtected
 * settles which form a value has, and the other steps rest on it: StoredForm hashes only a
 * nonempty plain value, and Verify sorts the stored value into empty, too costly, digest or plain
 * before it compares. The one shared state is the library's start in Ready.
 */
#include "SettingsPassword.h"

#include <sodium.h>

#include <charconv>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace rvk::shell {
namespace {

bool Ready() {
    static const bool ok = sodium_init() >= 0;
    return ok;
}

// The value of name= in the digest's parameter field ("m=65536,t=2,p=1"); a missing or
// unreadable one reads as the largest value, so it never passes a ceiling.
std::uint64_t Parameter(std::string_view params, std::string_view name) {
    size_t pos = 0;
    while (pos <= params.size()) {
        size_t end = params.find(',', pos);
        if (end == std::string_view::npos) end = params.size();
        std::string_view item = params.substr(pos, end - pos);
        if (item.size() > name.size() && item.substr(0, name.size()) == name &&
            item[name.size()] == '=') {
            std::uint64_t v = 0;
            const char* first = item.data() + name.size() + 1;
            const char* last = item.data() + item.size();
            auto [ptr, ec] = std::from_chars(first, last, v);
            // The whole rest of the item must be a number: "t=2" gives 2, while "t=", "t=2x" and a
            // number too big for 64 bits give UINT64_MAX.
            return ec == std::errc() && ptr == last ? v : UINT64_MAX;
        }
        pos = end + 1;
    }
    return UINT64_MAX;
}

} // namespace

std::string SettingsPassword::Protect(std::string_view text, Cost cost) {
    if (!Ready()) return {};
    unsigned long long ops = cost == Cost::Fast ? crypto_pwhash_argon2id_OPSLIMIT_MIN
                                                : crypto_pwhash_argon2id_OPSLIMIT_INTERACTIVE;
    size_t mem = cost == Cost::Fast ? crypto_pwhash_argon2id_MEMLIMIT_MIN
                                    : crypto_pwhash_argon2id_MEMLIMIT_INTERACTIVE;
    char out[crypto_pwhash_STRBYTES];
    if (crypto_pwhash_str_alg(out, text.data(), text.size(), ops, mem,
                              crypto_pwhash_ALG_ARGON2ID13) != 0)
        return {};
    return std::string(out);
}

bool SettingsPassword::IsProtected(std::string_view stored) {
    if (!Ready()) return false;
    // The length must leave room for a terminating zero, and a zero inside would make the C
    // functions see only the part before it.
    if (stored.empty() || stored.size() >= crypto_pwhash_STRBYTES ||
        stored.find('\0') != std::string_view::npos)
        return false;
    if (stored.substr(0, 9) != "$argon2i$" && stored.substr(0, 10) != "$argon2id$") return false;
    std::string s(stored);
    // The library decodes the whole string here; -1 means it is not its string form.
    return crypto_pwhash_str_needs_rehash(s.c_str(), crypto_pwhash_OPSLIMIT_INTERACTIVE,
                                          crypto_pwhash_MEMLIMIT_INTERACTIVE) != -1;
}

bool SettingsPassword::TooCostly(std::string_view stored) {
    if (!IsProtected(stored)) return false;
    // "$argon2id$v=19$m=...,t=...,p=...$salt$hash": the field that starts with "m=".
    size_t pos = 0;
    // Stays empty when no field starts with "m=". All three lookups below then give the largest
    // value, and the digest counts as too costly.
    std::string_view params;
    while ((pos = stored.find('$', pos)) != std::string_view::npos) {
        ++pos;
        if (stored.substr(pos, 2) == "m=") {
            params = stored.substr(pos, stored.find('$', pos) - pos);
            break;
        }
    }
    // The library's memory limit is in bytes and m= is in KiB, so 67108864 / 1024 = 65536 is the
    // most that passes.
    return Parameter(params, "t") > crypto_pwhash_argon2id_OPSLIMIT_INTERACTIVE ||
           Parameter(params, "m") > crypto_pwhash_argon2id_MEMLIMIT_INTERACTIVE / 1024 ||
           Parameter(params, "p") > 1;
}

bool SettingsPassword::Verify(std::string_view stored, std::string_view text) {
    // The cost test must come before the verify call, which takes its memory and passes from the
    // stored string itself.
    if (stored.empty() || TooCostly(stored)) return false;
    if (IsProtected(stored)) {
        std::string s(stored);
        return crypto_pwhash_str_verify(s.c_str(), text.data(), text.size()) == 0;
    }
    // The sizes are compared first because sodium_memcmp reads text.size() bytes from both sides.
    return stored.size() == text.size() &&
           sodium_memcmp(stored.data(), text.data(), text.size()) == 0;
}

std::string SettingsPassword::StoredForm(std::string_view stored, Cost cost) {
    // Hashing a digest again would make the digest's own text the password, so a protected value
    // passes through unchanged.
    if (stored.empty() || IsProtected(stored)) return std::string(stored);
    return Protect(stored, cost);
}

bool SettingsPassword::Acceptable(std::string_view text) {
    return !text.empty();
}

std::string SettingsPassword::NoPasswordMessage(std::string_view title) {
    return "No settings password is set for " + std::string(title) + ".\n" + HowToSet(title);
}

std::string SettingsPassword::HowToSet(std::string_view title) {
    return "Set one with the command: rvk-setpassword " + std::string(title);
}

} // namespace rvk::shell
