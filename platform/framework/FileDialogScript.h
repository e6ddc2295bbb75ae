#pragma once
// The file-dialog seam for tests: answers dialogs from a queue (a path, or cancel) and records
// every request. Installs itself while it lives; dialogs past the queue are cancelled.
#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "framework/FileDialog.h"

namespace rvk::framework {

class FileDialogScript : public FileDialogPresenter {
public:
    FileDialogScript();
    ~FileDialogScript() override;

    void Choose(const std::string& path) { m_answers.push_back(path); }
    void Cancel() { m_answers.push_back(std::nullopt); }
    const std::vector<FileDialogRequest>& Requests() const { return m_requests; }

    std::optional<std::string> Show(const FileDialogRequest& request) override;

private:
    std::deque<std::optional<std::string>> m_answers;
    std::vector<FileDialogRequest> m_requests;
    FileDialogPresenter* m_previous = nullptr;
};

} // namespace rvk::framework
