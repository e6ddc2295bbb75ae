#pragma once
// Internal: the program's message box, a modal QMessageBox.
#include "framework/MessageBox.h"

namespace rvk::framework {

class QtMessageBoxPresenter : public MessageBoxPresenter {
public:
    int Show(const MessageBoxRequest& request) override;
};

} // namespace rvk::framework
