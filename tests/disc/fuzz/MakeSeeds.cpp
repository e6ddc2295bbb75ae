// Writes the fuzz targets' seed inputs into OUT/<target>/ from the tests' byte fixtures and,
// when given, the first sectors of the disc set's images: make-seeds OUT [DISC_SET_DIR].
#include "DiscFixtures.h"
#include "FileSystem.h"
#include "FuzzInput.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace fs = std::filesystem;
using fuzzinput::Writer;

namespace {

// The output root. main sets it before the first seed is written, and Seed builds each target's
// directory under it.
std::string g_out;

// Names a seed by the number of entries already in the target's directory, so the first is seed-0.
// A second run into the same OUT adds seeds after the old ones.
void Seed(const std::string& target, const Writer& w) {
    const fs::path dir = fs::path(g_out) / target;
    fs::create_directories(dir);
    // Counted before the new file is opened, or the file would count itself.
    const size_t n = size_t(std::distance(fs::directory_iterator(dir), fs::directory_iterator()));
    std::ofstream(dir / ("seed-" + std::to_string(n)), std::ios::binary)
        .write(reinterpret_cast<const char*>(w.Bytes().data()), std::streamsize(w.Bytes().size()));
}

// Sector n of an image of 2048-byte sectors, or all zeros when the image does not hold it whole.
std::vector<uint8_t> SectorOf(const std::vector<uint8_t>& image, size_t n) {
    std::vector<uint8_t> sector(2048, 0);
    // In an image of 40960 bytes sector 19 ends exactly at the end and is copied, while sector 20
    // comes back as zeros.
    if ((n + 1) * 2048 <= image.size())
        std::copy_n(image.begin() + std::ptrdiff_t(n * 2048), 2048, sector.begin());
    return sector;
}

// Sector n of the image as a raw sector of the mode.
std::vector<uint8_t> Raw(const std::vector<uint8_t>& image, size_t n, uint8_t mode) {
    // Only the mode byte and the user data are filled in. The data starts at 16 in mode 1 and at
    // 24 in mode 2, after the 8-byte sub-header.
    std::vector<uint8_t> raw(2352, 0);
    raw[15] = mode;
    const std::vector<uint8_t> sector = SectorOf(image, n);
    std::copy(sector.begin(), sector.end(), raw.begin() + (mode == 2 ? 24 : 16));
    return raw;
}

void TocSeeds() {
    std::vector<uint8_t> points;
    // The points are BCD, so track 42 becomes 0x42. They fill the 99-track seed below.
    for (int t = 1; t <= 99; ++t)
        points.push_back(uint8_t((t / 10) << 4 | (t % 10)));
    Seed("full_toc", Writer().Byte(1).Rest(discbytes::Toc(0x01, 0x03, {0x01, 0x02, 0x03})));
    Seed("full_toc", Writer().Byte(1).Rest(discbytes::Toc(0x01, 0x99, points)));
    Seed("full_toc", Writer().Byte(2).Rest(discbytes::Toc(0x03, 0x04, {0x03, 0x04, 0xB0})));
    Seed("full_toc", Writer().Byte(1).Rest(discbytes::OneTrackToc(2)));
}

void CdTextSeeds() {
    std::vector<uint8_t> reply(4, 0);
    discbytes::Pack(reply, 0x80, 0, "Album\0Octave");
    discbytes::Pack(reply, 0x80, 2, " Up\0Low E\0\0\0");
    discbytes::Pack(reply, 0x81, 0, "Band\0\0\0\0\0\0\0\0");
    discbytes::Pack(reply, 0x87, 0, "\0\x14\0\0\0\0\0\0\0\0\0\0");
    discbytes::Pack(reply, 0x80, 0, "Disque\0Un\0\0\0");
    // Byte 3 of the last 18-byte pack holds its block in the upper half, so 0x10 moves the French
    // title to block 1. The length is set after all packs are in.
    reply[reply.size() - 18 + 3] = 0x10;
    discbytes::SetReplyLength(reply);
    Seed("cd_text", Writer().Rest(reply));
}

void AtipSeeds() {
    std::vector<uint8_t> atip = discbytes::CdrAtip();
    Seed("atip", Writer().Byte(0).Byte(0).Byte(1).Byte(1).Byte(4).Rest(atip));
    // Bit 0x40 of byte 6 marks a rewritable disc. The first seed was written before this change,
    // and the two below carry it.
    atip[6] = 0x40;
    Seed("atip", Writer().Byte(0x20).Byte(8).Byte(1).Byte(3).Byte(0).Rest(atip));
    Seed("atip", Writer().Byte(0).Byte(64).Byte(0).Byte(0).Byte(0).Rest(atip));
}

// Makes one seed from each .iso file in the directory, and none when the directory is not given or
// not there.
void FileSystemSeeds(const std::string& discSet) {
    if (discSet.empty() || !fs::is_directory(discSet)) return;
    for (const auto& entry : fs::directory_iterator(discSet)) {
        if (entry.path().extension() != ".iso") continue;
        std::ifstream in(entry.path(), std::ios::binary);
        const std::vector<uint8_t> image{std::istreambuf_iterator<char>(in), {}};
        // The file name decides the mode: an image with "xa" in its name gets mode 2 sectors.
        const uint8_t mode = entry.path().stem().string().find("xa") != std::string::npos ? 2 : 1;
        const uint32_t root = rvk::disc::RootDirectoryAddress(SectorOf(image, 16));
        // The parts follow the target's cuts byte for byte. A root address outside the image gives
        // a directory sector of zeros.
        Seed("file_system", Writer()
                                .Byte(0)
                                .Part(Raw(image, 0, mode), 2352)
                                .Part(Raw(image, 16, mode), 2352)
                                .Part(SectorOf(image, 17), 2048)
                                .Rest(SectorOf(image, root)));
    }
}

void RecordModeSeeds() {
    // The pregap carries a fixed-packet track descriptor. The run-out's mode byte 0xE1 has both
    // top bits set, the mark of a run-out block.
    std::vector<uint8_t> pregap(2352, 0), runOut(2352, 0);
    pregap[16] = 'T', pregap[17] = 'D', pregap[18] = 'I', pregap[25] = 0x91;
    runOut[15] = 0xE1;
    auto facts = [](uint8_t kind, uint8_t sessions) {
        Writer w;
        w.Byte(kind).Byte(sessions).Byte(sessions).Byte(0);
        w.U32(150).U32(45000).Byte(1).U32(30000).U32(60000).Byte(0);
        return w;
    };
    Seed("record_mode", facts(2, 1).Part(pregap, 2352).Rest(runOut));
    Seed("record_mode", facts(16, 2).Part(std::vector<uint8_t>(2352, 0), 2352).Rest(runOut));
}

void DvdSeeds() {
    // 0x30000 is the first data sector of both layers. The 8 information bytes are padded to the
    // 34 the target takes.
    const uint32_t first = 0x30000;
    const uint8_t info[] = {0, 32, 0x0E, 1, 1, 1, 1, 0};
    std::vector<uint8_t> track(36, 0), configuration(8, 0), adip(40, 0);
    track[26] = 0x10;
    configuration[7] = 0x1B;
    std::copy_n("MCC", 3, adip.begin() + 23);
    std::copy_n("004", 3, adip.begin() + 31);
    const std::vector<uint8_t> information(info, info + sizeof info);
    Seed("dvd_structures", Writer()
                               .Byte(27)
                               .Part(information, 34)
                               .Part(discbytes::Layer(0x20, first, first + 999, 0), 20)
                               .Part(discbytes::Layer(0x20, first, first + 499, 0), 20)
                               .Part(track, 36)
                               .Part(configuration, 8)
                               .Rest(adip));
    // The layer 0 end is given apart here, and the layer 1 end is the 24-bit complement of first +
    // 600, 0xFCFDA7. The empty part still writes 20 zeros, so the target decodes a second layer
    // from them.
    Seed("dvd_structures",
         Writer()
             .Byte(17)
             .Part(information, 34)
             .Part(discbytes::Layer(0x30, first, ~(first + 600) & 0xFFFFFF, first + 999), 20)
             .Part({}, 20)
             .Part(track, 36)
             .Part(configuration, 8)
             .Rest(adip));
}

void ReadSpeedSeeds() {
    std::vector<uint8_t> format = discbytes::Layer(0x20, 0x30000, 0x40000, 0);
    format[4] = 0x20;
    Seed("read_speed", Writer().Byte(1).Byte(5).Byte(0).Byte(0).Byte(43).Rest(format));
    Seed("read_speed", Writer().Byte(0).Byte(5).Byte(2).Byte(0x20).Byte(0).Rest({}));
}

} // namespace

// Returns 2 when no output directory is named. Without a disc set only the file system seeds are
// left out.
int main(int argc, char** argv) {
    if (argc < 2) return 2;
    g_out = argv[1];
    TocSeeds();
    CdTextSeeds();
    AtipSeeds();
    FileSystemSeeds(argc > 2 ? argv[2] : "");
    RecordModeSeeds();
    DvdSeeds();
    ReadSpeedSeeds();
    return 0;
}
