// The emulated USB analog modules through the emulator's module library, loaded from its file
// as the program loads it by name: enumeration, the version request the program makes at
// start-up, time-outs, a module that will not open and one that answers late.
#include "Benches.h"
#include "EmulatorProcess.h"
#include "XpressApi.h"
#include "sync/Clock.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace benches = rvk::test::benches;

namespace rvk::emulator {
namespace {

const std::string kBench =
    benches::kPlainAdapter + benches::Analyzer("0:0", "letter=D") +
    benches::Analyzer("0:1", "letter=E") + benches::Analyzer("0:2", "letter=F") +
    "module analyzer=D serial=A12345XYZ version=1.10\n"
    "module analyzer=E serial=B77777 version=12.5 late-ms=3000\n"
    "module analyzer=F serial=C00001-9 product=\"Other Device\" fail-open=yes\n";

const XpressApi& Api() {
    static XpressApi api(RVK_EMULATOR_SIUSBXP);
    return api;
}

class UsbModuleTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(m_emulator.Started()) << m_emulator.StartError();
        uint32_t count = 0;
        ASSERT_EQ(Api().getNumDevices(&count), SI_SUCCESS);
        ASSERT_EQ(count, 3u);
        Api().setTimeouts(30000, 10000);
    }
    void TearDown() override {
        if (m_handle) Api().close(m_handle);
    }

    // The program's version request: flush, 'V', 100 ms, then the five bytes if they are there.
    std::string RequestVersion(SI_HANDLE handle) {
        uint32_t n = 0, status = 0;
        EXPECT_EQ(Api().flushBuffers(handle, 1, 1), SI_SUCCESS);
        EXPECT_EQ(Api().write(handle, "V", 1, &n), SI_SUCCESS);
        EXPECT_EQ(n, 1u);
        sync::SleepMs(100);
        EXPECT_EQ(Api().checkRXQueue(handle, &n, &status), SI_SUCCESS);
        if (n < 5) return {};
        EXPECT_EQ(status, uint32_t(SI_RX_READY));
        char text[6] = {};
        EXPECT_EQ(Api().read(handle, text, 5, &n), SI_SUCCESS);
        return std::string(text, n);
    }

    EmulatorProcess m_emulator{kBench};
    SI_HANDLE m_handle = nullptr;
};

TEST_F(UsbModuleTest, ProductStringsByIndexAndSelector) {
    struct Case {
        uint32_t index;
        uint32_t selector;
        const char* text;
    } cases[] = {
        {0, SI_RETURN_DESCRIPTION, "Varnet ZTA-1"}, {0, SI_RETURN_SERIAL_NUMBER, "A12345XYZ"},
        {1, SI_RETURN_DESCRIPTION, "Varnet ZTA-1"}, {1, SI_RETURN_SERIAL_NUMBER, "B77777"},
        {2, SI_RETURN_DESCRIPTION, "Other Device"}, {2, SI_RETURN_SERIAL_NUMBER, "C00001-9"},
    };
    for (const Case& c : cases) {
        char text[SI_MAX_DEVICE_STRLEN] = {};
        EXPECT_EQ(Api().getProductString(c.index, text, c.selector), SI_SUCCESS);
        EXPECT_STREQ(text, c.text) << c.index << "/" << c.selector;
    }
    char text[SI_MAX_DEVICE_STRLEN] = "unchanged";
    EXPECT_EQ(Api().getProductString(3, text, SI_RETURN_DESCRIPTION), SI_DEVICE_NOT_FOUND);
    EXPECT_EQ(Api().getProductString(0, text, 7), SI_INVALID_PARAMETER);
    EXPECT_STREQ(text, "unchanged");
    EXPECT_EQ(Api().open(3, &m_handle), SI_DEVICE_NOT_FOUND);
}

TEST_F(UsbModuleTest, VersionRequestAnsweredInTime) {
    ASSERT_EQ(Api().open(0, &m_handle), SI_SUCCESS);
    ASSERT_NE(m_handle, nullptr);
    EXPECT_EQ(RequestVersion(m_handle), "1.10 ");
    EXPECT_EQ(std::strtod("1.10 ", nullptr), 1.1);
    // A request the module does not know goes unanswered.
    uint32_t n = 0, status = 0;
    EXPECT_EQ(Api().write(m_handle, "X", 1, &n), SI_SUCCESS);
    sync::SleepMs(100);
    EXPECT_EQ(Api().checkRXQueue(m_handle, &n, &status), SI_SUCCESS);
    EXPECT_EQ(n, 0u);
    EXPECT_EQ(status, uint32_t(SI_RX_EMPTY));

    EXPECT_EQ(Api().close(m_handle), SI_SUCCESS);
    EXPECT_EQ(Api().close(m_handle), SI_INVALID_HANDLE);
    EXPECT_EQ(Api().write(m_handle, "V", 1, &n), SI_INVALID_HANDLE);
    m_handle = nullptr;
}

TEST_F(UsbModuleTest, OneHandleAtATimeAndNothingLeftFromTheLast) {
    ASSERT_EQ(Api().open(0, &m_handle), SI_SUCCESS);
    SI_HANDLE second = nullptr;
    EXPECT_EQ(Api().open(0, &second), SI_DEVICE_IO_FAILED);
    EXPECT_EQ(second, nullptr);
    uint32_t n = 0, status = 0;
    ASSERT_EQ(Api().write(m_handle, "VV", 2, &n), SI_SUCCESS);
    ASSERT_EQ(Api().close(m_handle), SI_SUCCESS);
    m_handle = nullptr;
    // The emulator notices the closed connection on its own time.
    for (int i = 0; i < 200 && Api().open(0, &m_handle) != SI_SUCCESS; ++i)
        sync::SleepMs(10);
    ASSERT_NE(m_handle, nullptr);
    sync::SleepMs(100);
    EXPECT_EQ(Api().checkRXQueue(m_handle, &n, &status), SI_SUCCESS);
    EXPECT_EQ(n, 0u);
}

TEST_F(UsbModuleTest, ReadWaitsForTheReadTimeout) {
    ASSERT_EQ(Api().open(0, &m_handle), SI_SUCCESS);
    Api().setTimeouts(150, 10000);
    char text[16] = {};
    uint32_t n = 99;
    EXPECT_EQ(Api().read(m_handle, text, 5, &n), SI_READ_TIMED_OUT);
    EXPECT_EQ(n, 0u);
    // More asked than the module sends: what came, and the time-out.
    ASSERT_EQ(Api().write(m_handle, "V", 1, &n), SI_SUCCESS);
    EXPECT_EQ(Api().read(m_handle, text, 10, &n), SI_READ_TIMED_OUT);
    EXPECT_EQ(std::string(text, n), "1.10 ");
    // A read waits for a reply that is due within its time-out, without a pause before it.
    Api().setTimeouts(30000, 10000);
    ASSERT_EQ(Api().write(m_handle, "V", 1, &n), SI_SUCCESS);
    EXPECT_EQ(Api().read(m_handle, text, 5, &n), SI_SUCCESS);
    EXPECT_EQ(std::string(text, n), "1.10 ");
    EXPECT_EQ(Api().read(m_handle, text, 0, &n), SI_INVALID_REQUEST_LENGTH);
    EXPECT_EQ(Api().read(m_handle, nullptr, 5, &n), SI_INVALID_PARAMETER);
}

TEST_F(UsbModuleTest, LateModuleMissesTheVersionWindow) {
    ASSERT_EQ(Api().open(1, &m_handle), SI_SUCCESS);
    EXPECT_EQ(RequestVersion(m_handle), "");
    Api().setTimeouts(150, 10000);
    char text[8] = {};
    uint32_t n = 0;
    EXPECT_EQ(Api().read(m_handle, text, 5, &n), SI_READ_TIMED_OUT);
    EXPECT_EQ(n, 0u);
    // It does answer, later; the version is five characters whatever its length.
    Api().setTimeouts(30000, 10000);
    EXPECT_EQ(Api().read(m_handle, text, 5, &n), SI_SUCCESS);
    EXPECT_EQ(std::string(text, n), "12.5 ");
}

TEST_F(UsbModuleTest, ModuleThatFailsToOpen) {
    EXPECT_EQ(Api().open(2, &m_handle), SI_DEVICE_IO_FAILED);
    EXPECT_EQ(m_handle, nullptr);
    // The fault comes and goes through the control interface.
    EXPECT_EQ(m_emulator.Ctl({"module", "fault", "D", "fail-open=yes"}), "ok");
    EXPECT_EQ(Api().open(0, &m_handle), SI_DEVICE_IO_FAILED);
    EXPECT_EQ(m_emulator.Ctl({"module", "fault", "d", "fail-open=no", "late-ms=3000"}), "ok");
    ASSERT_EQ(Api().open(0, &m_handle), SI_SUCCESS);
    EXPECT_EQ(RequestVersion(m_handle), "");
    EXPECT_EQ(m_emulator.Ctl({"module", "fault", "Q", "fail-open=yes"}).rfind("error", 0), 0u);
    EXPECT_EQ(m_emulator.Ctl({"module", "fault", "D", "late-ms=x"}).rfind("error", 0), 0u);
}

TEST(UsbModuleNoEmulator, CountsNone) {
    setenv("RVK_EMULATOR", "/nonexistent/rvk-emulator.sock", 1);
    uint32_t count = 99;
    EXPECT_EQ(Api().getNumDevices(&count), SI_SUCCESS);
    EXPECT_EQ(count, 0u);
    unsetenv("RVK_EMULATOR");
    SI_HANDLE handle = nullptr;
    EXPECT_EQ(Api().open(0, &handle), SI_DEVICE_NOT_FOUND);
}

} // namespace
} // namespace rvk::emulator
