/*
 * Overrides of the framework's document, view and child frame callbacks append text to one shared
 * log, so a test can compare a whole sequence of calls with expected strings. TestView::OnMessage
 * is the exception: it keeps message numbers in the view itself. SetUp empties the log, builds the
 * main frame and then the template that creates these classes; TearDown releases the main frame
 * before the template.
 */
#include "DocViewFixture.h"

namespace docview {

std::vector<std::string>& Events() {
    static std::vector<std::string> events;
    return events;
}

IMPLEMENT_DYNCREATE(TestDoc, CDocument)
IMPLEMENT_DYNCREATE(TestView, CViewWidget)
IMPLEMENT_DYNCREATE(TestChildFrame, CMDIChildWnd)

int TestDoc::s_destroyed = 0;
bool TestDoc::s_failNew = false;
// SetUp does not reset this, so ids keep rising across tests. Expected strings must be built from
// m_id.
int TestView::s_nextId = 1;

TestDoc::~TestDoc() {
    ++s_destroyed;
    Events().push_back("~TestDoc");
}

// The base runs even with s_failNew set, because it stands left of the &&; the switch only turns
// its success into a failure.
bool TestDoc::OnNewDocument() {
    Events().push_back("OnNewDocument");
    return CDocument::OnNewDocument() && !s_failNew;
}

// No file is read: a path with "missing" anywhere in it fails. The contents are cleared before the
// result is known, so a failed open logs DeleteContents too.
bool TestDoc::OnOpenDocument(const std::string& pathName) {
    Events().push_back("OnOpenDocument " + pathName);
    DeleteContents();
    SetModifiedFlag(false);
    return pathName.find("missing") == std::string::npos;
}

bool TestDoc::OnSaveDocument(const std::string& pathName) {
    Events().push_back("OnSaveDocument " + pathName);
    return true;
}

void TestDoc::DeleteContents() {
    Events().push_back(std::string("DeleteContents views=") + std::to_string(GetViewCount()));
}

// The suffix captures m_bAutoDelete at the moment of the call: "held" means it was false.
void TestDoc::PreCloseFrame(CFrameWnd* frame) {
    Events().push_back("PreCloseFrame " + frame->GetWindowText() +
                       (m_bAutoDelete ? " autoDelete" : " held"));
}

TestView::TestView() : m_id(s_nextId++) {}

TestView::~TestView() {
    CDocument* document = GetDocument();
    Events().push_back("~TestView " + std::to_string(m_id) +
                       (document && !document->m_bAutoDelete ? " held" : ""));
}

// A null sender fails the cast and is logged as "doc". Hints are logged in decimal, so 0x30 reads
// "hint 48".
void TestView::OnUpdate(CView* sender, uintptr_t hint, void* hintObject) {
    const auto* senderView = dynamic_cast<TestView*>(sender);
    Events().push_back("OnUpdate " + std::to_string(m_id) + " from " +
                       (senderView ? std::to_string(senderView->m_id) : std::string("doc")) +
                       " hint " + std::to_string(hint) + (hintObject ? " object" : ""));
    // Zero means no trigger, so hint 0 closes nothing. The update is logged first, so it precedes
    // the destruction it causes.
    if (m_closeFrameOnHint && hint == m_closeFrameOnHint && m_frameToClose)
        m_frameToClose->DestroyWindow();
}

void TestView::OnInitialUpdate() {
    ++m_initialUpdates;
    auto* frame = dynamic_cast<CMDIChildWnd*>(GetParentFrame());
    m_frameVisibleAtInitialUpdate = frame && frame->isVisible();
    Events().push_back("OnInitialUpdate " + std::to_string(m_id) +
                       (GetDocument() ? " doc" : " nodoc"));
    CViewWidget::OnInitialUpdate();
}

intptr_t TestView::OnMessage(uint32_t msg, uintptr_t, intptr_t) {
    m_messages.push_back(msg);
    return 1;
}

void TestChildFrame::OnMDIActivate(bool activate, CMDIChildWnd* activated,
                                   CMDIChildWnd* deactivated) {
    auto name = [](CMDIChildWnd* frame) {
        return frame ? frame->GetWindowText() : std::string("none");
    };
    Events().push_back(std::string(activate ? "activate " : "deactivate ") + GetWindowText() +
                       " (" + name(activated) + " over " + name(deactivated) + ")");
}

void DocViewTest::SetUp() {
    Events().clear();
    TestDoc::s_destroyed = 0;
    TestDoc::s_failNew = false;
    m_main = std::make_unique<CMDIFrameWnd>();
    ASSERT_EQ(CMDIFrameWnd::GetMainFrame(), m_main.get());
    m_main->resize(800, 600);
    m_main->ActivateFrame(SW_SHOW);
    m_template =
        std::make_unique<CMultiDocTemplate>(kRvkStrings, RUNTIME_CLASS(TestDoc),
                                            RUNTIME_CLASS(TestChildFrame), RUNTIME_CLASS(TestView));
}

void DocViewTest::TearDown() {
    // Closing the main frame closes the documents still open.
    m_main.reset();
    // The template must outlive the main frame to answer this; a test that leaves a document
    // behind fails here.
    EXPECT_EQ(m_template->GetDocumentCount(), 0u);
    m_template.reset();
    EXPECT_EQ(CMDIFrameWnd::GetMainFrame(), nullptr);
}

TestChildFrame* DocViewTest::FrameOf(CView* view) {
    return dynamic_cast<TestChildFrame*>(view->GetParentFrame());
}

TestView* DocViewTest::FirstView(CDocument* document) {
    POSITION pos = document->GetFirstViewPosition();
    return dynamic_cast<TestView*>(document->GetNextView(pos));
}

std::vector<TestView*> DocViewTest::Views(CDocument* document) {
    std::vector<TestView*> views;
    POSITION pos = document->GetFirstViewPosition();
    while (pos)
        views.push_back(dynamic_cast<TestView*>(document->GetNextView(pos)));
    return views;
}

TestChildFrame* DocViewTest::OpenAnotherFrame(CDocument* document) {
    CFrameWnd* frame = m_template->CreateNewFrame(document, nullptr);
    if (!frame) return nullptr;
    m_template->InitialUpdateFrame(frame, document, true);
    return dynamic_cast<TestChildFrame*>(frame);
}

} // namespace docview
