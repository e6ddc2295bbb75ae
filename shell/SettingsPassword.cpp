#include "SettingsPassword.h"

#include <sodium.h>

#include <cstdlib>
#include <cstring>

namespace rvk::shell {
namespace {

bool Ready() {
    static const bool ok = sodium_init() >= 0;
    return ok;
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
    if (stored.empty() || stored.size() >= crypto_pwhash_STRBYTES ||
        stored.find('\0') != std::string_view::npos)
        return false;
    if (stored.substr(0, 9) != "$argon2i$" && stored.substr(0, 10) != "$argon2id$") return false;
    std::string s(stored);
    // The library decodes the whole string here; -1 means it is not its string form.
    return crypto_pwhash_str_needs_rehash(s.c_str(), crypto_pwhash_OPSLIMIT_INTERACTIVE,
                                          crypto_pwhash_MEMLIMIT_INTERACTIVE) != -1;
}

bool SettingsPassword::Verify(std::string_view stored, std::string_view text) {
    if (stored.empty()) return false;
    if (IsProtected(stored)) {
        std::string s(stored);
        return crypto_pwhash_str_verify(s.c_str(), text.data(), text.size()) == 0;
    }
    return stored.size() == text.size() &&
           sodium_memcmp(stored.data(), text.data(), text.size()) == 0;
}

std::string SettingsPassword::StoredForm(std::string_view stored, Cost cost) {
    if (stored.empty() || IsProtected(stored)) return std::string(stored);
    return Protect(stored, cost);
}

std::string SettingsPassword::NoPasswordMessage(std::string_view title) {
    std::string t(title);
    return "No settings password is set for " + t +
           ".\nSet one with the command: rvk-setpassword " + t;
}

} // namespace rvk::shell
