// A drive object that could not get its transfer buffer is never used by the document.
#include "AspiEntryPoints.h"
#include "CRVKDoc.h"
#include "CScsiDevice.h"
#include "CScsiDeviceList.h"
#include "FakeDocumentContext.h"
#include "ScriptedFixture.h"
#include "framework/MessageBoxScript.h"

TEST_F(ScriptedTest, DriveWithoutItsBufferIsNotOpened) {
    m.AddAdapter(7, 8);
    auto inquiry = MakeInquiry(5, "VARNET  ", "RVK CD ANALYZER ", "2.40");
    m.AddDevice(0, 0, 0, inquiry.data());
    CScsiDeviceList list(true, 5, false);
    ASSERT_EQ(list.m_deviceCount, 1u);
    FakeDocumentContext program;
    program.records[0] = list.GetDevice(0);
    program.analyzerCount = 1;
    program.letters[0] = 'D';
    // Set after the device list is built, so the one failed allocation falls into the document's
    // construction below and not into the search for drives.
    m.FailBuffers(1);

    rvk::framework::MessageBoxScript boxes;
    auto doc = std::make_unique<CRVKDoc>();
    // The unique_ptr owns the document; if closing it also deleted it, the reset at the end would
    // delete it a second time.
    doc->m_bAutoDelete = false;
    EXPECT_EQ(boxes.Texts(),
              (std::vector<std::string>{"Cannot allocate memory", "Cannot Open Device",
                                        "Drive Init Failed!"}));
    // The document gives up the drive by setting the program's analyzer count back to zero.
    EXPECT_EQ(program.analyzerCount, 0);
    EXPECT_FALSE(program.driveCommandsEnabled);
    EXPECT_EQ(doc->DiscPollTimer, 0u); // no timers run with it

    doc->OnCloseDocument();
    doc.reset();
}
