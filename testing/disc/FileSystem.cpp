/*
 * Identifies the file system of a data disc by testing fixed offsets in sectors already read.
 * DescriptorOfRawSector cuts the raw sector's header off, so the descriptor readers count from the
 * descriptor's own start. VolumeFileSystem then merges the descriptors with what was found
 * earlier.
 */
#include "FileSystem.h"

#include "DiscCodes.h"

namespace rvk::disc {

bool NamesHfsPartition(Bytes rawSector) {
    // The length 10 takes in the closing zero, so a longer name with the same beginning does not
    // match.
    return HasText(rawSector, 1088, std::string_view("Apple_HFS", 10));
}

RawDescriptor DescriptorOfRawSector(Bytes rawSector) {
    const bool mode2 = ByteAt(rawSector, 15) == 2;
    return {Part(rawSector, mode2 ? 24 : 16, kVolumeDescriptorSize), uint8_t(mode2 ? 0x20 : 0x10)};
}

uint8_t DescriptorType(Bytes descriptor) {
    return ByteAt(descriptor, 0);
}

bool IsElToritoBootRecord(Bytes descriptor) {
    return DescriptorType(descriptor) == 0 &&
           HasText(descriptor, 7, std::string_view("EL TORITO SPECIFICATION", 24));
}

uint8_t VolumeFileSystem(Bytes primary, Bytes supplementary, uint8_t found) {
    // Without the first letter of "CD001" there is no ISO volume to judge, and the earlier finding
    // stands.
    if (ByteAt(primary, 1) != 'C') return found;
    const uint8_t level = ByteAt(supplementary, 90);
    const bool joliet = ByteAt(supplementary, 88) == 0x25 && ByteAt(supplementary, 89) == 0x2F &&
                        (level == 0x40 || level == 0x43 || level == 0x45);
    const bool hfs = found == kFileSystemHfs;
    // Joliet is tested before DVD-Video, so a Joliet volume replaces that finding while a plain
    // ISO volume keeps it.
    if (joliet) return hfs ? kFileSystemJolietHfs : kFileSystemJoliet;
    if (found == kFileSystemDvdVideo) return found;
    return hfs ? kFileSystemIsoHfs : kFileSystemIso9660;
}

std::string VolumeIdentifier(Bytes primary) {
    std::string id = TextField(primary, 40, 32);
    while (!id.empty() && id.back() == ' ')
        id.pop_back();
    return id;
}

uint16_t LogicalBlockSize(Bytes primary) {
    return uint16_t(Le16(primary, 128));
}

uint32_t RootDirectoryAddress(Bytes primary) {
    return Le32(primary, 158);
}

bool HoldsVideoFolder(Bytes directorySector) {
    constexpr size_t kLastOffset = 2039;
    for (size_t i = 0; i <= kLastOffset; ++i)
        if (HasText(directorySector, i, "VIDEO_TS")) return true;
    return false;
}

} // namespace rvk::disc
