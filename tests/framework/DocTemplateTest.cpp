/*
 * Checks how document templates turn a resource string and three runtime classes into a document,
 * its child frame and its view, and how a manager picks the template for a file. The fixture
 * supplies a template and a main frame, and the shared Events() log shows the order of creation,
 * update and activation. TestDoc::s_destroyed and s_failNew are static, so within a test the
 * destroyed count adds up and the failure switch has to be turned off again.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QWidget>

#include "DocViewFixture.h"
#include "framework/CDocManager.h"
#include "framework/FileDialogScript.h"
#include "framework/MessageBoxScript.h"

namespace docview {
namespace {

using testing::Contains;
using testing::ElementsAre;
using testing::Not;
using testing::StartsWith;

TEST(DocStringTest, FieldsOfTheResourceString) {
    struct Case {
        const char* strings;
        CDocTemplate::DocStringIndex index;
        bool present;
        const char* text;
    };
    // Fields are separated by newlines and counted from 0. "Title\nDoc" has fields 0 and 1, so
    // docName is found and fileNewName is reported missing. "\n\n\n" has four empty fields, and
    // filterName, the last of them, is still present. An empty string has one empty field, the
    // window title.
    const Case cases[] = {
        {kRvkStrings, CDocTemplate::windowTitle, true, ""},
        {kRvkStrings, CDocTemplate::docName, true, "RVK"},
        {kRvkStrings, CDocTemplate::fileNewName, true, "Test"},
        {kRvkStrings, CDocTemplate::filterName, true, "RVK Files (*.rvk)"},
        {kRvkStrings, CDocTemplate::filterExt, true, ".rvk"},
        {kRvkStrings, CDocTemplate::regFileTypeId, true, "RVKData"},
        {kRvkStrings, CDocTemplate::regFileTypeName, true, "RVK Test"},
        {kYrnStrings, CDocTemplate::filterExt, true, ".yrn"},
        {kYrnStrings, CDocTemplate::regFileTypeName, true, "YRN Test"},
        {"Title\nDoc", CDocTemplate::docName, true, "Doc"},
        {"Title\nDoc", CDocTemplate::fileNewName, false, ""},
        {"Title\nDoc", CDocTemplate::regFileTypeName, false, ""},
        {"", CDocTemplate::windowTitle, true, ""},
        {"\n\n\n", CDocTemplate::filterName, true, ""},
    };
    for (const Case& c : cases) {
        CMultiDocTemplate docTemplate(c.strings, RUNTIME_CLASS(TestDoc),
                                      RUNTIME_CLASS(TestChildFrame), RUNTIME_CLASS(TestView));
        // The old content proves that a missing field also clears the string.
        std::string text = "stale";
        EXPECT_EQ(docTemplate.GetDocString(text, c.index), c.present)
            << testing::PrintToString(c.strings) << " field " << c.index;
        EXPECT_EQ(text, c.text) << testing::PrintToString(c.strings) << " field " << c.index;
    }
}

TEST(DynamicCreationTest, ClassesAreFoundAndCreatedByName) {
    EXPECT_EQ(CRuntimeClass::FromName("TestDoc"), RUNTIME_CLASS(TestDoc));
    EXPECT_EQ(CRuntimeClass::FromName("CMDIChildWnd"), RUNTIME_CLASS(CMDIChildWnd));
    // Names are matched with their case.
    EXPECT_EQ(CRuntimeClass::FromName("testdoc"), nullptr);
    EXPECT_EQ(CRuntimeClass::FromName("NoSuchClass"), nullptr);
    EXPECT_EQ(CRuntimeClass::CreateObject("NoSuchClass"), nullptr);
    // Known but not creatable.
    EXPECT_EQ(CRuntimeClass::CreateObject("CDocument"), nullptr);
    EXPECT_EQ(CRuntimeClass::CreateObject("CView"), nullptr);

    // The caller owns what CreateObject returns, hence the unique_ptr.
    std::unique_ptr<CObject> doc(CRuntimeClass::CreateObject("TestDoc"));
    ASSERT_NE(doc, nullptr);
    EXPECT_STREQ(doc->GetRuntimeClass()->m_lpszClassName, "TestDoc");
    EXPECT_TRUE(doc->IsKindOf(RUNTIME_CLASS(CDocument)));
    EXPECT_FALSE(doc->IsKindOf(RUNTIME_CLASS(CView)));
    // Keeps the document from deleting itself, since the unique_ptr already owns it.
    dynamic_cast<CDocument*>(doc.get())->m_bAutoDelete = false;

    std::unique_ptr<CObject> view(CRuntimeClass::CreateObject("TestView"));
    ASSERT_NE(view, nullptr);
    EXPECT_TRUE(view->IsKindOf(RUNTIME_CLASS(CViewWidget)));
    EXPECT_TRUE(view->IsKindOf(RUNTIME_CLASS(CView)));
    // The object is held as a CObject, so the cast goes across to its widget side and needs the
    // runtime type.
    EXPECT_NE(dynamic_cast<QWidget*>(view.get()), nullptr);
    EXPECT_TRUE(RUNTIME_CLASS(TestChildFrame)->IsDerivedFrom(RUNTIME_CLASS(CFrameWnd)));
    EXPECT_FALSE(RUNTIME_CLASS(CFrameWnd)->IsDerivedFrom(RUNTIME_CLASS(TestChildFrame)));
}

using DocTemplateTest = DocViewTest;

TEST_F(DocTemplateTest, ANewDocumentComesWithItsFrameAndAnInitiallyUpdatedView) {
    // A null path, like the empty one further down, asks for a new document instead of a file.
    CDocument* doc = m_template->OpenDocumentFile(nullptr);
    ASSERT_NE(doc, nullptr);
    EXPECT_NE(dynamic_cast<TestDoc*>(doc), nullptr);
    EXPECT_EQ(doc->GetDocTemplate(), m_template.get());
    EXPECT_EQ(m_template->GetDocumentCount(), 1u);
    ASSERT_EQ(doc->GetViewCount(), 1u);
    TestView* view = FirstView(doc);
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->GetDocument(), doc);
    TestChildFrame* frame = FrameOf(view);
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(frame->GetMDIFrame(), m_main.get());
    EXPECT_EQ(frame->GetActiveView(), view);
    EXPECT_EQ(frame->widget(), view);
    EXPECT_EQ(view->m_initialUpdates, 1);
    EXPECT_FALSE(view->m_frameVisibleAtInitialUpdate); // updated before it is shown
    EXPECT_TRUE(frame->isVisible());
    EXPECT_EQ(doc->GetTitle(), "RVK1");
    EXPECT_EQ(frame->GetWindowText(), "RVK1");
    // The id is taken from the view, so the expected lines hold whatever number it got.
    const std::string id = std::to_string(view->m_id);
    // The count of 1 in DeleteContents shows that the frame and view are made before the document
    // is initialised. The initial update then reaches the view through OnUpdate with no sending
    // view and hint 0, and activation comes last.
    EXPECT_THAT(Events(),
                ElementsAre("OnNewDocument", "DeleteContents views=1",
                            "OnInitialUpdate " + id + " doc", "OnUpdate " + id + " from doc hint 0",
                            "activate RVK1 (RVK1 over none)"));

    CDocument* next = m_template->OpenDocumentFile("");
    ASSERT_NE(next, nullptr);
    // The number in the title goes on counting within the template.
    EXPECT_EQ(next->GetTitle(), "RVK2");
    EXPECT_EQ(m_template->GetDocumentCount(), 2u);
    EXPECT_EQ(m_main->GetChildFrames().size(), 2u);
}

TEST_F(DocTemplateTest, AFileIsLoadedIntoANewDocumentNamedAfterIt) {
    CDocument* doc = m_template->OpenDocumentFile("/data/t1.rvk", false);
    ASSERT_NE(doc, nullptr);
    EXPECT_EQ(Events().front(), "OnOpenDocument /data/t1.rvk");
    EXPECT_EQ(doc->GetPathName(), "/data/t1.rvk");
    // The title drops the folder and the extension.
    EXPECT_EQ(doc->GetTitle(), "t1");
    TestView* view = FirstView(doc);
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->m_initialUpdates, 1);
    EXPECT_EQ(FrameOf(view)->GetWindowText(), "t1");
    EXPECT_FALSE(FrameOf(view)->isVisible()); // not asked to show
}

TEST_F(DocTemplateTest, ANewDocumentInPlaceOfALoadedFileIsNeverSavedOverIt) {
    // A document that loaded a file and then starts anew (a new disc) forgets the file: a
    // save of the new data must not land on it unasked.
    CDocument* doc = m_template->OpenDocumentFile("/data/t1.rvk");
    ASSERT_NE(doc, nullptr);
    ASSERT_TRUE(doc->DoFileSave());
    // Starting anew on the same object must clear the path that the load had set.
    ASSERT_TRUE(doc->OnNewDocument());
    EXPECT_EQ(doc->GetPathName(), "");
    doc->SetModifiedFlag();
    // Clears the log, as the save above may have left an OnSaveDocument line that the check below
    // would find.
    Events().clear();
    // The scripts answer the message box and the file dialog, so both must be in place before
    // SaveModified() runs.
    MessageBoxScript script;
    script.Answer(IDYES);
    // Yes asks for a file (cancelled here) in place of the one loaded before.
    FileDialogScript dialogs;
    dialogs.Cancel();
    doc->SaveModified();
    EXPECT_EQ(script.Count(), 1u);
    EXPECT_EQ(dialogs.Requests().size(), 1u);
    EXPECT_THAT(Events(), Not(Contains(StartsWith("OnSaveDocument"))));
    // A cancelled dialog leaves the data unsaved, so the modified flag has to stay set.
    EXPECT_TRUE(doc->IsModified());
}

TEST_F(DocTemplateTest, AFailedOpenLeavesNoDocumentAndNoFrame) {
    EXPECT_EQ(m_template->OpenDocumentFile("/data/missing.rvk"), nullptr);
    // s_destroyed rises by one with each failed open in this test, which shows that the half-made
    // document is deleted and not leaked.
    EXPECT_EQ(TestDoc::s_destroyed, 1);
    EXPECT_EQ(m_template->GetDocumentCount(), 0u);
    EXPECT_TRUE(m_main->GetChildFrames().empty());

    TestDoc::s_failNew = true;
    EXPECT_EQ(m_template->OpenDocumentFile(nullptr), nullptr);
    EXPECT_EQ(TestDoc::s_destroyed, 2);
    EXPECT_TRUE(m_main->GetChildFrames().empty());
    // Reset so that the next open fails because of its view class and not here again.
    TestDoc::s_failNew = false;

    // A view class that is no view: the frame cannot be made.
    CMultiDocTemplate broken(kRvkStrings, RUNTIME_CLASS(TestDoc), RUNTIME_CLASS(TestChildFrame),
                             RUNTIME_CLASS(CMDIChildWnd));
    EXPECT_EQ(broken.OpenDocumentFile(nullptr), nullptr);
    EXPECT_EQ(TestDoc::s_destroyed, 3);
    EXPECT_EQ(broken.GetDocumentCount(), 0u);
    EXPECT_TRUE(m_main->GetChildFrames().empty());

    // No main frame to open frames in.
    m_main.reset();
    // This case stands last because the main frame is gone after it.
    EXPECT_EQ(m_template->OpenDocumentFile(nullptr), nullptr);
    EXPECT_EQ(TestDoc::s_destroyed, 4);
}

TEST_F(DocTemplateTest, TheActiveDocumentFollowsTheActiveChildFrame) {
    CDocument* first = m_template->OpenDocumentFile(nullptr);
    CDocument* second = m_template->OpenDocumentFile(nullptr);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    TestChildFrame* firstFrame = FrameOf(FirstView(first));
    TestChildFrame* secondFrame = FrameOf(FirstView(second));
    // The frame opened last is the active one.
    EXPECT_EQ(m_main->MDIGetActive(), secondFrame);
    EXPECT_EQ(m_main->GetActiveDocument(), second);
    EXPECT_EQ(m_main->GetActiveView(), FirstView(second));

    // Leaves out the lines from opening the two documents.
    Events().clear();
    firstFrame->MDIActivate();
    EXPECT_EQ(m_main->MDIGetActive(), firstFrame);
    EXPECT_EQ(m_main->GetActiveDocument(), first);
    // The old frame is told first, and both calls name the new frame before the old one.
    EXPECT_THAT(Events(),
                ElementsAre("deactivate RVK2 (RVK1 over RVK2)", "activate RVK1 (RVK1 over RVK2)"));

    // The active frame's document closes: the other frame takes over.
    first->OnCloseDocument();
    // The frame changes are checked after the message loop has run, and first is not used again
    // after its close.
    WaitAndPumpMessages(20);
    EXPECT_EQ(m_main->MDIGetActive(), secondFrame);
    EXPECT_EQ(m_main->GetActiveDocument(), second);
    second->OnCloseDocument();
    WaitAndPumpMessages(20);
    EXPECT_EQ(m_main->MDIGetActive(), nullptr);
    EXPECT_EQ(m_main->GetActiveDocument(), nullptr);
}

TEST_F(DocTemplateTest, TheManagerOpensFilesThroughTheTemplateOfTheirExtension) {
    CDocManager manager;
    // The first template added, which also serves the new document and the file without an
    // extension below.
    CDocTemplate* rvk = manager.AddDocTemplate(std::make_unique<CMultiDocTemplate>(
        kRvkStrings, RUNTIME_CLASS(TestDoc), RUNTIME_CLASS(TestChildFrame),
        RUNTIME_CLASS(TestView)));
    CDocTemplate* yrn = manager.AddDocTemplate(std::make_unique<CMultiDocTemplate>(
        kYrnStrings, RUNTIME_CLASS(TestDoc), RUNTIME_CLASS(TestChildFrame),
        RUNTIME_CLASS(TestView)));
    ASSERT_EQ(manager.GetDocTemplateCount(), 2u);

    CDocument* fresh = manager.OnFileNew();
    ASSERT_NE(fresh, nullptr);
    EXPECT_EQ(fresh->GetDocTemplate(), rvk);
    // The upper-case extension still finds the .yrn template.
    CDocument* upper = manager.OpenDocumentFile("/data/T2.YRN");
    ASSERT_NE(upper, nullptr);
    EXPECT_EQ(upper->GetDocTemplate(), yrn);
    CDocument* other = manager.OpenDocumentFile("/data.yrn/notes");
    ASSERT_NE(other, nullptr);
    EXPECT_EQ(other->GetDocTemplate(), rvk); // a dot in a folder is no extension

    manager.CloseAllDocuments();
    EXPECT_EQ(rvk->GetDocumentCount(), 0u);
    EXPECT_EQ(yrn->GetDocumentCount(), 0u);
    // One for each of fresh, upper and other.
    EXPECT_EQ(TestDoc::s_destroyed, 3);
    EXPECT_TRUE(m_main->GetChildFrames().empty());
}

} // namespace
} // namespace docview
