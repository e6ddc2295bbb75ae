#pragma once
// What the log tests share: files as lines and the worksheet as the independent reader
// (wk1_model.py) lists it.
#include <sstream>
#include <string>
#include <vector>

#include "ChildProcess.h"
#include "FileBytes.h"
#include "framework/LockedFile.h"
#include "framework/MessageBox.h"

namespace rvk::test {

// Notes at each box whether the file is free for another program meanwhile. Installs itself
// while it lives.
class LockProbe : public framework::MessageBoxPresenter {
public:
    explicit LockProbe(std::string path)
        : m_path(std::move(path)), m_previous(framework::SetMessageBoxPresenter(this)) {}
    ~LockProbe() override { framework::SetMessageBoxPresenter(m_previous); }
    int Show(const framework::MessageBoxRequest&) override {
        framework::LockedFile file;
        free.push_back(file.Open(m_path, false, 0));
        return 1;
    }
    std::vector<bool> free;

private:
    std::string m_path;
    framework::MessageBoxPresenter* m_previous;
};

inline std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

// The records of the worksheet by the published layout ("LABEL row col fmt text", ...); the
// reader's complaint when it breaks the layout.
inline std::vector<std::string> Wk1Records(const std::string& path) {
    const ChildResult r = RunChild({"/usr/bin/python3", LOGS_MODEL, path});
    if (r.code != 0) return {"reader failed: " + r.output};
    return Lines(r.output);
}

} // namespace rvk::test
