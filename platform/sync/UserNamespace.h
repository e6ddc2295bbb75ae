#pragma once
// The per-user folder that holds the objects the two programs share by name. Only its user may
// open it, so another user's process can neither create the names first nor read them.
#include <string>
#include <string_view>

namespace rvk::sync {

// $XDG_RUNTIME_DIR/rvk, else /tmp/rvk-<uid>.
std::string DefaultUserDirectory();

// Opens the folder (creating it 0700 when missing) and returns a descriptor of it (close-on-exec),
// or -1 when it is not a real folder owned by this user with no access for group or others;
// then *why (when given) tells what the folder is instead, naming it.
int OpenUserDirectory(const std::string& path, std::string* why = nullptr);

// Names are single file names: not empty, no '/', not "." or "..", at most 200 bytes.
bool IsValidObjectName(std::string_view name);

} // namespace rvk::sync
