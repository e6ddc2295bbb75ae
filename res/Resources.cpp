/*
 * Serves the programs' strings, menu bar, toolbar, accelerator keys and pictures from tables
 * written out in code, with an id or an instance number choosing what is returned. Nothing is
 * cached: each call builds a new value for its caller, so changing a returned menu or image leaves
 * later calls unaffected. Only the pictures come from outside the code, as PNG files in the Qt
 * resource collection. An unlisted id is no error; it gives an empty string, a null image or no
 * frames.
 */
#include "Resources.h"

#include <QFile>

#include "CommandIds.h"
#include "framework/CMDIFrameWnd.h"

// The resource initialiser must be named outside any namespace.
static void InitBitmaps() {
    // Registers the collection named rvk with Qt. A collection linked in from a static library may
    // not register itself, so the call is made explicitly; repeating it adds nothing.
    Q_INIT_RESOURCE(rvk);
}

namespace rvk::res {

using framework::MenuItem;

std::string LoadString(unsigned id, int instanceNumber) {
    // Only the number 2 selects the RVK2 wording; any other number, 0 included, gets the RVK one.
    const bool second = instanceNumber == 2;
    switch (id) {
    case IDS_RVK_DOCSTRING:
        // Seven fields split by newlines, in the order of an MFC document template string: window
        // title, document name, File New name, filter text, filter extension, registry type id and
        // registry type name. The leading newline makes the window title empty but must stay, or
        // each later field would move up by one.
        return "\nRVK\nTest\nRVK Files (*.rvk)\n.rvk\nRVKData\nRVK Test";
    case IDS_YRN_DOCSTRING:
        return "\nYRN\nTest\nYRN Files (*.yrn)\n.yrn\nYRNData\nYRN Test";
    case IDR_MAINFRAME:
        return second ? "Varnet Systems RVK2" : "Varnet Systems RVK";
    case AFX_IDS_APP_TITLE:
        return second ? "RVK2" : "RVK";
    case IDS_NO_RVK_DRIVE:
        return "No RVK Drive Found";
    case IDS_NO_SECOND_DRIVE:
        return "Second RVK Drive Not Found";
    case IDS_ABOUT_TITLE:
        return second ? "About RVK2" : "About RVK";
    case IDS_VERSION:
        return "Version 2.4.3";
    default:
        return {};
    }
}

framework::CMenu MainMenu(int instanceNumber) {
    // These are pointers to the factory functions, so default arguments do not apply through them
    // and a call has to pass every argument.
    const auto C = MenuItem::Command;
    const auto P = MenuItem::Popup;
    const MenuItem sep = MenuItem::Separator();
    // An ampersand marks the mnemonic letter, and the text after a tab names the shortcut. Ctrl+N,
    // O, S and P are also listed in MainAccelerators, so a changed key has to be changed in both
    // places. Chart, Preferences and Eject! are commands placed directly in the bar, yet each
    // takes a position there: counting from 0, CAL is at 7 and Window at 8.
    return framework::CMenu({
        P("&File",
          {C("&New\tCtrl+N", ID_FILE_NEW), C("&Open...\tCtrl+O", ID_FILE_OPEN),
           C("&Close", framework::ID_FILE_CLOSE), C("&Save\tCtrl+S", ID_FILE_SAVE),
           C("Save &As...", ID_FILE_SAVE_AS), sep, C("&Print...\tCtrl+P", ID_FILE_PRINT),
           C("Print Pre&view", ID_FILE_PRINT_PREVIEW), C("P&rint Setup...", ID_FILE_PRINT_SETUP),
           C("Print A&ll", ID_FILE_PRINT_ALL), sep, C("&Create Image...", ID_FILE_CREATE_IMAGE),
           sep, C("Recent File", ID_FILE_MRU_FILE1), sep, C("E&xit", framework::ID_APP_EXIT)}),
        P("&Edit", {C("&Undo\tCtrl+Z", ID_EDIT_UNDO), sep, C("Cu&t\tCtrl+X", ID_EDIT_CUT),
                    C("&Copy\tCtrl+C", ID_EDIT_COPY), C("&Paste\tCtrl+V", ID_EDIT_PASTE)}),
        P("&View", {C("&Toolbar", framework::ID_VIEW_TOOLBAR),
                    C("&Status Bar", framework::ID_VIEW_STATUS_BAR), sep, C("&TOC", ID_VIEW_TOC),
                    C("&Vol. Desc.", ID_VIEW_VOLDESC),
                    P("&Data", {C("&Disc", ID_VIEW_DATA_DISC), C("&File...", ID_VIEW_DATA_FILE)}),
                    C("&Summary", ID_VIEW_SUMMARY), C("D&rives", ID_VIEW_DRIVES)}),
        P("&Test",
          {C("&Main Test", ID_TEST_MAIN), C("&Verify Data...", ID_TEST_VERIFY),
           P("Check &Format", {C("&ISO 9660...", ID_CHECK_ISO9660),
                               C("&Postgap...", ID_CHECK_POSTGAP), C("&Skew...", ID_CHECK_SKEW)}),
           P("&Signature",
             {C("&Create", ID_SIGNATURE_CREATE), C("&Validate", ID_SIGNATURE_VALIDATE)})}),
        C("&Chart...", ID_CHART),
        C("&Preferences...", ID_PREFERENCES),
        C("E&ject!", ID_EJECT),
        P("CAL", {P("CD", {C("Z6", ID_CAL_CD_Z6), C("RM-3 Beta", ID_CAL_CD_RM3_BETA),
                           C("RM-3 I11", ID_CAL_CD_RM3_I11), C("WX-2", ID_CAL_CD_WX2)}),
                  P("DVD", {C("SL", ID_CAL_DVD_SL), C("+R", ID_CAL_DVD_PLUSR)})}),
        P("&Window",
          {C("&New Window", framework::ID_WINDOW_NEW), C("&Cascade", framework::ID_WINDOW_CASCADE),
           C("&Tile", framework::ID_WINDOW_TILE_HORZ),
           C("&Arrange Icons", framework::ID_WINDOW_ARRANGE)}),
        P("&Help", {C("&Contents...", ID_HELP_CONTENTS), C("&Web Site...", ID_HELP_WEBSITE), sep,
                    C(instanceNumber == 2 ? "&About RVK2..." : "&About RVK...", ID_APP_ABOUT)}),
    });
}

framework::ToolBarResource MainToolBar() {
    // Entries with id 0 and no texts carry no command and only divide the groups. The others share
    // their ids with MainMenu, except Error Rates and Analog, which have no menu entry there.
    return {42,
            14,
            {
                {ID_FILE_NEW, "New", "New", "Start a new test"},
                {ID_FILE_OPEN, "Open", "Open", "Open a test file"},
                {ID_FILE_SAVE, "Save", "Save", "Save the test file"},
                {0, {}, {}, {}},
                {ID_FILE_PRINT, "Print", "Print", "Print the active view"},
                {0, {}, {}, {}},
                {ID_APP_ABOUT, "About", "About", "Program information and version"},
                {ID_SHOW_ERROR_RATES, "Errors", "Error Rates", "Show the error-rate test"},
                {ID_SHOW_ANALOG, "Analog", "Analog", "Show the analog test"},
                {ID_CHART, "Chart", "Chart", "Show a single chart"},
                {ID_VIEW_TOC, "TOC", "TOC", "Show the table of contents"},
                {ID_VIEW_VOLDESC, "VolDsc", "Vol. Desc.", "Show the volume descriptors"},
                {ID_VIEW_DATA_DISC, "Disc", "Disc Data", "Show the disc's sectors"},
                {ID_TEST_VERIFY, "Verify", "Verify Data", "Verify the disc's data"},
                {ID_VIEW_SUMMARY, "Summ.", "Summary", "Show the summary of results"},
            }};
}

std::vector<std::pair<std::string, unsigned>> MainAccelerators() {
    // Ctrl+A sends the loader command, not the usual Select All. That command has neither a menu
    // entry nor a toolbar button in these tables.
    return {{"Ctrl+N", ID_FILE_NEW},
            {"Ctrl+O", ID_FILE_OPEN},
            {"Ctrl+S", ID_FILE_SAVE},
            {"Ctrl+P", ID_FILE_PRINT},
            {"Ctrl+A", ID_LOADER_COMMAND}};
}

QImage LoadBitmap(unsigned id) {
    // Must come before the first read: until the collection is registered, a path under :/rvk
    // finds nothing, and QImage reports that only by being null.
    InitBitmaps();
    switch (id) {
    case IDB_LOGO:
        return QImage(":/rvk/bitmap165.png");
    case IDI_MAINFRAME:
        return QImage(":/rvk/icon132.png");
    case IDB_ABOUT_DISC:
        return QImage(":/rvk/bitmap197.png");
    case IDB_ABOUT_TRACE:
        return QImage(":/rvk/bitmap172.png");
    default:
        return {};
    }
}

std::vector<QImage> LoadAnimation(unsigned id) {
    if (id != IDR_AVI_SIGNATURE) return {};
    // A strip of square frames side by side: a disc turning under a read head, one turn. A
    // strip that cannot be read, or is no whole number of frames, gives none.
    const QImage strip(":/rvk/animation183.png");
    // Because the frames are square, the height of the strip is also the width of one frame. A
    // strip 480 wide and 40 high gives 12 frames, at x = 0, 40 and so on up to 440; one 490 wide
    // is refused, as 10 pixels would be left over.
    const int size = strip.height();
    // The order matters: the height is known to be above zero before it is used as the divisor.
    if (strip.isNull() || size <= 0 || strip.width() % size != 0) return {};
    std::vector<QImage> frames;
    // Copying gives each frame its own pixels, so the frames stay valid after the strip is
    // destroyed.
    for (int x = 0; x < strip.width(); x += size)
        frames.push_back(strip.copy(x, 0, size, size));
    return frames;
}

} // namespace rvk::res
