// Module lines of the bench, checked as the emulator loads them, and how they read back.
#include "Benches.h"
#include "TestBench.h"
#include "UsbModuleRack.h"

#include <gtest/gtest.h>

namespace benches = rvk::test::benches;

namespace rvk::emulator {
namespace {

const std::string kDrives = benches::kPlainAdapter + benches::Analyzer("0:0", "letter=D");

// Loads module lines behind a bench that has one drive, D, for them to name. The rack joins the
// bench in SetUp, before any Load, so that the bench knows the module lines when it reads them.
struct RackBench : ::testing::Test {
    void SetUp() override { rack.AddTo(bench.bench); }
    bool Load(const std::string& moduleLines) {
        return bench.Load(std::string(kDrives) + moduleLines, error);
    }
    TestBench bench;
    UsbModuleRack rack;
    std::string error;
};

// The listing shows the values as the rack holds them: the drive letter in upper case, the version
// padded with spaces to five characters, quotes round values that contain spaces, and a default
// product name because the line gives none.
TEST_F(RackBench, ModuleLineReadsBack) {
    ASSERT_TRUE(Load("module analyzer=d serial=A12345XYZ version=1.1 fail-open=yes late-ms=250 "
                     "silent=yes partial=7 burst=40\n"))
        << error;
    EXPECT_EQ(rack.Control({"list"}),
              "ok\nmodule index=0 analyzer=D product=\"Varnet ZTA-1\" serial=A12345XYZ "
              "version=\"1.1  \" fail-open=yes late-ms=250 silent=yes partial=7 burst=40 "
              "open=no\n");
}

TEST_F(RackBench, BadModuleLinesNameTheirLine) {
    const char* bad[] = {
        "module serial=A12345XYZ",                        // no analyzer
        "module analyzer=D",                              // no serial
        "module analyzer=D serial=A1234",                 // too short to pair on
        "module analyzer=E serial=A12345",                // no such drive
        "module analyzer=D serial=A12345 version=1.1a",   // not a decimal number
        "module analyzer=D serial=A12345 version=123456", // more than five characters
        "module analyzer=D serial=A12345 version=1.2.3",
        "module analyzer=D serial=A12345 fail-open=maybe",
        "module analyzer=D serial=A12345 late-ms=-1",
        "module analyzer=D serial=A12345 colour=red",
        "module analyzer=D serial=A12345 silent=maybe",
        "module analyzer=D serial=A12345 partial=-1",
        "module analyzer=D serial=A12345 burst=4097",
        "module analyzer=D serial=A12345\nmodule analyzer=D serial=A99999", // one per analyzer
    };
    // A new bench and rack for each line keep one failed load from affecting the next. The last
    // entry holds two lines, and only the second makes it wrong.
    for (const char* line : bad) {
        TestBench fresh;
        UsbModuleRack freshRack;
        freshRack.AddTo(fresh.bench);
        EXPECT_FALSE(fresh.Load(std::string(kDrives) + line + "\n", error)) << line;
        // Only the opening word is checked, not the number after it.
        EXPECT_EQ(error.rfind("line ", 0), 0u) << error;
    }
}

} // namespace
} // namespace rvk::emulator
