#pragma once
// The user's documents folder, where the result logs live.
#include <string>

namespace rvk::framework {

// $XDG_DOCUMENTS_DIR when it is absolute, else the XDG_DOCUMENTS_DIR entry of user-dirs.dirs
// (in $XDG_CONFIG_HOME, else ~/.config), else ~/Documents. With create set the folder and its
// parents are made when missing. No trailing slash.
std::string DocumentsFolder(bool create = false);

// Makes path and its missing parents (mode 0777 less the umask); true when it is a folder.
bool MakeFolders(const std::string& path);

} // namespace rvk::framework
