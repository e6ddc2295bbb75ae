// The end of a test in the started program: the save through the program's question, Save As
// and autoloader; the automatic printing, offscreen, to PDF files: the chosen views one after
// the other, each its own file naming the test file, the main test view left out without an
// error-rate test, a summary that never draws and refused jobs that do not hold up the rest.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <regex>
#include <set>

#include "CChildFrame.h"
#include "CRVKDoc.h"
#include "CViewSummary.h"
#include "PdfTools.h"
#include "Resources.h"
#include "StartupFixture.h"
#include "TempFolder.h"
#include "TestThreadBlock.h"
#include "framework/CMDIChildWnd.h"
#include "framework/CMultiDocTemplate.h"
#include "framework/CView.h"
#include "framework/FileDialogScript.h"
#include "framework/MessagePump.h"
#include "framework/PrintSystem.h"

namespace fw = rvk::framework;

namespace {

// A summary whose window never draws (its printout still does).
class SilentSummary : public CViewSummary {
public:
    void OnInitialUpdate() override {
        CViewSummary::OnInitialUpdate();
        m_bDrawn = 0;
    }
    void OnDraw(fw::CDC* dc) override {
        if (dc->IsPrinting()) CViewSummary::OnDraw(dc);
    }
};
// Listed under its own name; its objects answer to CViewSummary's.
const fw::CRuntimeClass kSilentSummary{"SilentSummary",
                                       []() -> fw::CObject* { return new SilentSummary; },
                                       RUNTIME_CLASS(CViewSummary)};

// The installed print system, recording the file each job makes, in job order, with the jobs of
// the given numbers (from 1) refused.
class RecordingPrintSystem : public fw::PrintSystem {
public:
    RecordingPrintSystem() : m_next(fw::SetPrintSystem(this)) {}
    ~RecordingPrintSystem() override { fw::SetPrintSystem(m_next); }
    std::string DefaultPrinter() override { return m_next->DefaultPrinter(); }
    std::unique_ptr<fw::PrintSurface>
    Open(const fw::PrintTarget& target, const std::string& docName, std::string& error) override {
        if (refused.count(++jobs)) {
            error = "refused";
            return nullptr;
        }
        const auto before = rvk::test::PdfFilesIn(target.pdfFolder);
        auto surface = m_next->Open(target, docName, error);
        for (const std::string& file : rvk::test::PdfFilesIn(target.pdfFolder))
            if (std::find(before.begin(), before.end(), file) == before.end())
                files.push_back(file);
        return surface;
    }

    std::set<int> refused;
    int jobs = 0;
    std::vector<std::string> files;

private:
    fw::PrintSystem* m_next;
};

class AutoPrintTest : public StartupFixture {
protected:
    void SetUp() override {
        StartupFixture::SetUp();
        g_testThreadBlock.Abort = 0;
        ASSERT_TRUE(Start(kOneAnalyzer));
        doc = theApp.CurrentDocument;
        ASSERT_NE(doc, nullptr);
        frame = Frame();
        doc->DiscId = "DISC-7";
        doc->FilePath = Dir() + "/MYDISC.rvk";
        doc->TestOutcomes[kErrorTestStatus] = 2;
        doc->DiscInfo.ReadSpeed = 5;
        frame->AutoPrintEnable = 1;
        setenv("RVK_PRINT_TO", out.Path().c_str(), 1);
        printer = std::make_unique<RecordingPrintSystem>();
    }
    void TearDown() override {
        printer.reset();
        unsetenv("RVK_PRINT_TO");
        rvk::sync::Clock::Instance().SetScale(1);
        theApp.MainTestView = nullptr;
        StartupFixture::TearDown();
    }

    void Choose(bool summary, bool errorView, bool analogView, bool allCharts) {
        frame->AutoPrintSummary = summary;
        frame->AutoPrintErrorView = errorView;
        frame->AutoPrintAnalogView = analogView;
        frame->AutoPrintAllCharts = allCharts;
    }
    // The texts of the printouts in the order they were made; the printer starts afresh.
    std::vector<std::string> TakePrintouts() {
        std::vector<std::string> texts;
        for (const std::string& file : printer->files)
            texts.push_back(rvk::test::PdfText(file));
        EXPECT_EQ(rvk::test::PdfFilesIn(out.Path()).size(), texts.size());
        std::filesystem::remove_all(out.Path());
        std::filesystem::create_directory(out.Path());
        printer->files.clear();
        printer->jobs = 0;
        printer->refused.clear();
        return texts;
    }
    std::string ActiveViewClass() const {
        fw::CMDIChildWnd* child = frame->MDIGetActive();
        fw::CView* view = child ? child->GetActiveView() : nullptr;
        return view ? view->GetRuntimeClass()->m_lpszClassName : "";
    }

    rvk::test::TempFolder out{"rvk-auto-print"};
    std::unique_ptr<RecordingPrintSystem> printer;
    CRVKDoc* doc = nullptr;
    CMainFrame* frame = nullptr;
};

// Which printout it is, by the title each kind prints.
std::string Kind(const std::string& text) {
    if (text.find("Summary of Results") != std::string::npos) return "summary";
    if (text.find("Main View") != std::string::npos) return "main";
    if (text.find("Test Speed:") != std::string::npos) return "charts";
    return "?";
}

TEST_F(AutoPrintTest, TheChosenViewsPrintInOrderEachNamingTheFile) {
    ASSERT_EQ(ActiveViewClass(), "CRVKMainView");
    // With an analog status the analog view opens and prints (its page as the main view's).
    doc->TestOutcomes[kAnalogStatus] = 1;
    Choose(true, true, true, true);
    EXPECT_TRUE(doc->AutoPrintResults());
    EXPECT_TRUE(frame->PrintAllDone);
    std::vector<std::string> texts = TakePrintouts();
    ASSERT_EQ(texts.size(), 4u);
    std::vector<std::string> kinds;
    for (const std::string& text : texts) {
        kinds.push_back(Kind(text));
        EXPECT_NE(text.find("File:"), std::string::npos) << text;
        EXPECT_NE(text.find("MYDISC.rvk"), std::string::npos) << text;
    }
    EXPECT_EQ(kinds, (std::vector<std::string>{"summary", "main", "main", "charts"}));
    EXPECT_TRUE(CMainFrame::HasView(*doc, "CAnalogView"));
    // The printed summary stays open; the view active before is in front again.
    EXPECT_TRUE(CMainFrame::HasView(*doc, "CViewSummary"));
    fw::WaitAndPumpMessages(50);
    EXPECT_EQ(ActiveViewClass(), "CRVKMainView");
    EXPECT_TRUE(boxes.Texts().empty());

    // Without an error-rate test the main view is left out.
    doc->TestOutcomes[kErrorTestStatus] = 0;
    Choose(true, true, false, false);
    EXPECT_TRUE(doc->AutoPrintResults());
    texts = TakePrintouts();
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(Kind(texts[0]), "summary");

    // The summary in front: the main view printed, the summary is in front again.
    doc->TestOutcomes[kErrorTestStatus] = 2;
    frame->OnViewSummary();
    ASSERT_EQ(ActiveViewClass(), "CViewSummary");
    Choose(false, true, false, false);
    EXPECT_TRUE(doc->AutoPrintResults());
    EXPECT_EQ(ActiveViewClass(), "CViewSummary");
    texts = TakePrintouts();
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(Kind(texts[0]), "main");
}

// A summary that never draws is printed after the wait's bound (run fast here); a refused job
// is reported and the next views print all the same; a refused Print All page ends its run.
TEST_F(AutoPrintTest, ANeverDrawnSummaryAndRefusedJobsDoNotHoldUpTheRest) {
    fw::CMultiDocTemplate silent(rvk::res::LoadString(rvk::res::IDS_RVK_DOCSTRING, 1),
                                 RUNTIME_CLASS(CRVKDoc), RUNTIME_CLASS(CChildFrame),
                                 &kSilentSummary);
    fw::CDocTemplate* summaryTemplate = theApp.SummaryTemplate;
    theApp.SummaryTemplate = &silent;
    rvk::sync::Clock::Instance().SetScale(1000);
    Choose(true, true, false, false);
    EXPECT_TRUE(doc->AutoPrintResults());
    std::vector<std::string> texts = TakePrintouts();
    ASSERT_EQ(texts.size(), 2u);
    EXPECT_EQ(Kind(texts[0]), "summary");
    EXPECT_EQ(Kind(texts[1]), "main");
    // Closed before its template goes.
    for (fw::POSITION pos = doc->GetFirstViewPosition(); pos;)
        if (auto* summary = dynamic_cast<SilentSummary*>(doc->GetNextView(pos))) {
            summary->GetParentFrame()->DestroyWindow();
            break;
        }
    theApp.SummaryTemplate = summaryTemplate;
    rvk::sync::Clock::Instance().SetScale(1);

    // The summary's job refused: the main view and the chart page still print.
    printer->refused = {1};
    Choose(true, true, false, true);
    EXPECT_TRUE(doc->AutoPrintResults());
    EXPECT_EQ(printer->jobs, 3);
    texts = TakePrintouts();
    ASSERT_EQ(texts.size(), 2u);
    EXPECT_EQ(Kind(texts[0]), "main");
    EXPECT_EQ(Kind(texts[1]), "charts");
    ASSERT_EQ(boxes.Texts().size(), 1u);
    EXPECT_NE(boxes.Texts()[0].find("refused"), std::string::npos) << boxes.Texts()[0];

    // Every job refused, Print All's too: its run ends and so does the printing.
    printer->refused = {1, 2, 3};
    frame->PrintAllDone = false;
    EXPECT_TRUE(doc->AutoPrintResults());
    EXPECT_EQ(printer->jobs, 3);
    EXPECT_TRUE(frame->PrintAllDone);
    EXPECT_TRUE(TakePrintouts().empty());
    EXPECT_EQ(boxes.Texts().size(), 4u);
}

class EndOfTestSaveTest : public StartupFixture {
protected:
    void SetUp() override {
        StartupFixture::SetUp();
        g_testThreadBlock.Abort = 0;
        setenv("XDG_DOCUMENTS_DIR", (Dir() + "/docs").c_str(), 1);
        data = Dir() + "/docs/RVK Data";
        std::filesystem::create_directories(data);
    }
    void TearDown() override {
        unsetenv("XDG_DOCUMENTS_DIR");
        theApp.MainTestView = nullptr;
        StartupFixture::TearDown();
    }
    std::vector<std::string> Saved() const {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(data))
            names.push_back(entry.path().filename());
        return names;
    }
    std::string data;
    fw::FileDialogScript dialogs;
};

// Automation without an autoloader is no automated run: the question is asked, and Yes with
// the prompt setting leaves the name to Save As.
TEST_F(EndOfTestSaveTest, WithoutAnAutoloaderTheOperatorIsAskedAndSavesAs) {
    ASSERT_TRUE(Start(kOneAnalyzer));
    CRVKDoc* doc = theApp.CurrentDocument;
    ASSERT_NE(doc, nullptr);
    Frame()->Automation = 1;
    Frame()->AutoSavePrompt = 1;
    boxes.Answer(fw::IDYES);
    dialogs.Choose(Dir() + "/chosen.rvk");
    EXPECT_TRUE(doc->SaveTestData());
    EXPECT_EQ(boxes.Texts(), std::vector<std::string>{"Drive D: Finished\r\nSave Data?"});
    ASSERT_EQ(dialogs.Requests().size(), 1u);
    EXPECT_FALSE(dialogs.Requests()[0].open);
    EXPECT_TRUE(std::filesystem::exists(Dir() + "/chosen.rvk"));
    EXPECT_TRUE(Saved().empty());
}

// With the autoloader an automated run never asks and saves under the generated name.
TEST_F(EndOfTestSaveTest, AnAutomatedRunSavesAtOnceUnderTheGeneratedName) {
    WriteProfile("RVK", std::string("[OPTIONS]\nRVKPort=1\nAutomation=1\nLoaderPort=3\n"
                                    "[DRIVE]\nRVKSerialNo=") +
                            kAnalyzerSerial + "\n");
    ASSERT_TRUE(Start(rvk::test::benches::kOneAnalyzerWithLoader));
    ASSERT_NE(Frame()->Loader, nullptr);
    CRVKDoc* doc = theApp.CurrentDocument;
    ASSERT_NE(doc, nullptr);
    Frame()->AutoSavePrompt = 1;
    Frame()->EnterUser = 1;
    Frame()->UserValues[0] = "LOT7";
    EXPECT_TRUE(doc->SaveTestData());
    EXPECT_TRUE(boxes.Texts().empty());
    EXPECT_TRUE(dialogs.Requests().empty());
    const std::vector<std::string> saved = Saved();
    ASSERT_EQ(saved.size(), 1u);
    EXPECT_TRUE(std::regex_match(saved[0], std::regex("RVK_[0-9]{8}_[0-9]{6}\\.rvk"))) << saved[0];
    EXPECT_EQ(doc->FilePath, data + "/" + saved[0]);
}

} // namespace
