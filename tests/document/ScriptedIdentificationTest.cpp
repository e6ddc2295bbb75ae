// Steps of disc identification on scripted drive replies: the media id of a recordable DVD
// from its pre-recorded or ADIP information, DVD-Video by its root folder, the read speed.
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "CRVKDevice.h"
#include "CRVKDoc.h"
#include "CScsiDevice.h"
#include "CScsiDeviceList.h"
#include "DiscFixtures.h"
#include "DiscInfoBlock.h"
#include "MediaMode.h"
#include "ScriptedFixture.h"
#include "aspi/Aspi.h"
#include "framework/MessageBoxScript.h"

namespace {

class ScriptedIdentificationTest : public ScriptedTest {
protected:
    void Queue(const ScriptedReply& reply) { m.QueueReply(&reply); }
    // The format byte of the last READ DVD STRUCTURE sent, or -1.
    int LastStructureFormat() const {
        int format = -1;
        for (const ScriptedLogEntry& e : m.Log(SC_EXEC_SCSI_CMD))
            if (e.cdb[0] == 0xAD) format = e.cdb[7];
        return format;
    }
    void SetUp() override {
        ScriptedTest::SetUp();
        m.AddAdapter(7, 8);
        auto inquiry = MakeInquiry(5, "VARNET  ", "RVK CD ANALYZER ", "2.40");
        m.AddDevice(0, 0, 0, inquiry.data());
        m.DefaultGood(1);
        list = std::make_unique<CScsiDeviceList>(true, 5, false);
        doc = std::make_unique<CRVKDoc>(); // no analyzer: the document opens no drive itself
        doc->m_bAutoDelete = false;
        doc->m_pDevice = new CRVKDevice(rvk::serial::kInvalidPort);
        ASSERT_EQ(doc->m_pDevice->Attach(list->GetDevice(0)), 0u);
    }
    void TearDown() override {
        doc->OnCloseDocument();
        doc.reset();
        list.reset();
        ScriptedTest::TearDown();
    }
    std::unique_ptr<CScsiDeviceList> list;
    std::unique_ptr<CRVKDoc> doc;
    rvk::framework::MessageBoxScript boxes;
};

TEST_F(ScriptedIdentificationTest, MediaIdFromAdipOrPrerecordedInformation) {
    uint8_t adip[40] = {};
    std::memcpy(adip + 23, "MCC", 3); // the maker's id ends at its first zero byte
    std::memcpy(adip + 31, "004", 3);
    adip[34] = 1;
    doc->DiscInfo.DiscType = 27; // DVD+R
    Queue(DataReply(0xAD, adip, sizeof adip));
    EXPECT_TRUE(doc->ReadDvdMediaId());
    EXPECT_STREQ(doc->DiscInfo.MediaId, "MCC 004 001");
    EXPECT_EQ(LastStructureFormat(), 0x11);

    uint8_t pre[40] = {};
    std::memcpy(pre + 21, "CMC MA", 6);
    std::memcpy(pre + 29, "G. AE1", 6);
    doc->DiscInfo.DiscType = 17; // DVD-R
    Queue(DataReply(0xAD, pre, sizeof pre));
    EXPECT_TRUE(doc->ReadDvdMediaId());
    EXPECT_STREQ(doc->DiscInfo.MediaId, "CMC MAG. AE1");
    EXPECT_EQ(LastStructureFormat(), 0x0E);

    ScriptedReply refused = SenseReply(5, 0x24, 0);
    refused.opcode = 0xAD;
    m.QueueReply(&refused);
    EXPECT_FALSE(doc->ReadDvdMediaId());
    EXPECT_STREQ(doc->DiscInfo.MediaId, "UNREADABLE");
}

TEST_F(ScriptedIdentificationTest, VideoFolderInTheRoot) {
    uint8_t root[96] = {};
    std::memcpy(root + 67, "VIDEO_TS", 8);
    doc->DiscInfo.FileSystem = 2;
    Queue(DataReply(0x28, root, sizeof root));
    doc->DetectDvdVideo();
    EXPECT_EQ(doc->DiscInfo.FileSystem, 16);

    std::memset(root, 0, sizeof root);
    std::memcpy(root + 67, "AUDIO_TS", 8);
    doc->DiscInfo.FileSystem = 2;
    Queue(DataReply(0x28, root, sizeof root));
    doc->DetectDvdVideo();
    EXPECT_EQ(doc->DiscInfo.FileSystem, 2);
}

using discbytes::Layer;

TEST_F(ScriptedIdentificationTest, DvdLayersOnParallelAndOppositePaths) {
    struct Case {
        const char* name;
        uint8_t layers;
        std::vector<std::vector<uint8_t>> descriptors; // layer 0, then layer 1 when read
        uint32_t layer0End, dataAreaEnd;
    };
    const uint32_t first = 0x30000;
    const std::vector<Case> cases = {
        {"one layer", 0x00, {Layer(0x00, first, first + 1999, 0)}, 2000, 2000},
        {"parallel",
         0x20,
         {Layer(0x20, first, first + 999, 0), Layer(0x20, first, first + 499, 0)},
         1000,
         1500},
        {"opposite",
         0x30,
         {Layer(0x30, first, ~(first + 600) & 0xFFFFFF, first + 999)},
         1000,
         1400},
    };
    MediaMode = 2;
    for (const Case& c : cases) {
        const uint8_t info[8] = {0, 32, 0x0E, 1, 1, 1, 1, 0};
        std::memcpy(doc->DvdDiscInformation, info, sizeof info);
        uint8_t profile[8] = {0, 0, 0, 0, 0, 0, 0, 0x11};
        Queue(DataReply(0x46, profile, sizeof profile));
        uint8_t small[8] = {};
        Queue(DataReply(0xAD, small, sizeof small)); // format 1
        Queue(DataReply(0xAD, small, sizeof small)); // format 5
        for (const auto& d : c.descriptors)
            Queue(DataReply(0xAD, d.data(), uint32_t(d.size())));
        uint8_t track[36] = {};
        track[26] = 0x10; // 4096 sectors in the track (big-endian at 24)
        Queue(DataReply(0x52, track, sizeof track));
        doc->ParseToc(1);
        EXPECT_EQ(boxes.Count(), 0u) << c.name;
        EXPECT_EQ(doc->DiscInfo.DiscType, 0x11) << c.name;
        EXPECT_EQ(doc->Layer0End, c.layer0End) << c.name;
        EXPECT_EQ(doc->DataAreaEnd, c.dataAreaEnd) << c.name;
        EXPECT_EQ(doc->DiscInfo.SectorCount, c.dataAreaEnd) << c.name;
        EXPECT_EQ(doc->SessionTable[0].Start, 4096u) << c.name;
        EXPECT_EQ(doc->DvdPhysicalFormat[6], c.layers) << c.name;
    }
    // The physical format that cannot be read after three tries: its sense, and the step ends.
    ScriptedReply refused = SenseReply(5, 0x30, 2, 3);
    refused.opcode = 0xAD;
    uint8_t small[8] = {};
    Queue(DataReply(0xAD, small, sizeof small));
    Queue(DataReply(0xAD, small, sizeof small));
    m.QueueReply(&refused);
    doc->DiscInfo.DiscPresent = 0;
    doc->ParseToc(1);
    EXPECT_EQ(boxes.Count(), 1u);
    EXPECT_EQ(doc->DiscInfo.DiscPresent, 0);
    MediaMode = 1;
}

TEST_F(ScriptedIdentificationTest, ReadSpeedByDiscKind) {
    struct Case {
        int mediaMode;
        uint32_t speed;
        // The physical format's book byte and layer byte (after its 4-byte header).
        uint8_t kind, dataMode, discType, bookByte, layerByte;
        uint32_t expected;
    };
    const Case cases[] = {
        // CD: the top speeds only for audio, CD Enhanced, Mixed Mode and Mode 1 data.
        {1, 5, kDiscKindData, 0x20, 0, 0, 0, 4},
        {1, 6, kDiscKindData, 0x10, 0, 0, 0, 6},
        {1, 5, kDiscKindAudio, 0, 0, 0, 0, 5},
        {1, 5, kDiscKindMixedMode, 0x20, 0, 0, 0, 5},
        {1, 4, kDiscKindData, 0x20, 0, 0, 0, 4},
        // DVD: +R DL and two-layer DVD-R at 2; recordable books and +RW at 3.
        {2, 5, 0, 0, 43, 0, 0, 2},
        {2, 5, 0, 0, 0, 0x20, 0x20, 2},
        {2, 5, 0, 0, 0, 0x20, 0, 3},
        {2, 5, 0, 0, 26, 0x00, 0, 3},
        {2, 5, 0, 0, 0, 0x00, 0x20, 3},
        {2, 5, 0, 0, 0, 0x00, 0, 5},
    };
    for (const Case& c : cases) {
        MediaMode = c.mediaMode;
        doc->m_pDevice->m_speedIndex = c.speed;
        doc->DiscInfo.DiscKind = c.kind;
        doc->DiscInfo.DiscType = c.discType;
        doc->TrackTable[0][0].DataMode = c.dataMode;
        std::memset(doc->DvdPhysicalFormat, 0, sizeof doc->DvdPhysicalFormat);
        doc->DvdPhysicalFormat[4] = c.bookByte;
        doc->DvdPhysicalFormat[6] = c.layerByte;
        doc->SelectReadSpeed();
        EXPECT_EQ(doc->m_pDevice->m_speedIndex, c.expected) << &c - cases;
        EXPECT_EQ(doc->DiscInfo.ReadSpeed, c.expected);
    }
    MediaMode = 1;
}

using discbytes::CdrAtip;
using discbytes::OneTrackToc;

TEST_F(ScriptedIdentificationTest, ReadsThatEndWithoutADisc) {
    // What the drive answers to the table of contents and the reads after it, and how the
    // read ends: 8 unreadable (kept by the drive until the disc goes), 0 no disc (the next
    // poll reads whatever disc is there), 1 ready.
    struct Case {
        const char* name;
        std::vector<ScriptedReply> replies;
        uint32_t state;
        uint8_t sessionCount;
        uint32_t sectorCount, start, stop;
        size_t boxes;
    };
    const std::vector<uint8_t> toc = OneTrackToc(1), first = OneTrackToc(2), atip = CdrAtip();
    auto data = [](uint8_t opcode, const std::vector<uint8_t>& bytes, uint32_t length = 0) {
        return DataReply(opcode, bytes.data(), length ? length : uint32_t(bytes.size()));
    };
    auto sense = [](uint8_t key, uint8_t asc) {
        ScriptedReply r = SenseReply(key, asc, 0);
        r.opcode = 0x43;
        return r;
    };
    ScriptedReply recovered = sense(1, 0x17), noSense = sense(0, 0);
    const uint8_t header[4] = {0, 2, 1, 1};
    const uint32_t leadOut = 10 * 60 * 75;
    const std::vector<Case> cases = {
        // Good status without the A0, A1 and A2 entries: nothing was read.
        {"empty", {DataReply(0x43, header, 0)}, 8, 0, 0, 0, 0, 0},
        {"length only", {DataReply(0x43, header, 2)}, 8, 0, 0, 0, 0, 0},
        {"header only", {DataReply(0x43, header, 4)}, 8, 0, 0, 0, 0, 0},
        {"A0 alone", {data(0x43, toc, 15)}, 8, 0, 0, 0, 0, 0},
        {"recovered error, no data", {recovered}, 8, 0, 0, 0, 0, 0},
        {"no sense, no data", {noSense}, 8, 0, 0, 0, 0, 0},
        // The disc pulled after its table of contents, or after the first session's.
        {"pulled before the ATIP",
         {data(0x43, toc), data(0x43, {}), sense(2, 0x3A)},
         0,
         0,
         0,
         0,
         0,
         0},
        {"pulled before session 2",
         {data(0x43, first), data(0x43, {}), sense(2, 0x3A)},
         0,
         0,
         0,
         0,
         0,
         1},
        // Swapped: the medium changed before its ATIP, which now is another disc's.
        {"swapped before the ATIP",
         {data(0x43, toc), data(0x43, {}), sense(6, 0x28), data(0x43, atip)},
         0,
         0,
         0,
         0,
         0,
         0},
        // Session 2 unreadable: the disc is what session 1 holds.
        {"session 2 unreadable",
         {data(0x43, first), data(0x43, {}), sense(3, 0x11)},
         1,
         1,
         leadOut - 150,
         150,
         leadOut,
         1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (const ScriptedReply& r : c.replies)
            Queue(r);
        doc->m_pDevice->m_state = 2;             // the poll's new disc
        doc->StartAt = 150, doc->StopAt = 99999; // the disc before
        const size_t before = boxes.Count();
        doc->ReadDiscInfo();
        EXPECT_EQ(doc->TestState, c.state);
        EXPECT_EQ(doc->m_pDevice->m_state, c.state == 1 ? 2u : c.state);
        EXPECT_EQ(doc->DiscInfo.DiscPresent, c.state == 1 ? 1 : 0);
        EXPECT_EQ(doc->DiscInfo.SessionCount, c.sessionCount);
        EXPECT_EQ(doc->DiscInfo.SectorCount, c.sectorCount);
        EXPECT_EQ(doc->StartAt, c.start);
        EXPECT_EQ(doc->StopAt, c.stop);
        EXPECT_EQ(boxes.Count() - before, c.boxes);
        EXPECT_EQ(NewDiscPosted, 0u);
        TearDown();
        SetUp();
    }
}

TEST_F(ScriptedIdentificationTest, OnlyAnIllegalRequestMakesABlankDisc) {
    const std::vector<uint8_t> atip = CdrAtip();
    const std::pair<ScsiResult, bool> cases[] = {
        {SCSI_ILLEGAL_REQUEST, true},
        {SCSI_UNKNOWN, false}, // not a drive's refusal at all
        {SCSI_NOT_READY, false},
    };
    for (const auto& [result, blank] : cases) {
        Queue(DataReply(0x43, atip.data(), uint32_t(atip.size())));
        EXPECT_EQ(doc->IsBlankDisc(result), blank) << std::hex << result;
    }
}

} // namespace
