#pragma once
// A private temporary folder (0700), removed with its files at the end of a test.
#include <cstdlib>
#include <filesystem>
#include <string>

namespace rvk::sync::testing {

class TempFolder {
public:
    TempFolder() {
        char tmpl[] = "/tmp/rvk-synctest-XXXXXX";
        if (mkdtemp(tmpl)) m_path = tmpl;
    }
    ~TempFolder() {
        std::error_code ec;
        if (!m_path.empty()) std::filesystem::remove_all(m_path, ec);
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;
    const std::string& Path() const { return m_path; }

private:
    std::string m_path;
};

} // namespace rvk::sync::testing
