/*
 * Takes documents, views and child frames through updating, retitling, messaging and closing, and
 * checks the outcome through the fixture's event log and the framework's own counts and titles.
 * Each test opens a document through the fixture's template, and some add further frames on the
 * same document. Tests that compare events clear the log just before the step they examine, since
 * opening a document logs events too. A frame's close box takes effect only when messages are
 * pumped, while OnCloseDocument has removed the frames by the time it returns.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "DocViewFixture.h"
#include "framework/Messages.h"

namespace docview {
namespace {

using testing::ElementsAre;

using DocumentTest = DocViewTest;

// The first call has no sender and reaches all three views in list order. The second names the
// middle view as sender, so only the first and third are told. The log shows hints in decimal:
// 0x30 is 48 and 0x8035 is 32821.
TEST_F(DocumentTest, UpdateAllViewsReachesEveryViewInOrderExceptTheSender) {
    CDocument* doc = m_template->OpenDocumentFile(nullptr);
    ASSERT_NE(doc, nullptr);
    ASSERT_NE(OpenAnotherFrame(doc), nullptr);
    ASSERT_NE(OpenAnotherFrame(doc), nullptr);
    const std::vector<TestView*> views = Views(doc);
    ASSERT_EQ(views.size(), 3u);
    const std::string a = std::to_string(views[0]->m_id);
    const std::string b = std::to_string(views[1]->m_id);
    const std::string c = std::to_string(views[2]->m_id);

    Events().clear();
    int object = 0;
    doc->UpdateAllViews(nullptr, 0x30, &object);
    doc->UpdateAllViews(views[1], 0x8035);
    EXPECT_THAT(Events(), ElementsAre("OnUpdate " + a + " from doc hint 48 object",
                                      "OnUpdate " + b + " from doc hint 48 object",
                                      "OnUpdate " + c + " from doc hint 48 object",
                                      "OnUpdate " + a + " from " + b + " hint 32821",
                                      "OnUpdate " + c + " from " + b + " hint 32821"));
}

// The first view destroys the second view's frame from inside OnUpdate, so the document's view
// list shrinks while UpdateAllViews is still walking it. The walk must go on to the third view
// without touching the destroyed one.
TEST_F(DocumentTest, AViewThatClosesAnotherFrameDuringAnUpdateSkipsTheClosedView) {
    CDocument* doc = m_template->OpenDocumentFile(nullptr);
    ASSERT_NE(doc, nullptr);
    ASSERT_NE(OpenAnotherFrame(doc), nullptr);
    ASSERT_NE(OpenAnotherFrame(doc), nullptr);
    std::vector<TestView*> views = Views(doc);
    // The ids are copied now because views[1] is a dangling pointer once the update has run.
    const std::string a = std::to_string(views[0]->m_id);
    const std::string b = std::to_string(views[1]->m_id);
    const std::string c = std::to_string(views[2]->m_id);
    views[0]->m_closeFrameOnHint = 7;
    views[0]->m_frameToClose = FrameOf(views[1]);

    Events().clear();
    doc->UpdateAllViews(nullptr, 7);
    EXPECT_THAT(Events(), ElementsAre("OnUpdate " + a + " from doc hint 7", "~TestView " + b,
                                      "OnUpdate " + c + " from doc hint 7"));
    EXPECT_EQ(doc->GetViewCount(), 2u);
    EXPECT_EQ(m_main->GetChildFrames().size(), 2u);
}

TEST_F(DocumentTest, CloseDestroysEveryFrameThenClearsAndDeletesTheDocumentOnce) {
    CDocument* doc = m_template->OpenDocumentFile(nullptr);
    ASSERT_NE(doc, nullptr);
    TestChildFrame* second = OpenAnotherFrame(doc);
    ASSERT_NE(second, nullptr);
    const std::vector<TestView*> views = Views(doc);
    // Handles are kept instead of pointers: the close frees the windows, but IsWindow can still be
    // asked about an old handle.
    const WindowHandle firstFrame = FrameOf(views[0])->GetSafeHwnd();
    const WindowHandle secondFrame = second->GetSafeHwnd();
    const WindowHandle firstView = views[0]->GetSafeHwnd();
    const std::string a = std::to_string(views[0]->m_id);
    const std::string b = std::to_string(views[1]->m_id);
    EXPECT_EQ(FrameOf(views[0])->GetWindowText(), "RVK1:1");
    EXPECT_EQ(second->GetWindowText(), "RVK1:2");

    Events().clear();
    // The second frame is logged as "RVK1" although its title was "RVK1:2" before: once the first
    // frame has gone it is the only one, and the number is dropped. "views=0" shows that the
    // contents are cleared after the last view has gone.
    doc->OnCloseDocument();
    // Automatic deletion is held off while the frames go, and back on for the deletion.
    EXPECT_THAT(Events(), ElementsAre("PreCloseFrame RVK1:1 held", "~TestView " + a + " held",
                                      "PreCloseFrame RVK1 held", "~TestView " + b + " held",
                                      "DeleteContents views=0", "~TestDoc"));
    EXPECT_EQ(TestDoc::s_destroyed, 1);
    EXPECT_TRUE(m_main->GetChildFrames().empty());
    EXPECT_FALSE(IsWindow(firstFrame));
    EXPECT_FALSE(IsWindow(secondFrame));
    EXPECT_FALSE(IsWindow(firstView));
    EXPECT_EQ(m_template->GetDocumentCount(), 0u);
    EXPECT_EQ(m_main->GetActiveDocument(), nullptr);
}

TEST_F(DocumentTest, ADocumentWithoutAutomaticDeletionLosesItsFramesButStays) {
    CDocument* doc = m_template->OpenDocumentFile(nullptr);
    ASSERT_NE(doc, nullptr);
    // From here the test owns the document and has to delete it.
    doc->m_bAutoDelete = false;
    Events().clear();
    doc->OnCloseDocument();
    EXPECT_EQ(TestDoc::s_destroyed, 0);
    EXPECT_EQ(doc->GetViewCount(), 0u);
    EXPECT_TRUE(m_main->GetChildFrames().empty());
    EXPECT_EQ(std::count(Events().begin(), Events().end(), "DeleteContents views=0"), 1);
    // Closing switches the flag off for a while, so it must put back the value it found, not
    // simply set it to true.
    EXPECT_FALSE(doc->m_bAutoDelete);
    // Deletion also takes the document off the template's list, which TearDown requires to be
    // empty.
    delete doc;
    EXPECT_EQ(TestDoc::s_destroyed, 1);
    EXPECT_EQ(m_template->GetDocumentCount(), 0u);
}

TEST_F(DocumentTest, ClosingFramesKeepsTheDocumentUntilItsLastFrameGoes) {
    CDocument* doc = m_template->OpenDocumentFile(nullptr);
    ASSERT_NE(doc, nullptr);
    TestChildFrame* first = FrameOf(FirstView(doc));
    TestChildFrame* second = OpenAnotherFrame(doc);
    ASSERT_NE(second, nullptr);

    // The close box: the frame goes once the event has been handled.
    second->close();
    // Still two: close() has only asked, and the frame goes during the pumping below.
    ASSERT_EQ(m_main->GetChildFrames().size(), 2u);
    WaitAndPumpMessages(20);
    ASSERT_EQ(m_main->GetChildFrames().size(), 1u);
    EXPECT_EQ(TestDoc::s_destroyed, 0);
    EXPECT_EQ(doc->GetViewCount(), 1u);
    EXPECT_EQ(first->GetWindowText(), "RVK1"); // the only frame again: no ":n"

    // This time the last view goes, and with automatic deletion on the document goes with it,
    // clearing its contents exactly once.
    Events().clear();
    first->close();
    WaitAndPumpMessages(20);
    EXPECT_TRUE(m_main->GetChildFrames().empty());
    EXPECT_EQ(TestDoc::s_destroyed, 1);
    EXPECT_EQ(std::count(Events().begin(), Events().end(), "DeleteContents views=0"), 1);
    EXPECT_EQ(m_template->GetDocumentCount(), 0u);
}

TEST_F(DocumentTest, TheTitleFollowsThePathAndRetitlesTheFrames) {
    CDocument* doc = m_template->OpenDocumentFile(nullptr);
    ASSERT_NE(doc, nullptr);
    TestChildFrame* frame = FrameOf(FirstView(doc));
    doc->SetTitle("Drive E:");
    EXPECT_EQ(frame->GetWindowText(), "Drive E:");
    doc->SetPathName("/home/op/tests/averylongtestname.rvk");
    EXPECT_EQ(doc->GetPathName(), "/home/op/tests/averylongtestname.rvk");
    EXPECT_EQ(doc->GetTitle(), "averylongtestname");
    EXPECT_EQ(frame->GetWindowText(), "averylongtestname");
    // Only the last point starts the extension; a name that begins with one has none.
    doc->SetPathName("/home/op/tests/batch.7.rvk");
    EXPECT_EQ(doc->GetTitle(), "batch.7");
    doc->SetPathName("/home/op/.rvk");
    EXPECT_EQ(doc->GetTitle(), ".rvk");

    // Neither a new title nor a new path counts as a modification. OnNewDocument then clears a
    // flag that was really set.
    EXPECT_FALSE(doc->IsModified());
    doc->SetModifiedFlag();
    EXPECT_TRUE(doc->IsModified());
    EXPECT_TRUE(doc->OnNewDocument());
    EXPECT_FALSE(doc->IsModified());
}

TEST_F(DocumentTest, ViewsAreWindowsThatMessagesReachUntilTheyAreGone) {
    CDocument* doc = m_template->OpenDocumentFile(nullptr);
    ASSERT_NE(doc, nullptr);
    TestView* view = FirstView(doc);
    const WindowHandle wnd = view->GetSafeHwnd();
    ASSERT_TRUE(PostMessage(wnd, WM_USER + 7));
    // The view answers 1 to a message, so 0 shows that the frame did not pass this one on to it.
    // The list below confirms it by holding only the posted WM_USER + 7.
    EXPECT_EQ(SendMessage(FrameOf(view)->GetSafeHwnd(), WM_USER + 8), 0);
    WaitAndPumpMessages(20);
    EXPECT_THAT(view->m_messages, ElementsAre(WM_USER + 7));

    ASSERT_TRUE(PostMessage(wnd, WM_USER + 9)); // still queued when the document closes
    doc->OnCloseDocument();
    // The queued message now has no window to go to, and pumping must drop it without calling the
    // deleted view.
    WaitAndPumpMessages(20);
    EXPECT_FALSE(PostMessage(wnd, WM_USER + 10));
}

} // namespace
} // namespace docview
