#pragma once
// The short title of a child frame: the framework's title cut to the document's name.
#include <string>

namespace rvk::shell {

// The title up to its first '.', cut after the first ':' of the whole title, at most 16
// characters.
std::string ShortFrameTitle(const std::string& title);

} // namespace rvk::shell
