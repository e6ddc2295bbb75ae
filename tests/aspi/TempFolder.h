#pragma once
// A fresh folder under the temporary directory, removed with everything in it at the end.
#include <string>

class TempFolder {
public:
    TempFolder();
    ~TempFolder();
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const std::string& Path() const { return m_path; }
    std::string File(const std::string& name) const { return m_path + "/" + name; }
    void AddFile(const std::string& name) const;
    void AddFolder(const std::string& name) const;
    void AddSymlink(const std::string& name, const std::string& target) const;

private:
    std::string m_path;
};
