#pragma once
// Opens a web address or a local file's URL in the user's browser, through one seam: the
// program's toolkit opener (the widgets library installs the desktop's), or a test's.
#include <functional>
#include <string>

namespace rvk::framework {

using UrlOpenerFunction = std::function<bool(const std::string& url)>;

// Installs the opener (empty brings back the toolkit's) and returns the previous one.
UrlOpenerFunction SetUrlOpener(UrlOpenerFunction opener);
void SetToolkitUrlOpener(UrlOpenerFunction opener);

// False when nothing could open it.
bool OpenUrl(const std::string& url);

} // namespace rvk::framework
