/*
 * Turns a Windows library name into a lower-case shared-object name and passes it to the dynamic
 * loader, with null checks in front of the loader calls. CdromDriveLetters runs a whole cycle on
 * its own: open, look up one entry point, call it, close. The version functions stand apart and
 * build an NT-style record from the kernel release.
 */
#include "ManagerLibrary.h"

#include "Aspi.h"

#include <cctype>
#include <cstdio>
#include <dlfcn.h>
#include <sys/utsname.h>

namespace rvk::aspi {

std::string SharedLibraryName(const std::string& windowsName) {
    std::string stem = windowsName;
    if (stem.size() > 4) {
        std::string tail = stem.substr(stem.size() - 4);
        for (char& c : tail)
            c = char(std::tolower(static_cast<unsigned char>(c)));
        if (tail == ".dll") stem.resize(stem.size() - 4);
    }
    for (char& c : stem)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    return "lib" + stem + ".so";
}

LibraryHandle OpenLibrary(const std::string& windowsName) {
    // A slash would make dlopen take the name as a path and skip the library search.
    if (windowsName.empty() || windowsName.find('/') != std::string::npos) return nullptr;
    return dlopen(SharedLibraryName(windowsName).c_str(), RTLD_NOW | RTLD_LOCAL);
}

void* LibrarySymbol(LibraryHandle library, const char* name) {
    if (!library || !name) return nullptr;
    return dlsym(library, name);
}

void CloseLibrary(LibraryHandle library) {
    if (library) dlclose(library);
}

bool GetSystemVersion(SystemVersion* out) {
    if (!out) return false;
    utsname un{};
    unsigned major = 0, minor = 0, build = 0;
    // Release "6.8.12-generic" gives 6, 8 and 12; numbers that are not parsed stay 0.
    if (uname(&un) == 0) std::sscanf(un.release, "%u.%u.%u", &major, &minor, &build);
    out->platformId = 2;
    out->major = major;
    out->minor = minor;
    out->build = build;
    return true;
}

// Build goes in bits 16 to 30, minor in 8 to 15, major in 0 to 7: 6.8.12 packs to 0x000C0806.
uint32_t GetSystemVersionWord() {
    SystemVersion v{};
    GetSystemVersion(&v);
    // NT family: the top bit stays clear.
    return ((v.build & 0x7FFF) << 16) | ((v.minor & 0xFF) << 8) | (v.major & 0xFF);
}

std::string CdromDriveLetters() {
    LibraryHandle library = OpenLibrary("WNASPI32.DLL");
    if (!library) return {};
    std::string letters;
    auto list =
        reinterpret_cast<PFN_GetCdromDriveLetters>(LibrarySymbol(library, "GetCdromDriveLetters"));
    if (list) {
        char buffer[32] = {};
        int n = list(buffer, sizeof buffer);
        if (n > 0) {
            // The forced NUL stops the loop inside the buffer even if the returned count is larger
            // than it.
            buffer[sizeof buffer - 1] = 0;
            for (int i = 0; i < n && buffer[i]; ++i) {
                char c = char(std::toupper(static_cast<unsigned char>(buffer[i])));
                if (c >= 'A' && c <= 'Z' && letters.find(c) == std::string::npos) letters += c;
            }
        }
    }
    CloseLibrary(library);
    return letters;
}

} // namespace rvk::aspi
