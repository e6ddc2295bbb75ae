/*
 * Builds a uniquely named folder under TMPDIR, or /tmp when that is unset or empty, and adds
 * entries by name below it until the destructor deletes the tree.
 */
#include "TempFolder.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>

namespace rvk::test {

TempFolder::TempFolder(const std::string& prefix) {
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/" + prefix + "-XXXXXX";
    // mkdtemp replaces the X's in place, so pattern holds the real path only after this call.
    if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed for " + pattern);
    m_path = pattern;
}

TempFolder::~TempFolder() {
    // With an error code, a failed removal can't throw out of the destructor.
    std::error_code ec;
    std::filesystem::remove_all(m_path, ec);
}

void TempFolder::AddFile(const std::string& name, const std::string& text) const {
    std::ofstream(File(name)) << text;
}

void TempFolder::AddFolder(const std::string& name) const {
    std::filesystem::create_directory(File(name));
}

void TempFolder::AddSymlink(const std::string& name, const std::string& target) const {
    std::filesystem::create_symlink(target, File(name));
}

} // namespace rvk::test
