// The child frames' short titles and their maximised state, in a main frame on the offscreen
// platform. The views stand in for those of the other subsystems by their class names.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "CChildFrame.h"
#include "CInvChildFrame.h"
#include "CRVKApp.h"
#include "CRVKMainView.h"
#include "FrameTitle.h"
#include "ImageFileSource.h"
#include "framework/CDocument.h"
#include "framework/CMDIFrameWnd.h"
#include "framework/CViewWidget.h"

namespace views {

using rvk::framework::CViewWidget;

#define RVK_TEST_VIEW(name, base)                                                                  \
    class name : public base {                                                                     \
        DECLARE_DYNCREATE(name)                                                                    \
    };                                                                                             \
    IMPLEMENT_DYNCREATE(name, base)

RVK_TEST_VIEW(CTOCView, CViewWidget)
RVK_TEST_VIEW(CVTOCView, CViewWidget)
RVK_TEST_VIEW(CViewDisc, CViewWidget)
RVK_TEST_VIEW(CViewSummary, CViewWidget)
RVK_TEST_VIEW(CVerify, CViewWidget)
RVK_TEST_VIEW(CSingleChartView, CViewWidget)
RVK_TEST_VIEW(CTextView, CViewWidget)
RVK_TEST_VIEW(CAnalogView, CRVKMainView)
RVK_TEST_VIEW(CDVDAnalogView, CRVKMainView)
RVK_TEST_VIEW(CDVDMainView, CRVKMainView)
RVK_TEST_VIEW(CPrintAllCharts, CViewWidget)

class CViewFile : public CViewWidget, public rvk::ImageFileSource {
    DECLARE_DYNCREATE(CViewFile)
public:
    // The expected title " Sector Data: disc.iso" takes its last part from here, through the
    // ImageFileSource base and not through the document.
    std::string GetImageFileName() const override { return "disc.iso"; }
};
IMPLEMENT_DYNCREATE(CViewFile, CViewWidget)

class Doc : public rvk::framework::CDocument {
    DECLARE_DYNCREATE(Doc)
};
IMPLEMENT_DYNCREATE(Doc, CDocument)

} // namespace views

namespace {

using namespace rvk::framework;
using namespace views;

// "averylongtestname.rvk:2" loses everything from the dot, and the 17 letters left are cut to 16,
// "averylongtestnam". "Drive E::2" has no dot and loses only ":2", since the drive's own colon
// must stay.
TEST(ShortFrameTitle, CutsAtDotThenColonThenSixteen) {
    const struct {
        const char* title;
        const char* expected;
    } cases[] = {
        {"Drive E:", "Drive E:"},
        {"Drive E::2", "Drive E:"},
        {"averylongtestname.rvk", "averylongtestnam"},
        {"averylongtestname.rvk:2", "averylongtestnam"},
        {"disc.rvk:3", "disc"},
        {"short", "short"},
        {"", ""},
        {"a.b.c", "a"},
        {"exactlysixteen16", "exactlysixteen16"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(rvk::shell::ShortFrameTitle(c.title), c.expected) << c.title;
}

class ChildFrameTest : public testing::Test {
protected:
    void SetUp() override {
        // Set before a frame exists, because a frame with no document is expected to show this
        // text.
        std::strcpy(theApp.DriveTitle, "Drive E:");
        main = std::make_unique<CMDIFrameWnd>();
        main->resize(800, 600);
        main->show();
    }
    void TearDown() override {
        // The main frame goes first and takes the child frames and their views with it. The
        // documents those views refer to are deleted only after that.
        main.reset();
        for (auto* d : docs)
            delete d;
        docs.clear();
    }

    views::Doc* NewDoc(const std::string& title) {
        auto* doc = new views::Doc;
        // The document must not delete itself when its last view closes, since TearDown deletes it
        // from docs and would otherwise free it twice.
        doc->m_bAutoDelete = false;
        doc->SetTitle(title);
        docs.push_back(doc);
        return doc;
    }

    // A frame of the class with a view of the class on the document, initially updated.
    template <class Frame> Frame* Open(const CRuntimeClass* viewClass, CDocument* doc) {
        // No test deletes the frame; it belongs to the main frame it is loaded into.
        auto* frame = new Frame;
        CCreateContext context;
        // The context tells LoadFrame which view class to create and which document to attach it
        // to.
        context.m_pNewViewClass = viewClass;
        context.m_pCurrentDoc = doc;
        EXPECT_TRUE(frame->LoadFrame(main.get(), &context));
        frame->InitialUpdateFrame(doc, true);
        return frame;
    }

    std::unique_ptr<CMDIFrameWnd> main;
    std::vector<CDocument*> docs;
};

// The short document title comes first and the view kind's words follow it. The file view is the
// exception: its row expects no "Drive E:" at all, only the leading space and the image file name.
TEST_F(ChildFrameTest, ChildFrameTitlesByViewKind) {
    const struct {
        const CRuntimeClass* view;
        const char* docTitle;
        const char* expected;
    } cases[] = {
        {RUNTIME_CLASS(CTOCView), "Drive E:", "Drive E: Table of Contents"},
        {RUNTIME_CLASS(CVTOCView), "Drive E:", "Drive E: Volume Descriptors"},
        {RUNTIME_CLASS(CViewDisc), "Drive E:", "Drive E: Sector Data"},
        {RUNTIME_CLASS(CViewFile), "Drive E:", " Sector Data: disc.iso"},
        {RUNTIME_CLASS(CViewSummary), "averylongtestname.rvk",
         "averylongtestnam Summary of Results"},
        {RUNTIME_CLASS(CVerify), "Drive F:", "Drive F: Compare Data"},
        {RUNTIME_CLASS(CSingleChartView), "test.rvk", "test Chart View"},
        {RUNTIME_CLASS(CTextView), "Drive E:", "Drive E: CD Text"},
    };
    for (const auto& c : cases) {
        // A document of its own for each row keeps the rows apart, as all these frames stay open
        // in the main frame until TearDown.
        CChildFrame* frame = Open<CChildFrame>(c.view, NewDoc(c.docTitle));
        EXPECT_EQ(frame->GetWindowText(), c.expected) << c.view->m_lpszClassName;
    }
}

// CAnalogView and CDVDAnalogView derive from CRVKMainView yet expect "Analog View", so the analog
// kinds must win over their base's "Error View". A view of no listed kind, here CPrintAllCharts,
// leaves the bare short title.
TEST_F(ChildFrameTest, InvChildFrameTitlesByViewKind) {
    const struct {
        const CRuntimeClass* view;
        const char* expected;
    } cases[] = {
        {RUNTIME_CLASS(CRVKMainView), "Drive E: Error View"},
        {RUNTIME_CLASS(CDVDMainView), "Drive E: Error View"},
        {RUNTIME_CLASS(CAnalogView), "Drive E: Analog View"},
        {RUNTIME_CLASS(CDVDAnalogView), "Drive E: Analog View"},
        {RUNTIME_CLASS(CPrintAllCharts), "Drive E:"},
    };
    for (const auto& c : cases) {
        CInvChildFrame* frame = Open<CInvChildFrame>(c.view, NewDoc("Drive E:"));
        EXPECT_EQ(frame->GetWindowText(), c.expected) << c.view->m_lpszClassName;
    }
}

TEST_F(ChildFrameTest, SecondFrameOfDocumentKeepsTheShortTitle) {
    CDocument* doc = NewDoc("Drive E:");
    CChildFrame* first = Open<CChildFrame>(RUNTIME_CLASS(CTOCView), doc);
    CChildFrame* second = Open<CChildFrame>(RUNTIME_CLASS(CTOCView), doc);
    // The second frame does get a window number, but the titles below must not show it as ":2".
    EXPECT_EQ(second->m_nWindow, 2);
    EXPECT_EQ(first->GetWindowText(), "Drive E: Table of Contents");
    EXPECT_EQ(second->GetWindowText(), "Drive E: Table of Contents");
    // A retitled document retitles both.
    doc->SetTitle("long name of a disc.rvk");
    // The cut at the dot leaves the 19 characters "long name of a disc", and the cut to 16 ends
    // them after the "d".
    EXPECT_EQ(first->GetWindowText(), "long name of a d Table of Contents");
    EXPECT_EQ(second->GetWindowText(), "long name of a d Table of Contents");
}

// With no create context there is neither view nor document, so even an update that asks for the
// document's title has to leave the drive title in place.
TEST_F(ChildFrameTest, FrameWithoutViewKeepsDriveTitle) {
    auto* frame = new CChildFrame;
    EXPECT_TRUE(frame->LoadFrame(main.get(), nullptr));
    EXPECT_EQ(frame->GetWindowText(), "Drive E:");
    frame->OnUpdateFrameTitle(true);
    EXPECT_EQ(frame->GetWindowText(), "Drive E:");
}

TEST_F(ChildFrameTest, FramesStayMaximised) {
    // Only the active child is shown, and it is the one that must be maximised (the client
    // area restores the one it leaves, as MDI does).
    CChildFrame* child = Open<CChildFrame>(RUNTIME_CLASS(CTOCView), NewDoc("Drive E:"));
    EXPECT_TRUE(child->isMaximized());
    // Opening the second frame makes it the active one, so the first pass of the loop below really
    // switches when it activates child.
    CInvChildFrame* inv = Open<CInvChildFrame>(RUNTIME_CLASS(CRVKMainView), NewDoc("Drive E:"));
    EXPECT_TRUE(inv->isMaximized());
    // Whatever is asked, activation shows the frame maximised.
    for (int show : {SW_SHOWNORMAL, SW_RESTORE, SW_SHOWMINIMIZED, -1}) {
        // The two frames take turns, so each call activates a frame that is not active at that
        // moment. Asking again for the active one would not show that the switch maximises it.
        child->ActivateFrame(show);
        EXPECT_TRUE(child->isMaximized()) << show;
        EXPECT_EQ(main->MDIGetActive(), child);
        inv->ActivateFrame(show);
        EXPECT_TRUE(inv->isMaximized()) << show;
        EXPECT_EQ(main->MDIGetActive(), inv);
    }
    // Activated through the client area after being restored, each comes back maximised.
    child->showNormal();
    // The loop left inv active, so this is a real change of the active child and not a call on the
    // one already in front.
    main->MDIActivate(child);
    EXPECT_EQ(main->MDIGetActive(), child);
    EXPECT_TRUE(child->isMaximized());
    inv->showNormal();
    // By now child is active, so inv too comes back through a switch.
    main->MDIActivate(inv);
    EXPECT_EQ(main->MDIGetActive(), inv);
    EXPECT_TRUE(inv->isMaximized());
}

} // namespace
