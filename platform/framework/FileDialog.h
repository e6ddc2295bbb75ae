#pragma once
// The open and save file dialogs through one seam, as the message boxes: the program shows
// Qt's own dialog (the widgets library's presenter), a test installs a FileDialogScript, and
// without either the dialog is cancelled. Paths are UTF-8.
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace rvk::framework {

struct FileDialogRequest {
    bool open = true; // else a save dialog
    // Pairs of a name ("Test Data (*.RVK)") and its pattern ("*.RVK"); the first is selected.
    // Patterns match without regard to letter case.
    std::vector<std::pair<std::string, std::string>> filters;
    // The file a save dialog proposes; its extension is added to a name given without one.
    std::string fileName;
    std::string defaultExtension;
    // The dialog's title; empty: the toolkit's own.
    std::string title;
};

class FileDialogPresenter {
public:
    virtual ~FileDialogPresenter() = default;
    // The file chosen; empty when cancelled.
    virtual std::optional<std::string> Show(const FileDialogRequest& request) = 0;
};

// Installs the presenter (not owned; null brings back the toolkit's) and returns the previous.
FileDialogPresenter* SetFileDialogPresenter(FileDialogPresenter* presenter);
void SetToolkitFileDialogPresenter(FileDialogPresenter* presenter);

// On the user-interface thread.
std::optional<std::string> ShowFileDialog(const FileDialogRequest& request);

} // namespace rvk::framework
