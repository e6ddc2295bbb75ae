// A CUE/BIN image served by the emulator reads, through the analyzer's full-TOC command, to
// the same track starts and types as libcdio's cd-info reads from the image itself.
#include "CueImage.h"
#include "CRVKDevice.h"
#include "CScsiDevice.h"
#include "CScsiDeviceList.h"
#include "EmulatorProcess.h"
#include "aspi/ManagerLibrary.h"
#include "framework/MessageBoxScript.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <gtest/gtest.h>
#include <map>
#include <regex>
#include <string>
#include <unistd.h>
#include <vector>

using namespace cueimage;

TEST(CueImage, TocAgreesWithCdInfo) {
    if (std::system("command -v cd-info >/dev/null 2>&1") != 0) GTEST_SKIP() << "no cd-info";
    // mkdtemp writes the final name into this array, so it cannot be a string literal.
    char folderTemplate[] = "/tmp/rvk-cue-XXXXXX";
    ASSERT_NE(mkdtemp(folderTemplate), nullptr);
    const std::string folder = folderTemplate;
    const std::string cue = WriteImage(folder);
    std::map<int, TrackStart> expected = ReadWithCdInfo(cue);
    ASSERT_EQ(expected.size(), 3u);

    rvk::framework::MessageBoxScript boxes;
    {
        rvk::emulator::EmulatorProcess emulator;
        ASSERT_TRUE(emulator.Started()) << emulator.StartError();
        // rfind with position 0 gives 0 only when the answer begins with "error"; any other answer
        // passes.
        ASSERT_NE(emulator.Ctl({"disc", "D", "swap", cue}).rfind("error", 0), 0u);
        // Static, because their addresses are handed over below and a failed ASSERT returns before
        // they are withdrawn.
        static char letters[29];
        static int count;
        std::snprintf(letters, sizeof letters, "%s", rvk::aspi::CdromDriveLetters().c_str());
        count = int(std::strlen(letters));
        CScsiDevice::SetCdromLetters(letters, &count);
        CScsiDeviceList list(true, 5, false);
        CRVKDevice analyzer(rvk::serial::kInvalidPort);
        ASSERT_EQ(analyzer.Attach(list.GetDevice(0)), 0u);
        // Allows the drive about 4 s, 40 tries 100 ms apart, to become ready after the disc swap.
        for (int i = 0; i < 40 && analyzer.TestUnitReady() != 0; ++i)
            usleep(100000);

        uint8_t toc[1203];
        uint32_t length = 0;
        ASSERT_EQ(analyzer.ReadFullToc(1, toc, sizeof toc, &length), 0u);
        std::map<int, TrackStart> served;
        // The length does not count its own two bytes, hence the + 2. With 46 the data end at 48,
        // so the eleven-byte descriptors start at 4, 15, 26 and 37. The minimum keeps reads inside
        // the buffer.
        for (uint32_t at = 4; at + 11 <= std::min<uint32_t>(length + 2, sizeof toc); at += 11) {
            const uint8_t* d = toc + at;
            int point = Bcd(d[3]);
            // Points outside 1 to 99 describe the session, not a track.
            if (point < 1 || point > 99) continue;
            // Turns minutes, seconds and frames into a block address, 75 frames to the second.
            // 00:02:00 gives 2 * 75 - 150 = 0.
            int lba = (Bcd(d[8]) * 60 + Bcd(d[9])) * 75 + Bcd(d[10]) - 150;
            // Bit 0x04 of the control field marks a data track.
            served[point] = {lba, (d[1] & 0x04) != 0};
        }
        EXPECT_EQ(served, expected);
        CScsiDevice::SetCdromLetters(nullptr, nullptr);
    }
    // rmdir removes only an empty folder, so both files go first.
    std::remove((folder + "/image.bin").c_str());
    std::remove(cue.c_str());
    rmdir(folder.c_str());
}
