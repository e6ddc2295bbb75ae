#include "BenchFile.h"

#include <gtest/gtest.h>

using namespace rvk::emulator;

namespace {

TEST(BenchFile, LoadsAdaptersAndDrivesWithTheirSettings) {
    const char* text =
        "# two adapters\n"
        "\n"
        "adapter 0 id=7 max-targets=8\n"
        "adapter 1 id=3 max-targets=0\n"
        "drive 0:2 type=0 vendor=\"AB C\" product=DISK revision=9 ansi=3 flags=0x32 letter=none\n"
        "  drive 1:6:1 type=5 removable=yes vendor=V product=\"P Q\" letter=g   # lower case\n";
    ScsiBus bus;
    std::string error;
    ASSERT_TRUE(LoadBench(text, bus, error)) << error;
    EXPECT_EQ(bus.AdapterCount(), 2u);
    EXPECT_EQ(bus.Adapter(1)->ownId, 3);
    EXPECT_EQ(bus.Adapter(1)->maxTargets, 0); // reported as given
    uint8_t type = 99;
    EXPECT_EQ(bus.Find({0, 2, 0}, &type), ScsiBus::Lookup::Found);
    EXPECT_EQ(type, 0);
    EXPECT_EQ(bus.Letters(), "G");
    ASSERT_TRUE(bus.AddressOfLetter('g'));
    EXPECT_EQ(*bus.AddressOfLetter('g'), (ScsiAddress{1, 6, 1}));
    bus.WithDrive({0, 2, 0}, [](BusDrive& d) {
        const DriveIdentity& id = d.device->Identity();
        EXPECT_EQ(id.vendor, "AB C    ");
        EXPECT_EQ(id.product, "DISK            ");
        EXPECT_EQ(id.revision, "9   ");
        EXPECT_EQ(id.ansiVersion, 3);
        EXPECT_EQ(id.flags, 0x32);
        EXPECT_FALSE(id.removable);
    });
}

TEST(BenchFile, DemoBenchHasTheAnalyzerOnDAndAPlainDriveOnE) {
    ScsiBus bus;
    std::string error;
    ASSERT_TRUE(LoadBench(kDemoBench, bus, error)) << error;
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

struct BadBench {
    const char* text;
    const char* linePrefix; // where the error must point
};

class BenchFileErrors : public testing::TestWithParam<BadBench> {};

TEST_P(BenchFileErrors, NameTheLine) {
    ScsiBus bus;
    std::string error;
    EXPECT_FALSE(LoadBench(GetParam().text, bus, error));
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

} // namespace
