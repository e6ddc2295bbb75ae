#pragma once
// Documents, views and frames that record what the framework does to them, and a shown main
// frame to open them in.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "framework/CDocument.h"
#include "framework/CMDIChildWnd.h"
#include "framework/CMDIFrameWnd.h"
#include "framework/CMultiDocTemplate.h"
#include "framework/CViewWidget.h"
#include "framework/MessagePump.h"

namespace docview {

using namespace rvk::framework;

// What happened, in order, across all the recording classes.
std::vector<std::string>& Events();

class TestDoc : public CDocument {
    DECLARE_DYNCREATE(TestDoc)
public:
    ~TestDoc() override;
    bool OnNewDocument() override;
    bool OnOpenDocument(const std::string& pathName) override;
    bool OnSaveDocument(const std::string& pathName) override;
    void DeleteContents() override;
    void PreCloseFrame(CFrameWnd* frame) override;

    static int s_destroyed;
    static bool s_failNew;
};

class TestView : public CViewWidget {
    DECLARE_DYNCREATE(TestView)
public:
    TestView();
    ~TestView() override;
    void OnUpdate(CView* sender, uintptr_t hint, void* hintObject) override;
    void OnInitialUpdate() override;
    intptr_t OnMessage(uint32_t msg, uintptr_t wParam, intptr_t lParam) override;

    const int m_id;
    int m_initialUpdates = 0;
    bool m_frameVisibleAtInitialUpdate = true;
    std::vector<uint32_t> m_messages;
    // Destroys this frame when the view receives this hint.
    uintptr_t m_closeFrameOnHint = 0;
    CFrameWnd* m_frameToClose = nullptr;

    static int s_nextId;
};

class TestChildFrame : public CMDIChildWnd {
    DECLARE_DYNCREATE(TestChildFrame)
public:
    void OnMDIActivate(bool activate, CMDIChildWnd* activated, CMDIChildWnd* deactivated) override;
};

inline const char kRvkStrings[] = "\nRVK\nTest\nRVK Files (*.rvk)\n.rvk\nRVKData\nRVK Test";
inline const char kYrnStrings[] = "\nYRN\nTest\nYRN Files (*.yrn)\n.yrn\nYRNData\nYRN Test";

class DocViewTest : public testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // The child frame that shows the view.
    static TestChildFrame* FrameOf(CView* view);
    static TestView* FirstView(CDocument* document);
    static std::vector<TestView*> Views(CDocument* document);
    // A further frame with its view on the document, initially updated.
    TestChildFrame* OpenAnotherFrame(CDocument* document);

    std::unique_ptr<CMDIFrameWnd> m_main;
    std::unique_ptr<CMultiDocTemplate> m_template;
};

} // namespace docview
