#pragma once
// The file system of a data disc from its sectors: the Apple partition map in sector 0 and the
// ISO 9660 volume descriptors from sector 16 on.
#include <cstdint>
#include <string>

#include "ByteSpan.h"

namespace rvk::disc {

inline constexpr size_t kRawSectorSize = 2352;
inline constexpr size_t kVolumeDescriptorSize = 2048;

// True when raw sector 0 holds a partition map entry that names an HFS partition.
bool NamesHfsPartition(Bytes rawSector);

struct RawDescriptor {
    Bytes Descriptor;     // up to 2048 bytes
    uint8_t DataMode = 0; // 0x20 for a Mode 2 sector, else 0x10
};
// Where a raw CD sector's user data (a volume descriptor) begins: after the header of a Mode 2
// sector's subheader, else after the header.
RawDescriptor DescriptorOfRawSector(Bytes rawSector);

// The descriptor's type byte: 0 boot record, 1 primary, 2 supplementary, 3 partition, 255 the
// set terminator.
uint8_t DescriptorType(Bytes descriptor);
// A boot record of the El Torito scheme.
bool IsElToritoBootRecord(Bytes descriptor);

// The file system that the primary and supplementary descriptors name, given what was found
// before them (8: an HFS partition; 16: DVD-Video, which a plain ISO volume does not undo).
uint8_t VolumeFileSystem(Bytes primary, Bytes supplementary, uint8_t found);
// The primary descriptor's volume identifier: its 32-byte field up to a zero byte, trailing
// blanks cut.
std::string VolumeIdentifier(Bytes primary);
uint16_t LogicalBlockSize(Bytes primary);
// The sector of the root directory's extent.
uint32_t RootDirectoryAddress(Bytes primary);
// True when a directory sector names "VIDEO_TS" anywhere in it (a DVD-Video disc's root).
bool HoldsVideoFolder(Bytes directorySector);

} // namespace rvk::disc
