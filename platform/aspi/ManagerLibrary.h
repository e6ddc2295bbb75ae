#pragma once
// Loading the ASPI manager by its Windows name, and the system facts the manager binding asks
// for. "WNASPI32.DLL" (any letter case, with or without ".DLL") is looked up as
// "libwnaspi32.so" on the library path, so the program talks to whichever manager comes first
// there: the Linux one in build/lib or the emulator's in build/lib/emulator.
#include <cstdint>
#include <string>

namespace rvk::aspi {

using LibraryHandle = void*;

// "WNASPI32.DLL" -> "libwnaspi32.so".
std::string SharedLibraryName(const std::string& windowsName);

LibraryHandle OpenLibrary(const std::string& windowsName);
void* LibrarySymbol(LibraryHandle library, const char* name);
void CloseLibrary(LibraryHandle library);

// The version record of the system: always the NT family here.
struct SystemVersion {
    uint32_t platformId; // 1 Windows 95 family, 2 NT family
    uint32_t major, minor, build;
};
bool GetSystemVersion(SystemVersion* out);
// The packed version word: below 0x80000000 on the NT family.
uint32_t GetSystemVersionWord();

// The letters of the optical drives, in the manager's order ("DE" for two drives). Empty when
// no manager can be loaded. The same rule gives the drive letters the manager maps to
// addresses.
std::string CdromDriveLetters();

} // namespace rvk::aspi
