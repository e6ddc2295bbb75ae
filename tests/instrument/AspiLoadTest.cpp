// Run once per kind of manager; the expected load result comes from the environment.
#include "AspiEntryPoints.h"
#include "CScsiDeviceList.h"

#include <cstdlib>
#include <gtest/gtest.h>

TEST(AspiLoad, ManagerKindGivesItsLoadResult) {
    const char* expected = std::getenv("RVK_EXPECT_LOAD");
    ASSERT_NE(expected, nullptr);
    uint32_t want = static_cast<uint32_t>(std::strtoul(expected, nullptr, 0));
    EXPECT_EQ(LoadAspiManager(), want);
    // A failed load lets the library go and is tried again with the same answer.
    EXPECT_EQ(LoadAspiManager(), want);

    CScsiDeviceList list(true, 5, false);
    EXPECT_EQ(list.m_bWrongManager, want == 0xFF00);
    EXPECT_EQ(list.m_bAdapterCountKnown, want == 0x0100);
    EXPECT_EQ(list.GetAdapterCount(), 0u);
    EXPECT_EQ(list.m_deviceCount, 0u);
    if (want != 0x0100) {
        EXPECT_EQ(list.AddDevice(0, 0, 0, 5), ASPI_MANAGER_INIT_FAILED);
    }
}
