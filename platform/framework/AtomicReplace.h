#pragma once
// Whole-file replacement that a crash or a full disk never leaves half written.
#include <string>

namespace rvk::framework {

// Writes bytes to a new file beside path (symbolic links followed to the real file), with the
// mode of the file it replaces, syncs it, renames it over the real file and syncs the folder.
// On failure the real file is untouched and error (when given) says why.
bool ReplaceFile(const std::string& path, const std::string& bytes, std::string* error = nullptr);

// Writes bytes to a new file beside path, syncs it and gives it the name only when nothing has
// that name yet (a file, a folder, a link, even a dangling one): an existing file is never
// replaced, and no half-written file ever bears the name. On failure nothing has the name
// because of it; taken (when given) says whether the name was already in use.
bool CreateNewFile(const std::string& path, const std::string& bytes, bool* taken = nullptr,
                   std::string* error = nullptr);

namespace detail {
// ReplaceFile, with the new file locked (write lock, open file description) before it
// appears: returns its open descriptor, or -1. modeFrom (>= 0) is the file whose mode it takes.
int ReplaceFileLocked(const std::string& path, const std::string& bytes, int modeFrom,
                      std::string& error);
// The file a path names, symbolic links followed; path itself when it names nothing yet.
std::string RealTarget(const std::string& path);
// Writes all of bytes at the descriptor's position.
bool WriteAll(int fd, const std::string& bytes);
} // namespace detail

} // namespace rvk::framework
