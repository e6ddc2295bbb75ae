// The format check on images made by genisoimage and xorriso and on patched ones, against the
// lists worked out beside each fixture, against isovfy, and through the iso-check program.
#include "IsoFormatCheck.h"
#include "IsoImageReader.h"

#include "ChildProcess.h"

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <sstream>

using namespace rvk::tools;

namespace {

const std::string kFixtures = RVK_ISO_FIXTURES;

std::string ReadText(const std::string& path) {
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

struct CheckRun {
    IsoCheckResult result;
    uint64_t reads = 0;
    uint32_t sectors = 0;
};

CheckRun Check(const std::string& name, bool level1, IsoImageMode mode = IsoImageMode::Mode1,
               IsoPump pump = {}, std::function<bool(uint32_t)> fails = {}) {
    IsoImageReader image(mode);
    EXPECT_TRUE(image.Load(kFixtures + "/" + name + ".iso")) << name;
    IsoSectorReader reader = [&](uint32_t sector) -> std::span<const uint8_t> {
        if (fails && fails(sector)) return {};
        return image.Read(sector);
    };
    IsoFormatCheck check(image.Input(level1), reader, std::move(pump));
    CheckRun run{check.CheckFormat(), image.Reads(), image.SectorCount()};
    return run;
}

struct Case {
    const char* name;
    bool level1;
};

class IsoFixture : public testing::TestWithParam<Case> {};

// Each fixture's list: lines, records and flags as worked out where the fixture was made.
TEST_P(IsoFixture, GivesItsList) {
    const Case c = GetParam();
    const std::string expect = kFixtures + "/" + c.name + (c.level1 ? ".L1" : ".L2") + ".expect";
    const CheckRun run = Check(c.name, c.level1);
    EXPECT_EQ(FormatIsoReport(run.result), ReadText(expect));
    EXPECT_FALSE(run.result.Stopped);
    // Reads stay bounded by the volume's size, whatever the disc claims.
    EXPECT_LE(run.reads, 2 * (150000 + 64 * uint64_t(run.sectors)));
}

// The helper program prints the same list.
TEST_P(IsoFixture, HelperPrintsIt) {
    const Case c = GetParam();
    const rvk::test::ChildResult out = rvk::test::RunChild(
        {RVK_ISO_CHECK, "--level", c.level1 ? "1" : "2", kFixtures + "/" + c.name + ".iso"});
    EXPECT_EQ(out.code, 0);
    EXPECT_EQ(out.output, FormatIsoReport(Check(c.name, c.level1).result));
}

INSTANTIATE_TEST_SUITE_P(
    Images, IsoFixture,
    testing::Values(Case{"base", true}, Case{"base", false}, Case{"cases", true},
                    Case{"cases", false}, Case{"joliet", true}, Case{"joliet", false},
                    Case{"lenfi200", true}, Case{"lenfi200", false}, Case{"length20", true},
                    Case{"length20", false}, Case{"zero", true}, Case{"zero", false},
                    Case{"cross", true}, Case{"cross", false}, Case{"extent", true},
                    Case{"extent", false}, Case{"pathsize", true}, Case{"pathsize", false},
                    Case{"loop", true}, Case{"loop", false}, Case{"pathloc", true},
                    Case{"pathloc", false}),
    [](const testing::TestParamInfo<Case>& info) {
        return std::string(info.param.name) + (info.param.level1 ? "_L1" : "_L2");
    });

// Positions count the sector's header in: 16 bytes before a Mode 1 sector's data, 24 before
// Mode 2's, none on a DVD. The descriptors' fields keep their offsets within the descriptor.
TEST(IsoCheck, PositionsFollowTheHeader) {
    for (const char* name : {"cases", "joliet", "cross", "lenfi200"}) {
        const IsoCheckResult one = Check(name, true).result;
        const IsoCheckResult two = Check(name, true, IsoImageMode::Mode2).result;
        const IsoCheckResult dvd = Check(name, true, IsoImageMode::Dvd).result;
        ASSERT_EQ(one.Records.size(), two.Records.size()) << name;
        ASSERT_EQ(one.Records.size(), dvd.Records.size()) << name;
        for (size_t i = 0; i < one.Records.size(); ++i) {
            const IsoRecord& r = one.Records[i];
            const bool descriptor = r.Kind == 0 || r.Kind == 1 || r.Kind == 15;
            EXPECT_EQ(two.Records[i].Sector, r.Sector);
            EXPECT_EQ(two.Records[i].BytePosition, r.BytePosition + (descriptor ? 0 : 8)) << name;
            EXPECT_EQ(dvd.Records[i].BytePosition, r.BytePosition - (descriptor ? 0 : 16)) << name;
        }
    }
}

// Every name isovfy finds too long is in the Level 2 list, in the directory isovfy names (by
// its first sector; the list gives the sector holding the record).
TEST(IsoCheck, FlagsWhatIsovfyFlags) {
    for (const char* name :
         {"gen-level1", "gen-level2", "gen-level4", "xor-level1", "xor-level2", "xor-level4"}) {
        const std::string image = kFixtures + "/" + name + ".iso";
        const rvk::test::ChildResult vfy = rvk::test::RunChild({"/usr/bin/isovfy", image});
        std::map<uint32_t, int> flagged; // directory's first sector: names flagged
        std::istringstream lines(vfy.output);
        for (std::string line; std::getline(lines, line);)
            if (line.find("File name length") != std::string::npos)
                ++flagged[uint32_t(std::stoul(line.substr(0, line.find(':')), nullptr, 16))];
        ASSERT_FALSE(flagged.empty()) << name;
        // The directories' extents, from isoinfo's listing of each directory's "." entry.
        const rvk::test::ChildResult listing =
            rvk::test::RunChild({"/usr/bin/isoinfo", "-l", "-i", image});
        std::map<uint32_t, uint32_t> extent; // first sector: sectors
        std::istringstream ls(listing.output);
        for (std::string line; std::getline(ls, line);) {
            const size_t open = line.find('[');
            if (line.size() < 3 || line.compare(line.size() - 3, 3, " . ") != 0 ||
                open == std::string::npos)
                continue;
            std::istringstream fields(line.substr(0, open));
            // Mode, three numbers, then the size.
            std::string word, size;
            for (int i = 0; i < 5 && fields >> word; ++i)
                size = word;
            const uint32_t first = uint32_t(std::stoul(line.substr(open + 1)));
            extent[first] = uint32_t((std::stoul(size) + 2047) / 2048);
        }
        const IsoCheckResult result = Check(name, false).result;
        // Only the primary descriptor's part: isovfy reads that tree alone.
        std::vector<uint32_t> sectors;
        for (const std::string& line : result.Lines) {
            if (line == "Supplementary Volume Descriptor:") break;
            if (line.starts_with("Illegal File Identifier Length at Sector "))
                sectors.push_back(uint32_t(std::stoul(line.substr(41))));
        }
        for (const auto& [first, count] : flagged) {
            ASSERT_TRUE(extent.count(first)) << name << " directory " << first;
            const int ours = int(std::count_if(sectors.begin(), sectors.end(), [&](uint32_t s) {
                return s >= first && s < first + extent[first];
            }));
            EXPECT_EQ(ours, count) << name << " directory " << first;
        }
    }
}

// More than 100 records: the list wraps to its first record, the lines keep every one.
TEST(IsoCheck, ListWrapsLinesKeepAll) {
    const IsoCheckResult r = Check("gen-level1", true).result;
    const size_t n = r.Records.size();
    ASSERT_GT(n, 2 * kIsoListSize);
    for (size_t j = 0; j < kIsoListSize; ++j) {
        const size_t last = (n - 1 - j) / kIsoListSize * kIsoListSize + j;
        EXPECT_EQ(r.List[j].Sector, r.Records[last].Sector);
        EXPECT_EQ(r.List[j].BytePosition, r.Records[last].BytePosition);
    }
    const auto violations = std::count_if(r.Lines.begin(), r.Lines.end(), [](const std::string& l) {
        return l.starts_with("Illegal") && l != "Illegal Character Justification";
    });
    EXPECT_EQ(size_t(violations), n);
    EXPECT_EQ(r.Compliant, 0);
}

// A stop during the walk ends it at the next record: no OK lines follow.
TEST(IsoCheck, StopEndsTheWalk) {
    int records = 0;
    const CheckRun run = Check("zero", false, IsoImageMode::Mode1, [&] { return ++records < 5; });
    EXPECT_TRUE(run.result.Stopped);
    EXPECT_EQ(records, 5);
    EXPECT_EQ(run.result.Lines.back(), "    System Identifier OK");
}

// A failed read in a directory lists "Drive Error" and stops; one in a path table stops.
TEST(IsoCheck, ReadFailuresStop) {
    IsoImageReader image;
    ASSERT_TRUE(image.Load(kFixtures + "/base.iso"));
    const IsoCheckInput input = image.Input(false);
    const uint32_t table = input.Primary[140] | input.Primary[141] << 8;
    const uint32_t root = input.Primary[158] | input.Primary[159] << 8;
    for (const auto& [sector, driveError] : {std::pair{root, true}, std::pair{table, false}}) {
        const IsoCheckResult r =
            Check("base", false, IsoImageMode::Mode1, {}, [s = sector](uint32_t at) {
                return at == s;
            }).result;
        EXPECT_TRUE(r.Stopped);
        EXPECT_EQ(r.Lines.back(), driveError ? "Drive Error" : "    System Identifier OK");
    }
}

TEST(IsoCheck, JolietCharacterRule) {
    for (int c : {0x00, 0x1F, 0x2A, 0x2F, 0x3A, 0x3B, 0x3F, 0x5C})
        EXPECT_FALSE(IsoFormatCheck::IsValidJolietChar(uint16_t(c))) << c;
    for (int c : {0x20, 0x2B, 0x2E, 0x61, 0x7F, 0x00E9, 0x4E2D, 0xFFFF})
        EXPECT_TRUE(IsoFormatCheck::IsValidJolietChar(uint16_t(c))) << c;
}

} // namespace
