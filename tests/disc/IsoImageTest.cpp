// The file-system decoders over the disc set's images, which genisoimage made and isoinfo read
// the facts of: each image's sectors as a drive returns them in Mode 1 raw sectors.
#include "DiscCodes.h"
#include "DiscFacts.h"
#include "FileSystem.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

using namespace rvk::disc;

namespace {

// Sector n of the image behind a Mode 1 header, as READ CD returns it.
std::vector<uint8_t> RawSectorOf(const std::vector<uint8_t>& image, size_t n) {
    // The buffer starts as zeros and the copy needs the whole sector to lie inside the image. A
    // sector past the end therefore comes back as an empty Mode 1 sector, and the mode check in
    // the test still holds for it.
    std::vector<uint8_t> raw(kRawSectorSize, 0);
    raw[15] = 1;
    if ((n + 1) * 2048 <= image.size())
        std::copy_n(image.begin() + std::ptrdiff_t(n * 2048), 2048, raw.begin() + 16);
    return raw;
}

TEST(IsoImages, VolumeFileSystemAndBootRecordAsIsoinfoReadThem) {
    const std::string dir = RVK_TEST_DISCS_DIR;
    int checked = 0;
    for (const auto& [name, facts] : discfacts::Load(dir + "/discs.facts")) {
        const std::string path = dir + "/" + name + ".iso";
        // Discs with more than one session, and those whose image is not in the directory, are
        // passed over.
        if (facts.at("sessions") != "1" || !std::filesystem::exists(path)) continue;
        SCOPED_TRACE(name);
        std::ifstream in(path, std::ios::binary);
        const std::vector<uint8_t> image{std::istreambuf_iterator<char>(in), {}};

        // The partition map in sector 0 is looked at first, because its result is what
        // `VolumeFileSystem` later combines with the descriptors.
        uint8_t fileSystem = NamesHfsPartition(RawSectorOf(image, 0)) ? kFileSystemHfs : 0;
        std::vector<uint8_t> descriptors[4];
        bool bootable = false;
        for (size_t a = 16; a < 20; ++a) {
            const std::vector<uint8_t> raw = RawSectorOf(image, a);
            const RawDescriptor d = DescriptorOfRawSector(raw);
            EXPECT_EQ(d.DataMode, 0x10);
            const uint8_t type = DescriptorType(d.Descriptor);
            // The bound keeps the type within the four slots, so the terminator, type 255, is not
            // stored. The bytes are copied because `raw` lasts for one pass only. A slot left
            // empty stands for a descriptor the disc lacks.
            if (type <= 3) descriptors[type].assign(d.Descriptor.begin(), d.Descriptor.end());
            bootable = bootable || IsElToritoBootRecord(d.Descriptor);
            if (type == 255) break;
        }
        fileSystem = VolumeFileSystem(descriptors[1], descriptors[2], fileSystem);
        const bool joliet = facts.at("joliet") == "yes", hfs = facts.at("hfs") == "yes";
        const uint8_t expected = joliet ? (hfs ? kFileSystemJolietHfs : kFileSystemJoliet)
                                        : (hfs ? kFileSystemIsoHfs : kFileSystemIso9660);
        EXPECT_EQ(fileSystem, expected);
        EXPECT_EQ(VolumeIdentifier(descriptors[1]), facts.at("volume"));
        EXPECT_EQ(bootable, facts.at("boot") == "yes");
        EXPECT_EQ(LogicalBlockSize(descriptors[1]), 2048);
        ++checked;
    }
    // Since images can be skipped, this keeps the test from passing when few or none were found.
    EXPECT_GE(checked, 8);
}

} // namespace
