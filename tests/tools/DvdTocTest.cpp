// The table of contents of DVDs as disc identification reads them on scripted drive replies:
// one layer, two on parallel paths, two on opposite paths.
#include <gtest/gtest.h>

#include <QPlainTextEdit>
#include <QPushButton>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "CRVKDevice.h"
#include "CRVKDoc.h"
#include "CScsiDevice.h"
#include "CScsiDeviceList.h"
#include "CTOCView.h"
#include "DiscFixtures.h"
#include "FakeDocumentContext.h"
#include "MediaMode.h"
#include "ScriptedFixture.h"
#include "aspi/Aspi.h"
#include "framework/MessageBoxScript.h"

using discbytes::Layer;

namespace {

class DvdToc : public ScriptedTest {
protected:
    void SetUp() override {
        ScriptedTest::SetUp();
        // The adapter and the drive must be in place before the device list is built, as Read
        // takes device 0 from that list.
        m.AddAdapter(7, 8);
        auto inquiry = MakeInquiry(5, "VARNET  ", "RVK CD ANALYZER ", "2.40");
        m.AddDevice(0, 0, 0, inquiry.data());
        m.DefaultGood(1);
        list = std::make_unique<CScsiDeviceList>(true, 5, false);
        MediaMode = kMediaDvd;
    }
    void TearDown() override {
        MediaMode = kMediaCd;
        // The list goes before the base class takes down the scripted layer it was built on.
        list.reset();
        ScriptedTest::TearDown();
    }
    // A document that read session 1 of a DVD with these layer descriptors.
    std::unique_ptr<CRVKDoc> Read(const std::vector<std::vector<uint8_t>>& descriptors) {
        auto doc = std::make_unique<CRVKDoc>();
        doc->m_bAutoDelete = false;
        doc->m_pDevice = new CRVKDevice(rvk::serial::kInvalidPort);
        EXPECT_EQ(doc->m_pDevice->Attach(list->GetDevice(0)), 0u);
        const uint8_t info[8] = {0, 32, 0x0E, 1, 1, 1, 1, 0};
        // The disc information is put straight into the document, so no reply is queued for it.
        std::memcpy(doc->DvdDiscInformation, info, sizeof info);
        uint8_t profile[8] = {0, 0, 0, 0, 0, 0, 0, 0x11};
        Queue(DataReply(0x46, profile, sizeof profile));
        uint8_t small[8] = {};
        Queue(DataReply(0xAD, small, sizeof small)); // copyright
        Queue(DataReply(0xAD, small, sizeof small)); // manufacturer
        for (const auto& d : descriptors)
            Queue(DataReply(0xAD, d.data(), uint32_t(d.size())));
        uint8_t track[36] = {};
        track[26] = 0x10; // 4096 sectors (big-endian at 24)
        Queue(DataReply(0x52, track, sizeof track));
        // This is an EXPECT because a fatal ASSERT cannot be used in a function that returns a
        // value.
        EXPECT_TRUE(doc->ParseToc(1));
        return doc;
    }
    void Queue(const ScriptedReply& reply) { m.QueueReply(&reply); }

    FakeDocumentContext program;
    std::unique_ptr<CScsiDeviceList> list;
    rvk::framework::MessageBoxScript boxes;
};

} // namespace

TEST_F(DvdToc, EachLayoutAsTheViewShowsIt) {
    // With one layer the length shown is the 4096 of the track reply, not the 2000 sectors of the
    // descriptor. With two, the descriptors decide: on parallel paths first to first + 999 gives
    // 1000, and the second layer starts again at 0 with 500. On opposite paths the second layer's
    // end is passed as a complement, masked to 24 bits.
    const uint32_t first = 0x30000;
    const struct {
        const char* name;
        std::vector<std::vector<uint8_t>> descriptors;
        const char* text;
    } cases[] = {
        {"one layer",
         {Layer(0x00, first, first + 1999, 0)},
         "\t01\t01\t0       \t4096    \tdata\nLeadOut:\t4096\n\n"},
        {"parallel",
         {Layer(0x20, first, first + 999, 0), Layer(0x20, first, first + 499, 0)},
         "\t01\t01\t0       \t1000    \tdata\t\nLeadOutL0:\t1000\n"
         "\t01\t02\t0       \t500     \tdata\t\nLeadOutL1:\t500\n"},
        {"opposite",
         {Layer(0x30, first, ~(first + 600) & 0xFFFFFF, first + 999)},
         "\t01\t01\t0       \t1000    \tdata\t\nMiddleZone:\n"
         "\t01\t02\t1000    \t401     \tdata\t\nLeadOut:\t1400\n"},
    };
    for (const auto& c : cases) {
        std::unique_ptr<CRVKDoc> doc = Read(c.descriptors);
        CTOCView view;
        doc->AddView(&view);
        view.OnInitialUpdate();
        EXPECT_EQ(view.m_text->toPlainText().toStdString(), c.text) << c.name;
        EXPECT_FALSE(view.m_isrcButton->isEnabled());
        // The view lives on the stack, so it is detached before the document closes and before it
        // is destroyed at the end of the pass.
        doc->RemoveView(&view);
        doc->OnCloseDocument();
    }
    EXPECT_EQ(boxes.Count(), 0u);
}
