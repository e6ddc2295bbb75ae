#pragma once
// The short title of a child frame: the framework's title cut to the document's name.
#include <string>

namespace rvk::framework {
class CView;
}

namespace rvk::shell {

// True when the view is of the named class or one derived from it. The views live in other
// subsystems, so the frames tell them apart by their class names.
bool IsViewOf(const rvk::framework::CView* view, const char* className);

// The title up to its first '.', cut after the first ':' of the whole title, at most 16
// characters.
std::string ShortFrameTitle(const std::string& title);

} // namespace rvk::shell
