#pragma once
// A fresh private folder (0700) under the temporary directory, removed with everything in it at
// the end.
#include <string>

namespace rvk::test {

class TempFolder {
public:
    explicit TempFolder(const std::string& prefix = "rvk-test");
    ~TempFolder();
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const std::string& Path() const { return m_path; }
    std::string File(const std::string& name) const { return m_path + "/" + name; }
    void AddFile(const std::string& name, const std::string& text = "not a drive\n") const;
    void AddFolder(const std::string& name) const;
    void AddSymlink(const std::string& name, const std::string& target) const;

private:
    std::string m_path;
};

} // namespace rvk::test
