// The bus and the base device model without the socket: bytes as the drive sends them.
#include "BenchFile.h"
#include "ControlInterface.h"

#include "aspi/Aspi.h"

#include <gtest/gtest.h>

using namespace rvk::emulator;

namespace {

class Bus : public testing::Test {
protected:
    void SetUp() override {
        std::string error;
        ASSERT_TRUE(LoadBench(kDemoBench, bus, error)) << error;
    }
    BusReply Run(std::vector<uint8_t> cdb, uint32_t length, DataDirection dir = DataDirection::In) {
        ScsiCommand c;
        c.cdb = std::move(cdb);
        c.transferLength = length;
        c.direction = dir;
        return bus.Execute({0, 0, 0}, c);
    }
    std::string Ctl(const std::string& line) {
        std::vector<std::string> words;
        size_t start = 0;
        while (start < line.size()) {
            size_t end = line.find(' ', start);
            if (end == std::string::npos) end = line.size();
            words.push_back(line.substr(start, end - start));
            start = end + 1;
        }
        return ControlInterface(bus).Handle(words);
    }
    ScsiBus bus;
};

TEST_F(Bus, RequestSenseReportsTheLastCheckConditionOnce) {
    BusReply bad = Run({0xEE, 0, 0, 0, 0, 0}, 0);
    EXPECT_EQ(bad.requestStatus, SS_ERR);
    EXPECT_EQ(bad.targetStatus, STATUS_CHKCOND);
    BusReply first = Run({0x03, 0, 0, 0, 18, 0}, 18);
    ASSERT_EQ(first.data.size(), 18u);
    EXPECT_EQ(first.data[0], 0x70);
    EXPECT_EQ(first.data[2], 5);
    EXPECT_EQ(first.data[12], 0x20);
    BusReply second = Run({0x03, 0, 0, 0, 18, 0}, 18);
    ASSERT_EQ(second.data.size(), 18u);
    EXPECT_EQ(second.data[2], 0);
    EXPECT_EQ(second.data[12], 0);
    EXPECT_EQ(second.requestStatus, SS_COMP);
}

TEST_F(Bus, DataOutRequestsCarryNoDataBack) {
    BusReply r = Run({0x12, 0, 0, 0, 96, 0}, 96, DataDirection::Out);
    EXPECT_TRUE(r.data.empty());
    EXPECT_EQ(r.requestStatus, SS_COMP);
}

TEST_F(Bus, FaultsCountDownAndHonourTheOpcode) {
    EXPECT_EQ(Ctl("fault D targstat 0x08 count=2 opcode=0x00"), "ok\n");
    EXPECT_EQ(Run({0x12, 0, 0, 0, 96, 0}, 96).targetStatus, STATUS_GOOD); // other opcode
    EXPECT_EQ(Run({0, 0, 0, 0, 0, 0}, 0).targetStatus, STATUS_BUSY);
    EXPECT_EQ(Ctl("faults D"), "ok\ntargstat count=1 opcode=0x00\n");
    EXPECT_EQ(Run({0, 0, 0, 0, 0, 0}, 0).targetStatus, STATUS_BUSY);
    EXPECT_EQ(Run({0, 0, 0, 0, 0, 0}, 0).targetStatus, STATUS_GOOD);
    EXPECT_EQ(Ctl("faults D"), "ok\n");
}

TEST_F(Bus, CountZeroClearsAFault) {
    Ctl("fault D hastat 0x11 count=5");
    EXPECT_EQ(Ctl("fault D hastat count=0"), "ok\n");
    EXPECT_EQ(Run({0, 0, 0, 0, 0, 0}, 0).hostStatus, 0);
}

TEST_F(Bus, BadFaultCommandsAreRefused) {
    for (const char* line : {"fault D", "fault D nonsense", "fault D status", "fault D status 256",
                             "fault D sense key=16", "fault D delay", "fault D hang 3",
                             "fault Z hang", "fault 0:5 hang", "fault D sense count=x"}) {
        EXPECT_EQ(Ctl(line).rfind("error ", 0), 0u) << line;
    }
}

} // namespace
