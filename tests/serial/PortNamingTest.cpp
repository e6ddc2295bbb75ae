/*
 * Checks how a COM name becomes a device path and which error OpenPort leaves when the name or the
 * device is no good. The rule reads the process environment, so the fixture clears its variables
 * around each test, and the table test also clears them between rows. Error codes are read
 * straight after the failed call.
 */
#include "serial/PortNaming.h"
#include "serial/Serial.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace rvk::serial {
namespace {

// Sets or clears the variables of the rule for one case, and clears them again after it.
class NamingEnvironment : public ::testing::Test {
protected:
    // Cleared beforehand as well, so that a variable exported by the calling shell cannot change
    // an expected path.
    void SetUp() override { ClearAll(); }
    void TearDown() override { ClearAll(); }
    static void ClearAll() {
        for (const char* v : {"RVK_COM1", "RVK_COM2", "RVK_COM3", "RVK_COM4", "RVK_SERIAL_DIR"})
            unsetenv(v);
    }
    static void Set(const char* name, const char* value) {
        // Null leaves the variable alone, so it means unset only after ClearAll; an empty string
        // is really set, which the table needs for its empty cases.
        if (value) setenv(name, value, 1);
    }
};

struct NamingCase {
    const char* name;
    const char* com2; // RVK_COM2, or null
    const char* dir;  // RVK_SERIAL_DIR, or null
    const char* expected;
};

TEST_F(NamingEnvironment, MapsEachNameByTheDocumentedRule) {
    // Without variables the number drops by one, COM1 to /dev/ttyS0. The directory is joined with
    // a single slash, whether given as "/run/emu" or "/run/emu/".
    const NamingCase cases[] = {
        {"COM1", nullptr, nullptr, "/dev/ttyS0"},
        {"COM2", nullptr, nullptr, "/dev/ttyS1"},
        {"COM3", nullptr, nullptr, "/dev/ttyS2"},
        {"COM4", nullptr, nullptr, "/dev/ttyS3"},
        {"COM2", "/dev/ttyUSB0", nullptr, "/dev/ttyUSB0"},
        {"COM2", "/dev/pts/7", "/run/emu", "/dev/pts/7"},    // the port's own variable wins
        {"COM3", "/dev/pts/7", "/run/emu", "/run/emu/COM3"}, // only COM2 is overridden
        {"COM1", nullptr, "/run/emu/", "/run/emu/COM1"},
        {"COM4", "", nullptr, "/dev/ttyS3"}, // empty counts as unset
        {"COM4", nullptr, "", "/dev/ttyS3"},
    };
    for (const auto& c : cases) {
        ClearAll();
        Set("RVK_COM2", c.com2);
        Set("RVK_SERIAL_DIR", c.dir);
        EXPECT_EQ(PortNaming::DevicePath(c.name), c.expected)
            << c.name << " RVK_COM2=" << (c.com2 ? c.com2 : "-")
            << " RVK_SERIAL_DIR=" << (c.dir ? c.dir : "-");
    }
}

TEST_F(NamingEnvironment, RefusesEveryOtherName) {
    // With a directory set, a name that passed the check would give a path under /tmp, so an empty
    // result shows that the name itself was refused.
    setenv("RVK_SERIAL_DIR", "/tmp", 1);
    for (const char* name : {"", "COM0", "COM5", "COM10", "com1", "COM1 ", " COM1", "COM", "NONE",
                             "/dev/ttyS0", "../COM1", "COM1/../x", "\\\\.\\COM1", "LPT1"}) {
        EXPECT_EQ(PortNaming::DevicePath(name), "") << name;
        EXPECT_EQ(OpenPort(name), kInvalidPort) << name;
        EXPECT_EQ(GetLastPortError(), ERROR_INVALID_NAME) << name;
    }
}

TEST_F(NamingEnvironment, MissingOrNonTerminalDeviceIsNotFound) {
    setenv("RVK_COM1", "/nonexistent/tty", 1);
    EXPECT_EQ(OpenPort("COM1"), kInvalidPort);
    EXPECT_EQ(GetLastPortError(), ERROR_FILE_NOT_FOUND);
    setenv("RVK_COM1", "/dev/null", 1); // a character device, but no terminal
    EXPECT_EQ(OpenPort("COM1"), kInvalidPort);
    EXPECT_EQ(GetLastPortError(), ERROR_FILE_NOT_FOUND);
}

} // namespace
} // namespace rvk::serial
