#pragma once
// The settings password's stored form: a salted Argon2id digest in libsodium's string form
// ("$argon2id$v=19$m=...,t=...,p=...$salt$hash"). The text itself is never kept, shown or
// written. A value that does not parse as that form is a plain password of earlier versions:
// it is still accepted, compared exactly, and protected at the next save.
#include <string>
#include <string_view>

namespace rvk::shell {

class SettingsPassword {
public:
    // Interactive: the library's interactive limits, for the program and the installer.
    // Fast: the library's minimum limits, for tests only.
    enum class Cost { Interactive, Fast };

    // A fresh salted digest of text; empty only when hashing failed (out of memory).
    static std::string Protect(std::string_view text, Cost cost = Cost::Interactive);

    // True when stored parses as the library's Argon2 string form.
    static bool IsProtected(std::string_view stored);

    // True when stored is a digest whose cost parameters (passes, memory, lanes) exceed the
    // interactive limits this program hashes with: such a value is no valid password, and
    // checking a text against it is never attempted (a hostile file could freeze the dialog).
    static bool TooCostly(std::string_view stored);

    // Whether text is the password kept as stored (either form), letter case included.
    // An empty or too costly stored value means no password is set: nothing is accepted.
    static bool Verify(std::string_view stored, std::string_view text);

    // The form to write to the profile: a protected value as it is, a plain one protected,
    // an empty one empty.
    static std::string StoredForm(std::string_view stored, Cost cost = Cost::Interactive);

    // Whether text may become the new password: any text but an empty one.
    static bool Acceptable(std::string_view text);

    // What to tell the operator when no password is set.
    static std::string NoPasswordMessage(std::string_view title);
    // The line of it that says how to set one.
    static std::string HowToSet(std::string_view title);
};

} // namespace rvk::shell
