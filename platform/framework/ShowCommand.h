#pragma once
// Shows a window as an SW_ show command asks; false when the command hid it.
#include <QWidget>

#include "framework/CFrameWnd.h"

namespace rvk::framework {

inline bool ShowWithCommand(QWidget& window, int nCmdShow) {
    switch (nCmdShow) {
    case SW_HIDE:
        window.hide();
        return false;
    case SW_SHOWMAXIMIZED:
        window.showMaximized();
        break;
    case SW_SHOWMINIMIZED:
        window.showMinimized();
        break;
    case SW_SHOWNORMAL:
    case SW_RESTORE:
        window.showNormal();
        break;
    default:
        window.show();
        break;
    }
    return true;
}

} // namespace rvk::framework
