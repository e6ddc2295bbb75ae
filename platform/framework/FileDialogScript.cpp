/*
 * Answers file dialogs from a queue while recording the requests. The constructor saves the
 * presenter it displaces and the destructor restores it, so nested scripts must end in reverse
 * order.
 */
#include "framework/FileDialogScript.h"

namespace rvk::framework {

FileDialogScript::FileDialogScript() : m_previous(SetFileDialogPresenter(this)) {}

FileDialogScript::~FileDialogScript() {
    SetFileDialogPresenter(m_previous);
}

std::optional<std::string> FileDialogScript::Show(const FileDialogRequest& request) {
    m_requests.push_back(request);
    if (m_answers.empty()) return std::nullopt;
    std::optional<std::string> answer = m_answers.front();
    m_answers.pop_front();
    return answer;
}

} // namespace rvk::framework
