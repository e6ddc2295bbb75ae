/*
 * Routes each file dialog request to the installed presenter, else to the toolkit's, else answers
 * as cancelled. The two slots are separate, so removing an installed presenter uncovers the
 * toolkit's without registering it again.
 */
#include "framework/FileDialog.h"

#include <atomic>

namespace rvk::framework {

namespace {
std::atomic<FileDialogPresenter*> g_presenter{nullptr};
std::atomic<FileDialogPresenter*> g_toolkitPresenter{nullptr};
} // namespace

FileDialogPresenter* SetFileDialogPresenter(FileDialogPresenter* presenter) {
    return g_presenter.exchange(presenter);
}

void SetToolkitFileDialogPresenter(FileDialogPresenter* presenter) {
    g_toolkitPresenter.store(presenter);
}

std::optional<std::string> ShowFileDialog(const FileDialogRequest& request) {
    if (FileDialogPresenter* p = g_presenter.load()) return p->Show(request);
    if (FileDialogPresenter* p = g_toolkitPresenter.load()) return p->Show(request);
    return std::nullopt;
}

} // namespace rvk::framework
