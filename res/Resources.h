#pragma once
// The programs' resources: menu 128, toolbar 128, the accelerators, the string table, the
// bitmaps and the animation. RVK and RVK2 differ only in a few strings, chosen by the instance
// number.
#include <QImage>
#include <string>
#include <utility>
#include <vector>

#include "framework/CMenu.h"
#include "framework/CToolBar.h"

namespace rvk::res {

inline constexpr unsigned IDR_MAINFRAME = 128;
inline constexpr unsigned IDS_RVK_DOCSTRING = 117;
inline constexpr unsigned IDS_YRN_DOCSTRING = 107;
inline constexpr unsigned AFX_IDS_APP_TITLE = 0xE000;
inline constexpr unsigned IDS_NO_RVK_DRIVE = 0xF006;
inline constexpr unsigned IDS_NO_SECOND_DRIVE = 0xF008;
inline constexpr unsigned IDS_ABOUT_TITLE = 0xF009;
inline constexpr unsigned IDS_VERSION = 0xF00A;
inline constexpr unsigned IDB_LOGO = 165;
// The About box's pictures.
inline constexpr unsigned IDB_ABOUT_DISC = 197;
inline constexpr unsigned IDB_ABOUT_TRACE = 172;
inline constexpr unsigned IDI_MAINFRAME = 132;
inline constexpr unsigned IDR_AVI_SIGNATURE = 183;

// The string with the id for the instance (1 RVK, 2 RVK2); empty for an unknown id.
std::string LoadString(unsigned id, int instanceNumber);

// Menu 128 of the instance.
framework::CMenu MainMenu(int instanceNumber);
// Toolbar 128: its buttons, 42 × 14 pixels, in order.
framework::ToolBarResource MainToolBar();
// The main frame's accelerators beside the framework's file keys: key text and command.
std::vector<std::pair<std::string, unsigned>> MainAccelerators();

// Bitmap 165 (the logo), 197 and 172 (the About box's) or icon 132; a null image for another
// id.
QImage LoadBitmap(unsigned id);
// The frames of animation 183 (a spinning disc, shown while a signature is computed or a format
// checked), cut from the frame strip in the resources; none for another id. The application
// installs it as the framework's animation source.
std::vector<QImage> LoadAnimation(unsigned id);

// The maker's web site, opened by Help/Web Site and the About box's link.
inline constexpr const char* kMakerWebSite = "https://www.varnet-systems.example/";
// The About box's notice beside the version.
inline constexpr const char* kCopyrightNotice = "Copyright \u00a9 Varnet Systems";

} // namespace rvk::res
