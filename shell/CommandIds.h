/*
 * Gives each command one number, by which the main frame's command table ties it to a handler and
 * to the update that enables it. Values must stay distinct across the groups below, since the
 * table looks commands up by number alone.
 */
#pragma once
// Command identifiers of the menus, toolbar and accelerators.

// The framework's file, edit and help commands.
inline constexpr unsigned ID_FILE_NEW = 57600;
inline constexpr unsigned ID_FILE_OPEN = 57601;
inline constexpr unsigned ID_FILE_SAVE = 57603;
// CloseCurrentTest also sends this one to the main window when the user agrees to save a modified
// test.
inline constexpr unsigned ID_FILE_SAVE_AS = 57604;
inline constexpr unsigned ID_FILE_PRINT_SETUP = 57606;
inline constexpr unsigned ID_FILE_PRINT = 57607;
inline constexpr unsigned ID_FILE_PRINT_PREVIEW = 57609;
// First of 16 consecutive ids, 57616 to 57631, that AddFileCommands binds; the offset is the list
// index, so 57618 opens entry 2. Keep the range free of other commands.
inline constexpr unsigned ID_FILE_MRU_FILE1 = 57616;
inline constexpr unsigned ID_EDIT_COPY = 57634;
inline constexpr unsigned ID_EDIT_CUT = 57635;
inline constexpr unsigned ID_EDIT_PASTE = 57637;
inline constexpr unsigned ID_EDIT_UNDO = 57643;
inline constexpr unsigned ID_APP_ABOUT = 57664;
// Numbered among the program's own commands, right after ID_EJECT.
inline constexpr unsigned ID_HELP_CONTENTS = 32787;

// The program's own.
inline constexpr unsigned ID_VIEW_TOC = 115;
inline constexpr unsigned ID_HELP_WEBSITE = 1072;
inline constexpr unsigned ID_FILE_CREATE_IMAGE = 32772;
inline constexpr unsigned ID_TEST_VERIFY = 32773;
inline constexpr unsigned ID_TEST_MAIN = 32775;
inline constexpr unsigned ID_CHART = 32776;
inline constexpr unsigned ID_CHECK_ISO9660 = 32781;
inline constexpr unsigned ID_CHECK_POSTGAP = 32782;
inline constexpr unsigned ID_CHECK_SKEW = 32783;
inline constexpr unsigned ID_PREFERENCES = 32785;
inline constexpr unsigned ID_EJECT = 32786;
inline constexpr unsigned ID_VIEW_DATA_DISC = 32798;
inline constexpr unsigned ID_VIEW_DATA_FILE = 32799;
inline constexpr unsigned ID_VIEW_VOLDESC = 32800;
// The table of contents view's "View CD Text" button, carried out by the main frame.
inline constexpr unsigned ID_VIEW_CDTEXT = 1222;
inline constexpr unsigned ID_VIEW_SUMMARY = 32801;
inline constexpr unsigned ID_FILE_PRINT_ALL = 32803;
inline constexpr unsigned ID_VIEW_DRIVES = 32808;
inline constexpr unsigned ID_SIGNATURE_CREATE = 32811;
inline constexpr unsigned ID_SIGNATURE_VALIDATE = 32812;
inline constexpr unsigned ID_SHOW_ERROR_RATES = 32818;
inline constexpr unsigned ID_LOADER_COMMAND = 32827;
inline constexpr unsigned ID_SHOW_ANALOG = 32828;
// The calibration ids have gaps (32832, 32835, 32837), so they can't be looped over as a range.
inline constexpr unsigned ID_CAL_CD_Z6 = 32831;
inline constexpr unsigned ID_CAL_CD_WX2 = 32833;
inline constexpr unsigned ID_CAL_DVD_SL = 32834;
inline constexpr unsigned ID_CAL_DVD_PLUSR = 32836;
inline constexpr unsigned ID_CAL_CD_RM3_I11 = 32838;
inline constexpr unsigned ID_CAL_CD_RM3_BETA = 32839;

// The main test view's Start and Stop buttons.
inline constexpr unsigned IDC_START_BUTTON = 1026;
inline constexpr unsigned IDC_STOP_BUTTON = 1027;

// Top-level positions of menu 128.
inline constexpr int kMenuFile = 0;
inline constexpr int kMenuEdit = 1;
inline constexpr int kMenuView = 2;
inline constexpr int kMenuTest = 3;
// Positions count from 0 and shift when a menu is inserted before them; 4 to 6 have no constant
// here.
inline constexpr int kMenuCal = 7;
