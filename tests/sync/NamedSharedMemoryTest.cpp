/*
 * Checks memory shared by name and folder between processes: what a second opener sees, when the
 * segment ceases to exist, which arguments are refused, and how holders are registered. A segment
 * lives as long as at least one holder has it open, and the first open after that starts with
 * zeroed bytes. Child processes play the other holders, and Send and Receive fix the order in
 * which both sides write, look and end.
 */
#include "sync/NamedSharedMemory.h"
#include "sync/ProcessHandle.h"

#include "ChildProcess.h"
#include "TempFolder.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <gtest/gtest.h>

using namespace rvk::sync;
using rvk::test::ChildProcess;
using rvk::test::TempFolder;

namespace {

constexpr size_t kSize = 80;

bool AllZero(const void* p, size_t n) {
    auto* b = static_cast<const unsigned char*>(p);
    return std::all_of(b, b + n, [](unsigned char c) { return c == 0; });
}

class NamedSharedMemoryTest : public ::testing::Test {
protected:
    TempFolder dir;
};

TEST_F(NamedSharedMemoryTest, SecondProcessFindsTheSegmentAndSeesTheFirstsBytes) {
    ChildProcess first([&](ChildProcess& self) {
        NamedSharedMemory m;
        if (!m.Create("dllmemfilemap", kSize, "RVK", dir.Path())) return 1;
        if (m.AlreadyExisted() || !AllZero(m.View(), kSize)) return 2;
        // 13 bytes are the 4 binary ones and the 9 letters of the word, without the closing null.
        std::memcpy(m.View(), "\x11\x22\x33\x44published", 13);
        self.Send(1);
        self.Receive(); // the parent has looked
        // Shows that writes travel the other way too: the parent puts its answer at offset 40,
        // clear of the 13 bytes at the start.
        return std::memcmp(static_cast<char*>(m.View()) + 40, "answer", 6) == 0 ? 0 : 3;
    });
    ASSERT_EQ(first.Receive(), 1);
    NamedSharedMemory second;
    ASSERT_TRUE(second.Create("dllmemfilemap", kSize, "RVK2", dir.Path()));
    EXPECT_TRUE(second.AlreadyExisted());
    EXPECT_EQ(std::memcmp(second.View(), "\x11\x22\x33\x44published", 13), 0);
    std::memcpy(static_cast<char*>(second.View()) + 40, "answer", 6);
    first.Send(1);
    EXPECT_EQ(first.Wait(), 0);
    // The first holder is gone; this one still holds the segment and its bytes.
    EXPECT_EQ(std::memcmp(second.View(), "\x11\x22\x33\x44published", 13), 0);
    // The process that created the segment has ended, but second still holds it, so a newcomer
    // finds it existing.
    NamedSharedMemory third;
    ASSERT_TRUE(third.Create("dllmemfilemap", kSize, "RVK", dir.Path()));
    EXPECT_TRUE(third.AlreadyExisted());
}

// The last holder ending, in each way a program can end, leaves nothing that counts as existing.
TEST_F(NamedSharedMemoryTest, AfterTheLastHolderEndsTheNextOpenIsNewAndZeroed) {
    enum class End { Closes, Exits, Killed };
    for (End end : {End::Closes, End::Exits, End::Killed}) {
        SCOPED_TRACE(static_cast<int>(end));
        ChildProcess holder([&](ChildProcess& self) {
            NamedSharedMemory m;
            if (!m.Create("seg", kSize, "RVK", dir.Path())) return 1;
            // A pattern other than zero, so that bytes left over from this holder would show in
            // the AllZero check below.
            std::memset(m.View(), 0xA5, kSize);
            self.Send(1);
            self.Receive();
            if (end == End::Closes) m.Close();
            // In the killed case the parent sends no word but kills the process. The pause keeps
            // it from reaching the exit below by itself.
            if (end == End::Killed) pause();
            _exit(0); // no destructors: the process just ends
        });
        ASSERT_EQ(holder.Receive(), 1);
        {
            // Lives in a block of its own, so it is closed again before the holder ends. Otherwise
            // the holder would not be the last one and the segment would survive it.
            NamedSharedMemory whileHeld;
            ASSERT_TRUE(whileHeld.Create("seg", kSize, "RVK2", dir.Path()));
            EXPECT_TRUE(whileHeld.AlreadyExisted());
            // Index 79 is the last of the 80 bytes, so the whole size is shared.
            EXPECT_EQ(static_cast<unsigned char*>(whileHeld.View())[79], 0xA5);
        }
        if (end == End::Killed) {
            EXPECT_EQ(holder.Kill(), 128 + SIGKILL);
        } else {
            holder.Send(1);
            EXPECT_EQ(holder.Wait(), 0);
        }
        // Closed at the end of each round, which leaves the name free for the next way of ending.
        NamedSharedMemory after;
        ASSERT_TRUE(after.Create("seg", kSize, "RVK2", dir.Path()));
        EXPECT_FALSE(after.AlreadyExisted());
        EXPECT_TRUE(AllZero(after.View(), kSize));
    }
}

TEST_F(NamedSharedMemoryTest, LastCloseInOneProcessRemovesTheSegment) {
    // Held by pointers so that the test decides which of the two closes first. Two objects in one
    // process count as two holders.
    auto a = std::make_unique<NamedSharedMemory>();
    auto b = std::make_unique<NamedSharedMemory>();
    ASSERT_TRUE(a->Create("seg", kSize, "RVK", dir.Path()));
    ASSERT_TRUE(b->Create("seg", kSize, "RVK", dir.Path()));
    EXPECT_FALSE(a->AlreadyExisted());
    EXPECT_TRUE(b->AlreadyExisted());
    static_cast<char*>(a->View())[0] = 7;
    EXPECT_EQ(static_cast<char*>(b->View())[0], 7);
    a.reset();
    EXPECT_EQ(static_cast<char*>(b->View())[0], 7); // still held by b
    b.reset();
    // The file behind the segment is named after it and goes with the last holder.
    EXPECT_FALSE(std::filesystem::exists(dir.Path() + "/seg.shm"));
    NamedSharedMemory c;
    ASSERT_TRUE(c.Create("seg", kSize, "RVK", dir.Path()));
    EXPECT_FALSE(c.AlreadyExisted());
    EXPECT_TRUE(AllZero(c.View(), kSize));
}

TEST_F(NamedSharedMemoryTest, RefusesBadNamesProgramsAndALargerSizeThanTheLiveSegment) {
    NamedSharedMemory m;
    // An empty name, the two dot names and names with a slash would not give a plain file inside
    // the folder.
    for (const char* name : {"", ".", "..", "a/b", "../escape"}) {
        SCOPED_TRACE(name);
        EXPECT_FALSE(m.Create(name, kSize, "RVK", dir.Path()));
    }
    // This program name has 17 characters and is refused as too long.
    EXPECT_FALSE(m.Create("seg", kSize, "a-name-of-sixteen", dir.Path()));
    EXPECT_FALSE(m.Create("seg", 0, "RVK", dir.Path()));
    ASSERT_TRUE(m.Create("seg", kSize, "RVK", dir.Path()));
    NamedSharedMemory bigger;
    // The live segment has 80 bytes, so asking for 81 fails and leaves the object closed, while
    // asking for 8 below is accepted.
    EXPECT_FALSE(bigger.Create("seg", kSize + 1, "RVK2", dir.Path()));
    EXPECT_FALSE(bigger.IsOpen());
    NamedSharedMemory smaller;
    EXPECT_TRUE(smaller.Create("seg", 8, "RVK2", dir.Path()));
}

TEST_F(NamedSharedMemoryTest, RegistersEachHolderWithItsProgramAndStartTime) {
    NamedSharedMemory m;
    ASSERT_TRUE(m.Create("seg", kSize, "RVK", dir.Path()));
    ChildProcess other([&](ChildProcess& self) {
        NamedSharedMemory mine;
        if (!mine.Create("seg", kSize, "RVK2", dir.Path())) return 1;
        self.Send(1);
        self.Receive();
        return 0;
    });
    ASSERT_EQ(other.Receive(), 1);
    // Read while the process lives, because the check after its end needs the same value and an
    // ended process has no start time to read. Process ids are reused; the start time tells two
    // processes with the same id apart.
    uint64_t start = ProcessStartTime(other.Pid());
    ASSERT_NE(start, 0u);
    EXPECT_TRUE(m.HasHolder(other.Pid(), start, "RVK2"));
    // Id and start time match, but the program doesn't: all three must agree.
    EXPECT_FALSE(m.HasHolder(other.Pid(), start, "RVK"));
    EXPECT_FALSE(m.HasHolder(other.Pid(), start + 1, "RVK2")); // an earlier process with that id
    EXPECT_TRUE(m.HasHolder(getpid(), ProcessStartTime(getpid()), "RVK"));
    other.Send(1);
    EXPECT_EQ(other.Wait(), 0);
    EXPECT_FALSE(m.HasHolder(other.Pid(), start, "RVK2"));
}

} // namespace
