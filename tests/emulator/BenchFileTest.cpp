/*
 * Loads bench descriptions from text and checks the adapters, drives and discs that result, or the
 * exact place an error points to. Good text is checked through the bus: letters, addresses and the
 * identity each drive holds. Bad text comes in two kinds: single bench lines, and disc or CUE
 * files whose sizes do not fit a CD. The disc files are written to a temporary folder and tried
 * twice, by loading a bench that names them and by asking a running emulator to take them. In the
 * second case the discs already in the drives must not change.
 */
#include "BenchFile.h"
#include "DemoTestBench.h"
#include "EmulatorProcess.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <unistd.h>

using namespace rvk::emulator;

namespace {

// Covers what the format allows: comments, blank lines, indentation, quoted values with spaces,
// decimal and hex numbers, and an address with or without its third part, which is 0 when left
// out.
TEST(BenchFile, LoadsAdaptersAndDrivesWithTheirSettings) {
    const char* text =
        "# two adapters\n"
        "\n"
        "adapter 0 id=7 max-targets=8\n"
        "adapter 1 id=3 max-targets=0\n"
        "drive 0:2 type=0 vendor=\"AB C\" product=DISK revision=9 ansi=3 flags=0x32 letter=none\n"
        "  drive 1:6:1 type=5 removable=yes vendor=V product=\"P Q\" letter=g   # lower case\n";
    TestBench bench;
    ScsiBus& bus = bench.bus;
    std::string error;
    ASSERT_TRUE(bench.Load(text, error)) << error;
    EXPECT_EQ(bus.AdapterCount(), 2u);
    EXPECT_EQ(bus.Adapter(1)->ownId, 3);
    EXPECT_EQ(bus.Adapter(1)->maxTargets, 0); // reported as given
    // Starts at a value no drive here has, so the 0 below proves that Find wrote the type.
    uint8_t type = 99;
    EXPECT_EQ(bus.Find({0, 2, 0}, &type), ScsiBus::Lookup::Found);
    EXPECT_EQ(type, 0);
    // letter=none gives the first drive no letter, and the lower-case g of the second is stored as
    // G. Looking a letter up accepts lower case as well.
    EXPECT_EQ(bus.Letters(), "G");
    // Asserted because the next line dereferences the result.
    ASSERT_TRUE(bus.AddressOfLetter('g'));
    EXPECT_EQ(*bus.AddressOfLetter('g'), (ScsiAddress{1, 6, 1}));
    bus.WithDrive({0, 2, 0}, [](BusDrive& d) {
        const DriveIdentity& id = d.device->Identity();
        // Identity texts are filled with blanks to fixed widths: 8 for the vendor, 16 for the
        // product and 4 for the revision, so "9" becomes "9" and three blanks.
        EXPECT_EQ(id.vendor, "AB C    ");
        EXPECT_EQ(id.product, "DISK            ");
        EXPECT_EQ(id.revision, "9   ");
        EXPECT_EQ(id.ansiVersion, 3);
        EXPECT_EQ(id.flags, 0x32);
        EXPECT_FALSE(id.removable);
    });
}

TEST(BenchFile, DemoBenchHasTheAnalyzerOnDAndAPlainDriveOnE) {
    DemoTestBench bench;
    ScsiBus& bus = bench.bus;
    std::string error;
    ASSERT_TRUE(bench.Load(kDemoBench, error)) << error;
    // Two letters in all, D and E. The analyzer is at 0:0 and the plain drive at 0:1.
    EXPECT_EQ(bus.Letters(), "DE");
    EXPECT_EQ(bus.Adapter(0)->ownId, 7);
    EXPECT_EQ(bus.Adapter(0)->maxTargets, 8);
    bus.WithDrive({0, 0, 0}, [](BusDrive& d) {
        EXPECT_EQ(d.device->Identity().vendor, "VARNET  ");
        EXPECT_EQ(d.device->Identity().product, "RVK CD ANALYZER ");
        EXPECT_EQ(d.device->Identity().peripheralType, 5);
        EXPECT_TRUE(d.device->Identity().removable);
    });
    EXPECT_EQ(bus.Find({0, 1, 0}), ScsiBus::Lookup::Found);
}

// A bench that must not load, with the beginning of its error. The rest of the message is left
// open, so its wording can change without touching the cases.
struct BadBench {
    const char* text;
    const char* linePrefix; // where the error must point
};

class BenchFileErrors : public testing::TestWithParam<BadBench> {};

TEST_P(BenchFileErrors, NameTheLine) {
    TestBench bench;
    std::string error;
    EXPECT_FALSE(bench.Load(GetParam().text, error));
    // Only position 0 can match, so the line number has to open the message. The error itself is
    // printed when it does not.
    EXPECT_EQ(error.rfind(GetParam().linePrefix, 0), 0u) << error;
}

const char kA[] = "adapter 0 id=7\n";
INSTANTIATE_TEST_SUITE_P(
    Cases, BenchFileErrors,
    testing::Values(
        BadBench{"shelf 0\n", "line 1: unknown entry"},
        BadBench{"adapter 1\n", "line 1: adapters must be numbered"},
        BadBench{"adapter 0 id=16\n", "line 1: bad value"},
        BadBench{"adapter 0 speed=3\n", "line 1: unknown adapter setting"},
        BadBench{"drive 0:1 vendor=A product=B\n", "line 1: no such adapter"},
        BadBench{"adapter 0 id=7\n# c\ndrive 0:7 vendor=A product=B\n",
                 "line 3: target not usable"},
        BadBench{"adapter 0 id=7 max-targets=4\ndrive 0:4 vendor=A product=B\n",
                 "line 2: target not usable"},
        BadBench{"adapter 0\ndrive 0 vendor=A product=B\n", "line 2: drive needs an address"},
        BadBench{"adapter 0\ndrive 0:1:8 vendor=A product=B\n", "line 2: drive needs an address"},
        BadBench{"adapter 0\ndrive 0:1 vendor=ABCDEFGHI product=B\n", "line 2: bad value"},
        BadBench{"adapter 0\ndrive 0:1 vendor=A product=B revision=12345\n", "line 2: bad value"},
        BadBench{"adapter 0\ndrive 0:1 type=32 vendor=A product=B\n", "line 2: bad value"},
        BadBench{"adapter 0\ndrive 0:1 ansi=8 vendor=A product=B\n", "line 2: bad value"},
        BadBench{"adapter 0\ndrive 0:1 letter=DE vendor=A product=B\n", "line 2: bad value"},
        BadBench{"adapter 0\ndrive 0:1 product=B\n", "line 2: drive needs vendor"},
        BadBench{"adapter 0\ndrive 0:1 vendor=\"A product=B\n", "line 2: unterminated quote"},
        BadBench{"adapter 0\ndrive 0:1 vendor=A product=B\ndrive 0:1 vendor=C product=D\n",
                 "line 3: address already in use"},
        BadBench{"adapter 0\ndrive 0:1 vendor=A product=B letter=D\n"
                 "drive 0:2 vendor=C product=D letter=d\n",
                 "line 3: drive letter already in use"}));

// Disc descriptions and CUE sheets whose lengths, starts and gaps add up past any disc (or past
// 32 bits) are refused naming their line, never laid out.
class HugeDiscFiles : public testing::Test {
protected:
    // One file to write into the test folder and the exact error it must give. Both tests put the
    // path in front themselves, since the folder's name is new each time.
    struct Bad {
        const char* file;
        const char* text;
        const char* error; // after "<path>: "
    };
    // A hundred minutes are 100 * 60 * 75 = 450000 sectors. Two tracks of 300000 end at 600000. In
    // pregaps.cue two pregaps of 300000 and an index at two seconds, 150 sectors, put track 3 at
    // 600150. In files.cue the 5 TiB of huge.bin divided by 2352 bytes give 2337397167 whole
    // sectors, where track 2 starts; that is more than a signed 32-bit number holds, so the sum
    // must be made in a wider type.
    static constexpr Bad kBad[] = {
        {"lengths.disc", "track audio length=2147483647\ntrack audio length=2147483647\n",
         "line 1: 'length=2147483647' out of range (1 to 4194304 sectors)"},
        {"pregap.disc", "track audio length=100\ntrack audio length=100 pregap=2147483647\n",
         "line 2: 'pregap=2147483647' out of range (0 to 4194304 sectors)"},
        {"start.disc", "track audio length=100\ntrack audio length=100 start=2147483600\n",
         "line 2: 'start=2147483600' out of range (-150 to 4194304 sectors)"},
        {"negative.disc", "track audio length=100 start=-2147483647\n",
         "line 1: 'start=-2147483647' out of range (-150 to 4194304 sectors)"},
        {"sum.disc",
         "track audio length=300000\n# the second passes 100 minutes\n"
         "track audio length=300000\n",
         "line 3: track 2: ends at LBA 600000, past the 100 minutes a CD holds"},
        {"pregap.cue",
         "FILE small.bin BINARY\nTRACK 01 AUDIO\nINDEX 01 00:00:00\nTRACK 02 AUDIO\n"
         "PREGAP 2147483647\nINDEX 01 00:01:00\n",
         "line 5: bad PREGAP (0 to 449849 sectors)"},
        {"pregaps.cue",
         "FILE small.bin BINARY\nTRACK 01 AUDIO\nINDEX 01 00:00:00\nTRACK 02 AUDIO\n"
         "PREGAP 300000\nINDEX 01 00:01:00\nTRACK 03 AUDIO\nPREGAP 300000\n"
         "INDEX 01 00:02:00\n",
         "line 7: track 3 reaches LBA 600150, past the 100 minutes a CD holds"},
        {"files.cue",
         "FILE huge.bin BINARY\nTRACK 01 AUDIO\nINDEX 01 00:00:00\nFILE huge.bin BINARY\n"
         "TRACK 02 AUDIO\nINDEX 01 00:00:00\nFILE huge.bin BINARY\nTRACK 03 AUDIO\n"
         "INDEX 01 00:00:00\n",
         "line 5: track 2 reaches LBA 2337397167, past the 100 minutes a CD holds"},
    };

    void SetUp() override {
        // An array and not a pointer to a literal, because mkdtemp writes the real name into it.
        char templ[] = "/tmp/rvk-huge-discs-XXXXXX";
        ASSERT_NE(mkdtemp(templ), nullptr);
        dir = templ;
        // 300 sectors of 2352 bytes, four seconds of audio, so the index positions of up to two
        // seconds lie inside the file and only the pregaps are at fault.
        std::ofstream(dir / "small.bin") << std::string(2352 * 300, '\0');
        std::ofstream(dir / "huge.bin").close();
        // resize_file needs a file that exists, hence the empty one made just before. Being
        // sparse, it takes up next to no disk space.
        std::filesystem::resize_file(dir / "huge.bin", uintmax_t(5) << 40); // sparse, 5 TiB
        for (const Bad& b : kBad)
            std::ofstream(dir / b.file) << b.text;
    }
    void TearDown() override { std::filesystem::remove_all(dir); }
    std::string Path(const Bad& b) const { return (dir / b.file).string(); }

    std::filesystem::path dir;
};

TEST_F(HugeDiscFiles, FailTheBenchNamingBothLines) {
    for (const Bad& b : kBad) {
        SCOPED_TRACE(b.file);
        TestBench bench;
        std::string error;
        EXPECT_FALSE(
            bench.Load("adapter 0\ndrive 0:0 vendor=A product=B disc=" + Path(b) + "\n", error));
        EXPECT_EQ(error, "line 2: " + Path(b) + ": " + b.error);
    }
}

TEST_F(HugeDiscFiles, AreRefusedByARunningEmulatorThatKeepsItsDiscs) {
    EmulatorProcess emulator;
    ASSERT_TRUE(emulator.Started()) << emulator.StartError();
    // Taken before any attempt, so that each refusal can be compared with the untouched state.
    const std::string demo = emulator.Ctl({"disc", "D", "show"});
    const std::string removed = emulator.Ctl({"disc", "E", "remove"});
    // E has to be empty for the inserts below; with a disc still inside, an insert could be
    // refused for that reason and not for the file.
    ASSERT_EQ(removed.rfind("tray=closed disc=\"none\"", 0), 0u) << removed;
    const std::string empty = emulator.Ctl({"disc", "E", "show"});
    for (const Bad& b : kBad) {
        SCOPED_TRACE(b.file);
        // Tries both ways in: a swap on a drive that holds a disc and an insert into an empty one.
        // There is no bench line here, so the error starts with the path.
        EXPECT_EQ(emulator.Ctl({"disc", "D", "swap", Path(b)}),
                  "error " + Path(b) + ": " + b.error);
        EXPECT_EQ(emulator.Ctl({"disc", "E", "insert", Path(b)}).rfind("error " + Path(b), 0), 0u);
        // Compared after every file, so a failure names the one that changed a drive.
        EXPECT_EQ(emulator.Ctl({"disc", "D", "show"}), demo);
        EXPECT_EQ(emulator.Ctl({"disc", "E", "show"}), empty);
    }
}

} // namespace
