// The drives list's lines from a device list and table: the columns, the target range of the
// first adapter, devices without a table entry, long names, later matches, and no adapter.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "CScsiDevice.h"
#include "CScsiDeviceList.h"
#include "DriveListLines.h"

namespace {

struct Bench {
    CScsiDeviceList list{false, 5, false};
    std::vector<std::unique_ptr<CScsiDevice>> records;
    CScsiDevice* table[rvk::tools::kDeviceTableSize] = {};

    Bench(std::vector<uint32_t> maxTargets) {
        list.m_adapterCount = uint32_t(maxTargets.size());
        for (uint32_t h = 0; h < maxTargets.size(); ++h)
            list.m_pAdapters.push_back({h, 7, maxTargets[h]});
    }
    // A device of the scan; stored: it has an entry in the table.
    void Add(uint32_t ha, uint32_t target, const char* name, const char* revision,
             bool stored = true) {
        auto d = std::make_unique<CScsiDevice>();
        d->m_haId = ha, d->m_target = target, d->m_name = name, d->m_revision = revision;
        if (stored) table[list.m_deviceCount] = d.get();
        ++list.m_deviceCount;
        records.push_back(std::move(d));
    }
    std::vector<std::string> Lines() { return rvk::tools::DriveListLines(&list, table); }
};

std::string Line(const char* h, const char* t, const char* name, const char* rev) {
    return std::string("      ") + h + "               " + t + "            " + name + "      " +
           rev;
}

TEST(DriveList, LinesByAdapterAndTarget) {
    Bench b({8, 16});
    b.Add(0, 3, "VARNET  RVK CD ANALYZER", "1.07");
    b.Add(0, 1, "PLAIN CD", "2.0");
    b.Add(1, 5, "SECOND BUS DRIVE", "A1");
    b.Add(1, 9, "PAST THE FIRST ADAPTER'S TARGETS", "X"); // first adapter has 8 targets
    b.Add(0, 4, "NOT STORED", "9", false);
    b.Add(0, 6, "A NAME OF MORE THAN TWENTY-THREE CHARACTERS", "3.1");
    EXPECT_EQ(b.Lines(), (std::vector<std::string>{
                             Line("0", "01", "PLAIN CD               ", "2.0"),
                             Line("0", "03", "VARNET  RVK CD ANALYZER", "1.07"),
                             Line("0", "06", "A NAME OF MORE THAN TWE", "3.1"),
                             Line("1", "05", "SECOND BUS DRIVE       ", "A1"),
                         }));
}

TEST(DriveList, ALaterMatchReplacesAnEarlierOne) {
    Bench b({8});
    b.Add(0, 2, "LUN 0", "1");
    b.Add(0, 2, "LUN 1", "2"); // the LUN is not looked at
    EXPECT_EQ(b.Lines(), std::vector<std::string>{Line("0", "02", "LUN 1                  ", "2")});
}

TEST(DriveList, NoAdapterEntryOrNoDeviceGivesNoLine) {
    Bench none({});
    none.list.m_adapterCount = 2; // counted, but no adapter entry was made
    none.Add(0, 1, "ORPHAN", "1");
    EXPECT_TRUE(none.Lines().empty());
    Bench empty({8});
    EXPECT_TRUE(empty.Lines().empty());
    CScsiDevice* table[rvk::tools::kDeviceTableSize] = {};
    EXPECT_TRUE(rvk::tools::DriveListLines(nullptr, table).empty());
}

} // namespace
