#pragma once
// Internal: the program's file dialogs, Qt's own.
#include "framework/FileDialog.h"

namespace rvk::framework {

class QtFileDialogPresenter : public FileDialogPresenter {
public:
    std::optional<std::string> Show(const FileDialogRequest& request) override;
};

} // namespace rvk::framework
