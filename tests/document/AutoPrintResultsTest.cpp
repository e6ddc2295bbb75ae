// The automatic printing's steps on a program that records them: which views are opened and
// printed in which order, the bounded waits, and the view brought back at the end.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "CRVKDoc.h"
#include "FakeDocumentContext.h"
#include "framework/MessageTarget.h"
#include "sync/Clock.h"

namespace fw = rvk::framework;
using View = rvk::DocumentContext::ResultView;

namespace {

// A window that is only there or gone.
class Window : public fw::MessageTarget {
public:
    // Answers every message with 0; the tests need only the window's handle and whether it still
    // exists.
    intptr_t OnMessage(uint32_t, uintptr_t, intptr_t) override { return 0; }
};

const char* Name(View view) {
    switch (view) {
    case View::Summary:
        return "summary";
    case View::MainTest:
        return "main";
    case View::Analog:
        return "analog";
    case View::ErrorCharts:
        return "charts";
    }
    return "?";
}

// Stands in for the program around the document: each open, print and activation is appended to
// steps as text, so a test compares one list to check both order and omissions.
class RecordingProgram : public FakeDocumentContext {
public:
    RecordingProgram() {
        for (View v : {View::Summary, View::MainTest, View::Analog, View::ErrorCharts})
            windows[v] = std::make_unique<Window>();
    }
    AutoPrintChoice AutoPrint() const override { return choice; }
    // The attempt is recorded even when it fails. A failed open leaves active unchanged, so
    // printing the active view anyway would show up as a second print of the view before it.
    bool OpenResultView(View view) override {
        steps.push_back(std::string("open ") + Name(view));
        if (!windows[view]) return false;
        active = windows[view]->GetSafeHwnd();
        return true;
    }
    fw::WindowHandle ActiveView() const override { return active; }
    bool ViewDrawn(fw::WindowHandle) const override {
        // The hook runs before the flag is read, so a change it makes already counts in this same
        // poll.
        if (whileWaiting) whileWaiting();
        return summaryDrawn;
    }
    void PrintView(fw::WindowHandle view) override {
        // A reset entry holds null and is skipped; a handle that belongs to no result view records
        // nothing.
        for (const auto& [v, w] : windows)
            if (w && w->GetSafeHwnd() == view) steps.push_back(std::string("print ") + Name(v));
    }
    void ActivateView(fw::WindowHandle view) override {
        // Any handle other than the remembered window's gives a different step, so returning to
        // the wrong view fails the comparison.
        steps.push_back(view == rememberedWindow.GetSafeHwnd() ? "back" : "back to another");
    }
    bool PrintAllDone() const override {
        if (whileWaiting) whileWaiting();
        return printAllDone;
    }

    AutoPrintChoice choice;
    std::map<View, std::unique_ptr<Window>> windows;
    Window rememberedWindow;
    // Initialised from rememberedWindow, which must therefore stay declared above it.
    fw::WindowHandle active = rememberedWindow.GetSafeHwnd();
    // True by default, so the waits end at once unless a test clears a flag.
    bool summaryDrawn = true, printAllDone = true;
    std::function<void()> whileWaiting;
    std::vector<std::string> steps;
};

class AutoPrintResultsTest : public ::testing::Test {
protected:
    // The document is a member of the fixture, so closing it must not delete it.
    void SetUp() override { doc.m_bAutoDelete = false; }
    void TearDown() override {
        // The clock is shared by the whole process; resetting it here also covers a test that ends
        // early.
        rvk::sync::Clock::Instance().SetScale(1);
        doc.OnCloseDocument();
    }
    RecordingProgram program;
    CRVKDoc doc;
};

using Steps = std::vector<std::string>;

TEST_F(AutoPrintResultsTest, OrderAndSkips) {
    struct Case {
        const char* name;
        rvk::DocumentContext::AutoPrintChoice choice;
        // A status of 0 drops that test's view even when it is chosen; the non-zero values used
        // here all let it through.
        uint32_t errorStatus, analogStatus;
        bool analogBuilt;
        Steps steps;
    };
    // The flags stand for summary, main, analog and charts, in that order. The charts get no print
    // step of their own: after opening them the run waits for PrintAllDone.
    const rvk::DocumentContext::AutoPrintChoice all{true, true, true, true};
    const Case cases[] = {
        {"all",
         all,
         2,
         1,
         true,
         {"open summary", "print summary", "open main", "print main", "open analog", "print analog",
          "open charts", "back"}},
        {"no error-rate test: no main view",
         all,
         0,
         1,
         true,
         {"open summary", "print summary", "open analog", "print analog", "open charts", "back"}},
        {"no analog test",
         all,
         3,
         0,
         true,
         {"open summary", "print summary", "open main", "print main", "open charts", "back"}},
        // Nothing opened, nothing printed: the view that happens to be active is not.
        {"no analog view",
         all,
         3,
         1,
         false,
         {"open summary", "print summary", "open main", "print main", "open analog", "open charts",
          "back"}},
        {"main view alone",
         {false, true, false, false},
         1,
         1,
         true,
         {"open main", "print main", "back"}},
        {"nothing chosen", {}, 1, 1, true, {"back"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        program.steps.clear();
        // The previous case leaves active on the last view it opened, which would otherwise be
        // taken as the view to return to.
        program.active = program.rememberedWindow.GetSafeHwnd();
        program.choice = c.choice;
        if (!c.analogBuilt) program.windows[View::Analog].reset();
        doc.TestOutcomes[kErrorTestStatus] = c.errorStatus;
        doc.TestOutcomes[kAnalogStatus] = c.analogStatus;
        EXPECT_TRUE(doc.AutoPrintResults());
        EXPECT_EQ(program.steps, c.steps);
        // Restores the analog window for the next case, whether or not this one removed it.
        program.windows[View::Analog] = std::make_unique<Window>();
    }
}

// A summary that never draws is printed all the same, and a Print All that never ends lets go:
// both waits are bounded (30 s and 120 s of program time, run fast here).
TEST_F(AutoPrintResultsTest, WaitsEndAtTheirBounds) {
    rvk::sync::Clock& clock = rvk::sync::Clock::Instance();
    // At this scale the 150 s of program time pass in about 75 ms.
    clock.SetScale(2000);
    program.choice = {true, false, false, true};
    program.summaryDrawn = false;
    program.printAllDone = false;
    const uint64_t start = clock.Milliseconds();
    EXPECT_TRUE(doc.AutoPrintResults());
    // 30 s for the summary plus 120 s for Print All give 150000 ms; ending sooner would mean a
    // wait was cut short.
    EXPECT_GE(clock.Milliseconds() - start, 150000u);
    EXPECT_EQ(program.steps, (Steps{"open summary", "print summary", "open charts", "back"}));

    // Drawn or done meanwhile, each wait ends then.
    program.steps.clear();
    program.active = program.rememberedWindow.GetSafeHwnd();
    int calls = 0;
    program.whileWaiting = [&] {
        // The count runs across both waits: polls 1 to 3 belong to the summary, whose third sees
        // it drawn, and polls 4 to 6 to Print All. A total of six shows that neither wait polls
        // again after its condition holds.
        if (++calls == 3) program.summaryDrawn = true;
        if (calls == 6) program.printAllDone = true;
    };
    program.summaryDrawn = false;
    program.printAllDone = false;
    EXPECT_TRUE(doc.AutoPrintResults());
    EXPECT_EQ(calls, 6);
}

// The view active before is brought back only while it exists: the waits may have closed it.
TEST_F(AutoPrintResultsTest, TheViewBeforeComesBackUnlessItClosed) {
    // Without the charts only the summary's wait runs, so the hook is called from ViewDrawn.
    program.choice = {true, false, false, false};
    program.summaryDrawn = false;
    // Held by pointer so that the hook can destroy it in the middle of the wait, after its handle
    // has been remembered.
    std::unique_ptr<Window> before = std::make_unique<Window>();
    program.active = before->GetSafeHwnd();
    program.whileWaiting = [&] {
        before.reset();
        program.summaryDrawn = true;
    };
    EXPECT_TRUE(doc.AutoPrintResults());
    // No "back" step of either kind may follow, since the remembered handle's window is gone.
    EXPECT_EQ(program.steps, (Steps{"open summary", "print summary"}));
}

} // namespace
