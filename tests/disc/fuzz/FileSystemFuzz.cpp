// Input: the found file system, raw sector 0, a raw descriptor sector, the supplementary
// descriptor, then a directory sector.
#include "FileSystem.h"
#include "FuzzInput.h"

using namespace rvk::disc;
using fuzzinput::Check;

// Cuts the input into raw sectors and descriptors and runs the volume decoders over them, all but
// the first and last working on the same primary descriptor. Short input yields short or empty
// spans, which each decoder must accept. Calls with dropped results are there only to run.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzzinput::Cursor in(data, size);
    const uint8_t found = in.Byte();
    NamesHfsPartition(in.Take(kRawSectorSize));
    const RawDescriptor primary = DescriptorOfRawSector(in.Take(kRawSectorSize));
    Check(primary.Descriptor.size() <= kVolumeDescriptorSize);
    Check(primary.DataMode == 0x10 || primary.DataMode == 0x20);
    DescriptorType(primary.Descriptor);
    IsElToritoBootRecord(primary.Descriptor);
    const Bytes supplementary = in.Take(kVolumeDescriptorSize);
    VolumeFileSystem(primary.Descriptor, supplementary, found);
    const std::string id = VolumeIdentifier(primary.Descriptor);
    // The empty test comes first because back() needs a character.
    Check(id.size() <= 32 && (id.empty() || id.back() != ' '));
    LogicalBlockSize(primary.Descriptor);
    RootDirectoryAddress(primary.Descriptor);
    HoldsVideoFolder(in.Rest());
    return 0;
}
