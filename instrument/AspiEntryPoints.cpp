/*
 * Binds WNASPI32.DLL once under a lock and publishes its entry points in g_aspi, through which the
 * send and buffer functions forward. LoadAspiManager has to succeed first; until then g_aspi holds
 * nulls and the forwarders report failure. They read g_aspi without the lock, so the load must
 * finish before other threads send.
 */
#include "AspiEntryPoints.h"

#include <mutex>

AspiEntryPoints g_aspi;

namespace {
std::mutex g_loadLock;

template <typename T> T Bind(rvk::aspi::LibraryHandle library, const char* name) {
    return reinterpret_cast<T>(rvk::aspi::LibrarySymbol(library, name));
}
} // namespace

uint32_t LoadAspiManager() {
    std::lock_guard<std::mutex> guard(g_loadLock);

    rvk::aspi::SystemVersion version{};
    if (!rvk::aspi::GetSystemVersion(&version) ||
        (version.platformId != 1 && version.platformId != 2))
        return 0xE400;

    // Asks the manager again instead of keeping the first answer, so a repeated load can report a
    // different status or adapter count.
    if (g_aspi.library) return g_aspi.GetASPI32SupportInfo(); // bound for good already

    rvk::aspi::LibraryHandle library = rvk::aspi::OpenLibrary("WNASPI32.DLL");
    if (!library) return 0xE400;

    // Filled locally, so that a load that fails further down leaves g_aspi unbound.
    AspiEntryPoints bound;
    bound.library = library;
    bound.GetASPI32SupportInfo = Bind<PFN_GetASPI32SupportInfo>(library, "GetASPI32SupportInfo");
    bound.SendASPI32Command = Bind<PFN_SendASPI32Command>(library, "SendASPI32Command");
    bound.GetASPI32Buffer = Bind<PFN_GetASPI32Buffer>(library, "GetASPI32Buffer");
    bound.FreeASPI32Buffer = Bind<PFN_FreeASPI32Buffer>(library, "FreeASPI32Buffer");
    bound.GetDriveHandleByDriveLetter =
        Bind<PFN_GetDriveHandleByDriveLetter>(library, "GetDriveHandleByDriveLetter");
    bound.GetDriveHandleBySCSIAddr =
        Bind<PFN_GetDriveHandleBySCSIAddr>(library, "GetDriveHandleBySCSIAddr");
    bound.GetScsiAddressByDriveLetter =
        Bind<PFN_GetScsiAddressByDriveLetter>(library, "GetScsiAddressByDriveLetter");

    // Tested first: a library lacking one of these four answers 0xE400 even when drive-handle
    // functions are missing too.
    if (!bound.GetASPI32SupportInfo || !bound.SendASPI32Command || !bound.GetASPI32Buffer ||
        !bound.FreeASPI32Buffer) {
        rvk::aspi::CloseLibrary(library);
        return 0xE400;
    }
    if (!bound.GetDriveHandleByDriveLetter || !bound.GetDriveHandleBySCSIAddr ||
        !bound.GetScsiAddressByDriveLetter) {
        rvk::aspi::CloseLibrary(library);
        return 0xFF00;
    }
    // An answer of 0x0102 passes with two adapters, since bits 8-15 equal SS_COMP.
    uint32_t info = bound.GetASPI32SupportInfo();
    if (((info >> 8) & 0xFF) != SS_COMP) {
        // Not usable now; a later load may succeed, so let go of the library.
        rvk::aspi::CloseLibrary(library);
        return info;
    }
    g_aspi = bound;
    return info;
}

uint32_t SendASPI32Command(void* request) {
    if (!g_aspi.SendASPI32Command) {
        // The block gets the status as well, for callers that read it there, as
        // CAspiRequest::GetResultCode does.
        if (request) static_cast<SRB_Header*>(request)->SRB_Status = SS_FAILED_INIT;
        return SS_FAILED_INIT;
    }
    return g_aspi.SendASPI32Command(request);
}

bool AspiGetBuffer(ASPI32BUFF* buffer) {
    return g_aspi.GetASPI32Buffer && buffer && g_aspi.GetASPI32Buffer(buffer) != 0;
}

bool AspiFreeBuffer(ASPI32BUFF* buffer) {
    return g_aspi.FreeASPI32Buffer && buffer && g_aspi.FreeASPI32Buffer(buffer) != 0;
}
