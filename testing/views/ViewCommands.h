#pragma once
// The part a printable view takes in File/Print and Print Preview and in the Edit commands.
#include <functional>

namespace rvk::framework {
class CView;
class CCmdUI;
} // namespace rvk::framework

namespace rvk::views {

// Print and Print Preview, and the Edit commands the view takes (edit null: none; Copy only
// unless cutAndPaste): enabled, and carried out through the view or edit. False for other
// commands, which the caller passes on.
bool ViewCommand(rvk::framework::CView& view, unsigned id, rvk::framework::CCmdUI* ui,
                 const std::function<void(unsigned)>& edit, bool cutAndPaste);

} // namespace rvk::views
