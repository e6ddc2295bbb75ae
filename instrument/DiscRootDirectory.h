#pragma once
// Files in the root directory of a disc's ISO 9660 volume, read through the drive itself: the
// disc's own root, whether or not the system has mounted it, and the same on the emulator.
#include <cstdint>
#include <string_view>

class CRVKDevice;

namespace rvk {

// True when the root directory named by the primary volume descriptor (2048 bytes) holds a
// file of the name (compared without regard to case, a ";1" version ignored). Reads at most
// the first 32 sectors of the directory as raw sectors; any failed read counts as not found.
bool RootFileExists(CRVKDevice& drive, const uint8_t* primaryDescriptor, std::string_view name);

} // namespace rvk
