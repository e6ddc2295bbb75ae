/*
 * Answers for the print commands and the Edit commands a view accepts, serving both the menu's
 * state query and the command itself.
 */
#include "ViewCommands.h"

#include "CommandIds.h"
#include "framework/CCmdUI.h"
#include "framework/CView.h"

namespace rvk::views {

bool ViewCommand(rvk::framework::CView& view, unsigned id, rvk::framework::CCmdUI* ui,
                 const std::function<void(unsigned)>& edit, bool cutAndPaste) {
    const bool editing =
        edit && (id == ID_EDIT_COPY || (cutAndPaste && (id == ID_EDIT_CUT || id == ID_EDIT_PASTE)));
    if (id != ID_FILE_PRINT && id != ID_FILE_PRINT_PREVIEW && !editing) return false;
    // A non-null ui means the framework is asking for the item's state, so nothing may be carried
    // out here.
    if (ui) {
        ui->Enable(true);
        return true;
    }
    if (id == ID_FILE_PRINT) view.OnFilePrint();
    if (id == ID_FILE_PRINT_PREVIEW) view.OnFilePrintPreview();
    if (editing) edit(id);
    return true;
}

} // namespace rvk::views
