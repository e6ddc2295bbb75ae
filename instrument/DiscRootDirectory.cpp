#include "DiscRootDirectory.h"

#include <algorithm>
#include <cctype>
#include <string>

#include "CRVKDevice.h"

namespace {

constexpr uint32_t kSector = 2048;
constexpr uint32_t kMaxSectors = 32;

uint32_t Le32(const uint8_t* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

bool SameName(const uint8_t* id, uint32_t length, std::string_view name) {
    std::string_view text(reinterpret_cast<const char*>(id), length);
    if (const size_t semicolon = text.find(';'); semicolon != std::string_view::npos)
        text = text.substr(0, semicolon);
    return text.size() == name.size() &&
           std::equal(text.begin(), text.end(), name.begin(), [](char a, char b) {
               return std::toupper(static_cast<unsigned char>(a)) ==
                      std::toupper(static_cast<unsigned char>(b));
           });
}

} // namespace

bool rvk::RootFileExists(CRVKDevice& drive, const uint8_t* pvd, std::string_view name) {
    if (!pvd || pvd[0] != 1 || !drive.m_pTransferBuffer) return false;
    // The root directory record sits at byte 156: extent at +2, data length at +10.
    const uint32_t extent = Le32(pvd + 156 + 2);
    const uint32_t size = Le32(pvd + 156 + 10);
    const uint32_t sectors = std::min(kMaxSectors, (size + kSector - 1) / kSector);
    for (uint32_t s = 0; s < sectors; ++s) {
        // Raw reads, as the rest of the identification: the drive stays in its audio block
        // size while a document has it open. The user data follow the header, and in Mode 2
        // the subheader.
        if (drive.ReadRaw12(extent + s, 1) != 0) return false;
        const uint8_t* raw = drive.m_pTransferBuffer;
        const uint8_t* sector = raw + (raw[15] == 2 ? 24 : 16);
        uint32_t p = 0;
        while (p + 33 <= kSector) {
            const uint32_t length = sector[p];
            if (length == 0) break; // the rest of this sector is unused
            if (length < 34 || p + length > kSector) break;
            const uint32_t idLength = sector[p + 32];
            if (33 + idLength <= length && SameName(sector + p + 33, idLength, name)) return true;
            p += length;
        }
    }
    return false;
}
