// The Linux module library without a module attached: nothing found, and every call checks
// its arguments before it touches a device.
#include "XpressApi.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <set>
#include <string>

namespace {

const XpressApi& Api() {
    static XpressApi api(RVK_LINUX_SIUSBXP);
    return api;
}

std::set<std::string> ExportedNames(const char* path) {
    std::set<std::string> names;
    std::string command = std::string("nm -D --defined-only ") + path;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return names;
    char line[512];
    while (std::fgets(line, sizeof line, pipe)) {
        std::string text(line);
        while (!text.empty() && (text.back() == '\n' || text.back() == ' '))
            text.pop_back();
        names.insert(text.substr(text.rfind(' ') + 1));
    }
    pclose(pipe);
    return names;
}

TEST(LinuxXpress, NoModuleAttachedCountsNone) {
    uint32_t count = 99;
    ASSERT_EQ(Api().getNumDevices(&count), SI_SUCCESS);
    EXPECT_EQ(count, 0u);
    // A vendor:product pair that no device has: still none, and indices stay unknown.
    setenv("RVK_USBXPRESS_DEVICE", "ffff:fffe", 1);
    count = 99;
    EXPECT_EQ(Api().getNumDevices(&count), SI_SUCCESS);
    unsetenv("RVK_USBXPRESS_DEVICE");
    EXPECT_EQ(count, 0u);
    char text[SI_MAX_DEVICE_STRLEN] = "unchanged";
    EXPECT_EQ(Api().getProductString(0, text, SI_RETURN_DESCRIPTION), SI_DEVICE_NOT_FOUND);
    EXPECT_STREQ(text, "unchanged");
    SI_HANDLE handle = reinterpret_cast<SI_HANDLE>(1);
    EXPECT_EQ(Api().open(0, &handle), SI_DEVICE_NOT_FOUND);
    EXPECT_EQ(handle, nullptr);
}

TEST(LinuxXpress, ArgumentsAreCheckedFirst) {
    uint32_t n = 0, status = 0;
    char text[SI_MAX_DEVICE_STRLEN];
    uint8_t buffer[8] = {'V'};
    EXPECT_EQ(Api().getNumDevices(nullptr), SI_INVALID_PARAMETER);
    EXPECT_EQ(Api().getProductString(0, nullptr, SI_RETURN_SERIAL_NUMBER), SI_INVALID_PARAMETER);
    EXPECT_EQ(Api().getProductString(0, text, 2), SI_INVALID_PARAMETER);
    EXPECT_EQ(Api().open(0, nullptr), SI_INVALID_PARAMETER);
    EXPECT_EQ(Api().setTimeouts(30000, 10000), SI_SUCCESS);
    // Handles that were never opened, a null one among them.
    for (SI_HANDLE h :
         {SI_HANDLE(nullptr), reinterpret_cast<SI_HANDLE>(1), reinterpret_cast<SI_HANDLE>(&n)}) {
        EXPECT_EQ(Api().close(h), SI_INVALID_HANDLE);
        EXPECT_EQ(Api().read(h, buffer, 5, &n), SI_INVALID_HANDLE);
        EXPECT_EQ(Api().write(h, buffer, 1, &n), SI_INVALID_HANDLE);
        EXPECT_EQ(Api().flushBuffers(h, 1, 1), SI_INVALID_HANDLE);
        EXPECT_EQ(Api().checkRXQueue(h, &n, &status), SI_INVALID_HANDLE);
    }
}

// Both libraries stand in for each other by name, so they offer exactly the same entry points.
TEST(XpressLibraries, ExportExactlyTheApi) {
    const std::set<std::string> api = {
        "SI_GetNumDevices", "SI_GetProductString", "SI_Open",        "SI_Close",       "SI_Read",
        "SI_Write",         "SI_FlushBuffers",     "SI_SetTimeouts", "SI_CheckRXQueue"};
    EXPECT_EQ(ExportedNames(RVK_LINUX_SIUSBXP), api);
    EXPECT_EQ(ExportedNames(RVK_EMULATOR_SIUSBXP), api);
}

} // namespace
