#pragma once
// The print, page-setup and preview dialogs on Qt: QPrintDialog, QPageSetupDialog and a modal
// window with a QPrintPreviewWidget whose Print button answers IDOK.
#include "framework/PrintSystem.h"

namespace rvk::framework {

class QtPrintDialogPresenter : public PrintDialogPresenter {
public:
    int Show(PrintDialogRequest& request) override;
};

} // namespace rvk::framework
