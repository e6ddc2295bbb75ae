// The main frame on a started program: its geometry, toolbar, the checks of its commands and
// their order, the status-bar panes, and closing with a test running.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QImage>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QTimer>
#include <atomic>
#include <cstring>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>

#include "CRVKDevice.h"
#include "CRVKDoc.h"
#include "CRVKMainView.h"
#include "CRVKStatusBar.h"
#include "CSingleChartView.h"
#include "CSingleDriveGraph.h"
#include "CViewSummary.h"
#include "CommandIds.h"
#include "DialogDriver.h"
#include "DiscInfoBlock.h"
#include "MediaMode.h"
#include "PdfTools.h"
#include "StartupFixture.h"
#include "TempFolder.h"
#include "TestThreadBlock.h"
#include "TestWorkers.h"
#include "framework/CToolBar.h"
#include "framework/MessageBox.h"
#include "framework/MessagePump.h"
#include "framework/Messages.h"
#include "framework/PrintDialogScript.h"
#include "framework/WorkerThread.h"

namespace fw = rvk::framework;
using fw::MB_ICONMASK;
using fw::MB_ICONSTOP;

namespace {

TEST(MainFrameGeometry, CentredWideAndSecondProgram) {
    struct Case {
        int screenWidth, screenHeight;
        bool wide;
        int instance;
        CMainFrame::FrameRect expected;
    };
    const Case cases[] = {
        {1024, 768, false, 1, {105, 91, 813, 586}},
        {1024, 768, true, 1, {105, 91, 945, 586}},
        {1024, 768, false, 2, {155, 141, 813, 586}},
        {1024, 768, true, 2, {155, 141, 945, 586}},
        {1280, 1024, false, 1, {233, 219, 813, 586}},
        // Narrower than the window: the halves are cut toward 0.
        {800, 600, false, 1, {-6, 7, 813, 586}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CMainFrame::InitialGeometry(c.screenWidth, c.screenHeight, c.wide, c.instance),
                  c.expected)
            << c.screenWidth << " " << c.wide << " " << c.instance;
}

// Records the commands the frame sends to the main test view.
class RecordingMainView : public CRVKMainView {
public:
    std::vector<uintptr_t> commands;
    intptr_t OnMessage(uint32_t msg, uintptr_t w, intptr_t l) override {
        if (msg == fw::WM_COMMAND) commands.push_back(w);
        return CRVKMainView::OnMessage(msg, w, l);
    }
};

class MainFrameTest : public StartupFixture {
protected:
    void SetUp() override {
        StartupFixture::SetUp();
        g_testThreadBlock.Abort = 0; // closing sets it for the whole process
        ASSERT_TRUE(Start(kOneAnalyzer));
        doc = theApp.CurrentDocument;
        ASSERT_NE(doc, nullptr);
        frame = Frame();
    }
    void TearDown() override {
        theApp.MainTestView = nullptr;
        StartupFixture::TearDown();
    }

    // Runs the command with the document in the state and returns the boxes it showed.
    std::vector<fw::MessageBoxScript::Shown> Run(unsigned id, uint32_t state, uint8_t kind,
                                                 uint8_t recordMode = 0) {
        doc->TestState = state;
        doc->DiscInfo.DiscKind = kind;
        doc->DiscInfo.RecordMode = recordMode;
        fw::MessageBoxScript script;
        frame->OnCmdMsg(id);
        return script.Boxes();
    }

    // A Print All page still open on the document.
    bool HasChartPage() const {
        return CMainFrame::HasView(*doc, "CAllErrorChartView") ||
               CMainFrame::HasView(*doc, "CAllAnalogChartView");
    }

    CRVKDoc* doc = nullptr;
    CMainFrame* frame = nullptr;
};

TEST_F(MainFrameTest, ToolbarAndMenuFromTheirResources) {
    const std::vector<unsigned> toolbar = {ID_FILE_NEW,       ID_FILE_OPEN,
                                           ID_FILE_SAVE,      0,
                                           ID_FILE_PRINT,     0,
                                           ID_APP_ABOUT,      ID_SHOW_ERROR_RATES,
                                           ID_SHOW_ANALOG,    ID_CHART,
                                           ID_VIEW_TOC,       ID_VIEW_VOLDESC,
                                           ID_VIEW_DATA_DISC, ID_TEST_VERIFY,
                                           ID_VIEW_SUMMARY};
    ASSERT_NE(frame->GetToolBar(), nullptr);
    EXPECT_EQ(frame->GetToolBar()->ButtonIds(), toolbar);
    EXPECT_EQ(frame->GetToolBar()->iconSize(), QSize(42, 14));
    std::vector<std::string> top;
    for (int i = 0; i < frame->GetMenu()->GetMenuItemCount(); ++i)
        top.push_back(frame->GetMenu()->GetMenuString(i));
    EXPECT_EQ(top, (std::vector<std::string>{"&File", "&Edit", "&View", "&Test", "&Chart...",
                                             "&Preferences...", "E&ject!", "&Window", "&Help"}));
}

struct CheckCase {
    const char* name;
    unsigned id;
    uint32_t state;
    uint8_t kind;
    uint8_t recordMode;
    const char* text; // null: no box
    uint32_t icon;
};

TEST_F(MainFrameTest, CommandChecksInTheirOrder) {
    constexpr uint8_t audio = kDiscKindAudio, data = kDiscKindData, blank = kDiscKindBlank;
    const char* const warning = "WARNING: This function may fail if disc is not\n\r recorded "
                                "Disc-At-Once or Session-At-Once!\n\r  Check Record Mode.";
    const CheckCase cases[] = {
        {"image, blank", ID_FILE_CREATE_IMAGE, 1, blank, 0, "Disc is Blank!", MB_ICONSTOP},
        {"image, data", ID_FILE_CREATE_IMAGE, 1, data, 0, nullptr, 0},
        {"toc, blank", ID_VIEW_TOC, 1, blank, 0, "Disc is Blank!", MB_ICONSTOP},
        {"vol. desc., blank", ID_VIEW_VOLDESC, 1, blank, 0, "Disc is Blank!", MB_ICONSTOP},
        {"disc data, no disc", ID_VIEW_DATA_DISC, 0, data, 0, "No Disc in Drive", MB_ICONSTOP},
        {"disc data, reading", ID_VIEW_DATA_DISC, 2, data, 0, "Drive is Busy", 0},
        {"disc data, testing", ID_VIEW_DATA_DISC, 0x20, data, 0, "Drive is Busy", 0},
        {"disc data, blank", ID_VIEW_DATA_DISC, 1, blank, 0, "Disc is Blank!", MB_ICONSTOP},
        {"disc data, ready", ID_VIEW_DATA_DISC, 1, data, 0, nullptr, 0},
        // Audio is refused before the state is looked at; the blank test comes last.
        {"iso, audio and no disc", ID_CHECK_ISO9660, 0, audio, 0, "Disc is not a Data Disc!", 0},
        {"iso, no disc", ID_CHECK_ISO9660, 0, data, 0, "No Disc in Drive", MB_ICONSTOP},
        {"iso, busy", ID_CHECK_ISO9660, 4, data, 0, "Drive Busy!", 0},
        {"iso, blank", ID_CHECK_ISO9660, 1, blank, 0, "Disc is Blank!", MB_ICONSTOP},
        {"postgap, audio", ID_CHECK_POSTGAP, 1, audio, 0, "Disc is not a Data Disc!", 0},
        {"postgap, busy", ID_CHECK_POSTGAP, 0x40, data, 0, "Drive Busy!", 0},
        {"skew, no disc", ID_CHECK_SKEW, 0, data, 0, "No Disc in Drive", MB_ICONSTOP},
        {"skew, blank", ID_CHECK_SKEW, 1, blank, 0, "Disc is Blank!", MB_ICONSTOP},
        {"verify, blank", ID_TEST_VERIFY, 1, blank, 0, "Disc is Blank!", MB_ICONSTOP},
        {"signature, blank", ID_SIGNATURE_CREATE, 1, blank, 2, "Disc is Blank!", MB_ICONSTOP},
        {"signature, track at once", ID_SIGNATURE_CREATE, 1, data, 2, warning, 0},
        {"signature, packet", ID_SIGNATURE_VALIDATE, 1, data, 3, warning, 0},
        {"signature, disc at once", ID_SIGNATURE_CREATE, 1, data, 1, nullptr, 0},
        {"signature, session at once", ID_SIGNATURE_VALIDATE, 1, data, 5, nullptr, 0},
    };
    for (const CheckCase& c : cases) {
        const auto shown = Run(c.id, c.state, c.kind, c.recordMode);
        if (!c.text) {
            EXPECT_TRUE(shown.empty()) << c.name << ": " << shown[0].text;
            continue;
        }
        ASSERT_EQ(shown.size(), 1u) << c.name;
        EXPECT_EQ(shown[0].text, c.text) << c.name;
        EXPECT_EQ(shown[0].type & MB_ICONMASK, c.icon) << c.name;
    }
}

TEST_F(MainFrameTest, CommandsRefuseOnceTheDocumentHasClosed) {
    // The document and its views have gone.
    frame->SetActiveDocument(nullptr);
    theApp.MainTestView = nullptr;
    for (unsigned id : {ID_EJECT, ID_FILE_CREATE_IMAGE, ID_VIEW_DATA_DISC, ID_CHECK_ISO9660,
                        ID_CHECK_POSTGAP, ID_CHECK_SKEW, ID_TEST_VERIFY, ID_SIGNATURE_CREATE,
                        ID_SIGNATURE_VALIDATE, ID_TEST_MAIN}) {
        fw::MessageBoxScript script;
        frame->OnCmdMsg(id);
        EXPECT_EQ(script.Texts(), std::vector<std::string>{"No Active Drive"}) << id;
    }
    // The table of contents and the descriptors say nothing without a document.
    for (unsigned id : {ID_VIEW_TOC, ID_VIEW_VOLDESC}) {
        fw::MessageBoxScript script;
        frame->OnCmdMsg(id);
        EXPECT_EQ(script.Count(), 0u) << id;
    }
}

TEST_F(MainFrameTest, DiscViewCommandsOpenTheirViewsOnTheDocument) {
    doc->DiscInfo.DiscPresent = 1;
    doc->TestState = 1;
    doc->DiscInfo.DiscKind = kDiscKindData;
    const struct {
        unsigned id;
        const char* view;
    } cases[] = {
        {ID_VIEW_TOC, "CTOCView"}, {ID_VIEW_CDTEXT, "CTextView"}, {ID_VIEW_VOLDESC, "CVTOCView"}};
    for (const auto& c : cases) {
        fw::MessageBoxScript script;
        frame->OnCmdMsg(c.id);
        EXPECT_TRUE(CMainFrame::HasView(*doc, c.view)) << c.view;
        EXPECT_EQ(script.Count(), 0u) << c.view;
    }
}

TEST_F(MainFrameTest, DiscDataReadsTheDocumentStateAndNeverPollsTheDrive) {
    ASSERT_EQ(emulator->Ctl({"clear-log", "D"}), "ok");
    Run(ID_VIEW_DATA_DISC, 0, kDiscKindData);
    // A poll here could take the drive's one report of a new disc.
    EXPECT_EQ(emulator->Ctl({"log", "D"}), "ok");
    // Opened, the viewer reads its first block and nothing else.
    Run(ID_VIEW_DATA_DISC, 1, kDiscKindData);
    EXPECT_EQ(emulator->Ctl({"log", "D"}), "cdb=a80000000010000000010000 dir=in len=2352\n");
}

TEST_F(MainFrameTest, EjectStopsARunningTestElseMovesTheTray) {
    RecordingMainView view;
    theApp.MainTestView = &view;
    Run(ID_EJECT, 0x21, kDiscKindData);
    Run(ID_EJECT, 0x100, kDiscKindData);
    EXPECT_EQ(view.commands, (std::vector<uintptr_t>{IDC_STOP_BUTTON, IDC_STOP_BUTTON}));

    // A blank scan is not stopped by Eject: the tray byte goes to the analyzer.
    view.commands.clear();
    Run(ID_EJECT, 0x80, kDiscKindBlank);
    EXPECT_TRUE(view.commands.empty());
    std::string tray;
    for (int i = 0; i < 250; ++i) {
        tray = emulator->Ctl({"tray", "D", "show"});
        if (tray.find("open") != std::string::npos) break;
        fw::WaitAndPumpMessages(20);
    }
    EXPECT_NE(tray.find("open"), std::string::npos) << tray;

    frame->OnCmdMsg(ID_TEST_MAIN);
    EXPECT_EQ(view.commands, std::vector<uintptr_t>{IDC_START_BUTTON});
}

TEST_F(MainFrameTest, CommandStates) {
    // Actions whose views or dialogs are not in this program yet stay greyed.
    EXPECT_TRUE(frame->IsCommandEnabled(ID_SHOW_ERROR_RATES));
    EXPECT_TRUE(frame->IsCommandEnabled(ID_EJECT));
    EXPECT_TRUE(frame->IsCommandEnabled(ID_TEST_MAIN));
    EXPECT_TRUE(frame->IsCommandEnabled(fw::ID_APP_EXIT));
    EXPECT_TRUE(frame->IsCommandEnabled(ID_FILE_OPEN));
    EXPECT_TRUE(frame->IsCommandEnabled(ID_APP_ABOUT));
    EXPECT_TRUE(frame->IsCommandEnabled(ID_PREFERENCES));
    for (unsigned id : {ID_VIEW_TOC, ID_VIEW_VOLDESC, ID_VIEW_DATA_DISC, ID_VIEW_DATA_FILE,
                        ID_VIEW_DRIVES, ID_CHECK_POSTGAP, ID_CHECK_SKEW})
        EXPECT_TRUE(frame->IsCommandEnabled(id)) << id;
    // Postgap and skew are CD measurements.
    MediaMode = kMediaDvd;
    EXPECT_FALSE(frame->IsCommandEnabled(ID_CHECK_POSTGAP));
    EXPECT_FALSE(frame->IsCommandEnabled(ID_CHECK_SKEW));
    EXPECT_TRUE(frame->IsCommandEnabled(ID_VIEW_DRIVES));
    MediaMode = kMediaCd;
    // Ctrl+A only with an autoloader.
    EXPECT_FALSE(frame->IsCommandEnabled(ID_LOADER_COMMAND));
    // The toolbar follows the handlers.
    frame->OnIdleUpdateCmdUI();
    for (unsigned id : {ID_FILE_SAVE, ID_FILE_PRINT, ID_SHOW_ERROR_RATES, ID_SHOW_ANALOG, ID_CHART,
                        ID_VIEW_TOC, ID_VIEW_VOLDESC, ID_VIEW_DATA_DISC, ID_VIEW_SUMMARY})
        EXPECT_EQ(frame->GetToolBar()->ButtonAction(id)->isEnabled(), frame->IsCommandEnabled(id))
            << id;
    EXPECT_TRUE(frame->GetToolBar()->ButtonAction(ID_VIEW_TOC)->isEnabled());
}

TEST_F(MainFrameTest, ShowErrorRatesActivatesTheMainView) {
    ASSERT_NE(frame->MDIGetActive(), nullptr);
    const size_t frames = frame->GetChildFrames().size();
    frame->OnCmdMsg(ID_SHOW_ERROR_RATES);
    // The document's main view exists: it is activated, not opened again.
    EXPECT_EQ(frame->GetChildFrames().size(), frames);
    EXPECT_EQ(frame->ActiveDocument, doc);
}

// Chart... opens the chart on the document once; asked for again from another view, the open
// chart comes to the front with the document's points as they are now.
TEST_F(MainFrameTest, ChartOpensOnceAndComesBackRefreshed) {
    fw::CMDIChildWnd* mainChild = frame->MDIGetActive();
    ASSERT_NE(mainChild, nullptr);
    const size_t frames = frame->GetChildFrames().size();
    doc->ChannelSeries[kChannelE22]->Reset();
    doc->ChannelSeries[kChannelE22]->AppendPoint(3);
    DialogDriver driver;
    driver.WhenShown("CSelectPlotsCD", [](QDialog& d) {
        for (QCheckBox* box : d.findChildren<QCheckBox*>())
            box->setChecked(box->text() == "E22");
        d.findChild<QPushButton*>("OK")->click();
    });
    EXPECT_TRUE(frame->IsCommandEnabled(ID_CHART));
    frame->OnCmdMsg(ID_CHART);
    fw::WaitAndPumpMessages(10);
    CSingleChartView* chart = nullptr;
    for (fw::POSITION pos = doc->GetFirstViewPosition(); pos;)
        if (auto* v = dynamic_cast<CSingleChartView*>(doc->GetNextView(pos))) chart = v;
    ASSERT_NE(chart, nullptr);
    ASSERT_NE(chart->m_pGraph, nullptr);
    EXPECT_NE(chart->GetParentFrame()->GetWindowText().find(" Chart View"), std::string::npos);
    EXPECT_EQ(chart->m_pGraph->GetSeriesData(1)->GetY(1), 0);

    frame->MDIActivate(mainChild);
    doc->ChannelSeries[kChannelE22]->AppendPoint(42);
    frame->OnCmdMsg(ID_CHART);
    EXPECT_EQ(frame->GetChildFrames().size(), frames + 1);
    EXPECT_EQ(chart->m_pGraph->GetSeriesData(1)->GetY(1), 42);
}

// File/Print Setup takes the dialog's printer and orientation; the chart pages' landscape
// switch keeps the orientation it found and puts it back.
TEST_F(MainFrameTest, PrintSetupAndTheLandscapeSwitch) {
    fw::PrintDialogScript dialogs;
    fw::PrintTarget chosen;
    chosen.printer = "Office";
    chosen.orientation = fw::DMORIENT_LANDSCAPE;
    dialogs.Answer({fw::IDOK, 0, 0, chosen});
    EXPECT_TRUE(frame->IsCommandEnabled(ID_FILE_PRINT_SETUP));
    frame->OnCmdMsg(ID_FILE_PRINT_SETUP);
    ASSERT_EQ(dialogs.Dialogs().size(), 1u);
    EXPECT_EQ(dialogs.Dialogs()[0].kind, fw::PrintDialogRequest::Kind::PageSetup);
    EXPECT_EQ(fw::AppPrinterSettings().printer, "Office");
    for (int before : {fw::DMORIENT_LANDSCAPE, fw::DMORIENT_PORTRAIT}) {
        fw::AppPrinterSettings().orientation = before;
        theApp.SetLandscape();
        EXPECT_EQ(fw::AppPrinterSettings().orientation, fw::DMORIENT_LANDSCAPE);
        theApp.RestoreOrientation();
        EXPECT_EQ(fw::AppPrinterSettings().orientation, before);
    }
    // Cancelled, nothing changes.
    frame->OnCmdMsg(ID_FILE_PRINT_SETUP);
    EXPECT_EQ(fw::AppPrinterSettings().printer, "Office");
    fw::AppPrinterSettings() = {};
}

// View/Summary opens the report on the document, drawn before any painting; its File/Print
// goes to RVK_PRINT_TO as a new PDF.
TEST_F(MainFrameTest, ViewSummaryOpensTheReportAndPrintsIt) {
    EXPECT_TRUE(frame->IsCommandEnabled(ID_VIEW_SUMMARY));
    frame->OnCmdMsg(ID_VIEW_SUMMARY);
    CViewSummary* summary = nullptr;
    for (fw::POSITION pos = doc->GetFirstViewPosition(); pos;)
        if (auto* v = dynamic_cast<CViewSummary*>(doc->GetNextView(pos))) summary = v;
    ASSERT_NE(summary, nullptr);
    EXPECT_EQ(summary->m_bDrawn, 1);
    EXPECT_GT(summary->m_totalLines, 10);
    EXPECT_EQ(summary->GetParentFrame()->GetWindowText().find(" Summary of Results") !=
                  std::string::npos,
              true);

    rvk::test::TempFolder out("rvk-summary-e2e");
    setenv("RVK_PRINT_TO", out.Path().c_str(), 1);
    summary->OnCmdMsg(ID_FILE_PRINT, nullptr);
    unsetenv("RVK_PRINT_TO");
    const auto files = rvk::test::PdfFilesIn(out.Path());
    ASSERT_EQ(files.size(), 1u);
    EXPECT_EQ(rvk::test::ReadPdfInfo(files[0]).pages, 1);
    EXPECT_NE(rvk::test::PdfText(files[0]).find("Summary of Results"), std::string::npos);
}

// Print All: the error page, then the analog page when the test has analog data, each one
// landscape page; the run is over only when the last page has printed. Cancelled, nothing is
// printed, the orientation is as before and the run is over all the same.
TEST_F(MainFrameTest, PrintAllPrintsTheChartPagesAndEndsTheRunOnEveryPath) {
    rvk::test::TempFolder out("rvk-print-all");
    auto pdfsByTime = [&] {
        auto files = rvk::test::PdfFilesIn(out.Path());
        std::sort(files.begin(), files.end(), [](const std::string& a, const std::string& b) {
            return std::filesystem::last_write_time(a) < std::filesystem::last_write_time(b);
        });
        return files;
    };
    auto run = [&] {
        frame->PrintAllDone = false;
        frame->OnCmdMsg(ID_FILE_PRINT_ALL);
        for (int i = 0; i < 500 && !frame->PrintAllDone; ++i)
            fw::WaitAndPumpMessages(10);
        return frame->PrintAllDone;
    };
    doc->DiscId = "DISC-7";
    doc->TestOutcomes[kErrorTestStatus] = 2;
    doc->DiscInfo.ReadSpeed = 5;
    frame->AutoPrintAllCharts = 1;
    setenv("RVK_PRINT_TO", out.Path().c_str(), 1);

    // No analog data: the error page alone.
    ASSERT_TRUE(run());
    auto files = pdfsByTime();
    ASSERT_EQ(files.size(), 1u);
    auto info = rvk::test::ReadPdfInfo(files[0]);
    EXPECT_EQ(info.pages, 1);
    EXPECT_GT(info.width, info.height);
    const std::string text = rvk::test::PdfText(files[0]);
    for (const char* t : {"CD Analyzer", "Disc ID: DISC-7", "Test Speed: 40X MAX"})
        EXPECT_NE(text.find(t), std::string::npos) << t << " in\n" << text;
    // The CD charts in their cells by their titles' places: E11, E21, E31 in the first row, E12,
    // E22, E32 in the second, BLER alone at the left of the third.
    std::map<std::string, std::pair<double, double>> at;
    for (const rvk::test::PdfWord& w : rvk::test::PdfWords(files[0]))
        if (!at.count(w.text)) at[w.text] = {w.xMin / info.width, w.yMin / info.height};
    const auto cell = [&](const char* title) {
        const auto [x, y] = at[title];
        return std::pair{int(x * 3), int(y * 3)};
    };
    const std::vector<std::pair<const char*, std::pair<int, int>>> cells = {
        {"E11", {0, 0}}, {"E21", {1, 0}}, {"E31", {2, 0}}, {"E12", {0, 1}},
        {"E22", {1, 1}}, {"E32", {2, 1}}, {"BLER", {0, 2}}};
    for (const auto& [title, where] : cells) {
        ASSERT_TRUE(at.count(title)) << title;
        EXPECT_EQ(cell(title), where) << title;
    }
    // At 20 dpi: ink in every cell, none in the gutters between them, which show the page's
    // own background (the header panel spans the third row's right two cells).
    const QImage page(
        QString::fromStdString(rvk::test::PdfPagePng(files[0], 1, 20, out.Path() + "/page20")));
    ASSERT_FALSE(page.isNull());
    // The printable area inside the PDF's 6.35 mm margins, as page fractions.
    const double mx = 18.0 / info.width, my = 18.0 / info.height;
    const auto px = [&](double f) { return int((mx + f * (1 - 2 * mx)) * page.width()); };
    const auto py = [&](double f) { return int((my + f * (1 - 2 * my)) * page.height()); };
    const int background = page.pixelColor(px(0.33), py(0.33)).lightness();
    const auto inked = [&](int x, int y) {
        return std::abs(page.pixelColor(x, y).lightness() - background) > 40;
    };
    const auto inkIn = [&](double x1, double y1, double x2, double y2) {
        for (int y = py(y1); y < py(y2); ++y)
            for (int x = px(x1); x < px(x2); ++x)
                if (inked(x, y)) return true;
        return false;
    };
    const double starts[3] = {0.01, 0.34, 0.67}, ends[3] = {0.32, 0.65, 0.99};
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            EXPECT_TRUE(inkIn(starts[c], starts[r], ends[c], ends[r])) << r << "," << c;
    for (double gutter : {0.33, 0.66}) {
        for (int y = py(0.01); y < py(0.99); ++y) {
            const bool panelRow = gutter > 0.5 && y >= py(0.67);
            if (!panelRow) EXPECT_FALSE(inked(px(gutter), y)) << "column gutter " << gutter;
        }
        for (int x = px(0.01); x < px(0.99); ++x)
            EXPECT_FALSE(inked(x, py(gutter))) << "row gutter " << gutter;
    }
    EXPECT_EQ(fw::AppPrinterSettings().orientation, fw::DMORIENT_PORTRAIT);
    for (int i = 0; i < 200 && HasChartPage(); ++i)
        fw::WaitAndPumpMessages(10);
    EXPECT_FALSE(HasChartPage());

    // With analog data both pages, error first, both printed when the run is over.
    std::filesystem::remove(files[0]);
    doc->TestsRun = 2;
    doc->TestOutcomes[kAnalogStatus] = 2;
    ASSERT_TRUE(run());
    files = pdfsByTime();
    ASSERT_EQ(files.size(), 2u);
    EXPECT_NE(rvk::test::PdfText(files[0]).find("Test Speed: 40X MAX"), std::string::npos);
    EXPECT_NE(rvk::test::PdfText(files[1]).find("Test Speed: 4X"), std::string::npos);
    EXPECT_EQ(rvk::test::PdfText(files[1]).find("4X MAX"), std::string::npos);
    EXPECT_GT(rvk::test::ReadPdfInfo(files[1]).width, rvk::test::ReadPdfInfo(files[1]).height);
    for (const auto& f : files)
        std::filesystem::remove(f);

    // Cancelled: no page printed, the orientation back, the run over.
    unsetenv("RVK_PRINT_TO");
    frame->AutoPrintAllCharts = 0;
    fw::PrintDialogScript dialogs;
    dialogs.Answer(fw::IDCANCEL);
    ASSERT_TRUE(run());
    EXPECT_EQ(dialogs.Dialogs().size(), 1u);
    EXPECT_TRUE(pdfsByTime().empty());
    EXPECT_EQ(fw::AppPrinterSettings().orientation, fw::DMORIENT_PORTRAIT);
    for (int i = 0; i < 200 && HasChartPage(); ++i)
        fw::WaitAndPumpMessages(10);
    EXPECT_FALSE(HasChartPage());
}

TEST_F(MainFrameTest, StatusPanes) {
    CRVKStatusBar* bar = frame->GetRVKStatusBar();
    auto pane = [&](unsigned id) {
        frame->OnIdleUpdateCmdUI();
        return bar->GetPaneText(bar->CommandToIndex(id));
    };
    doc->m_pDevice->m_speedIndex = 3;
    frame->QS = 1;
    EXPECT_EQ(pane(ID_INDICATOR_SPEED), "8X MAX QS");
    frame->QS = 0;
    doc->m_pDevice->m_speedIndex = 5;
    EXPECT_EQ(pane(ID_INDICATOR_SPEED), "40X MAX");
    theApp.CommandLine.Px32Mode = true;
    EXPECT_EQ(pane(ID_INDICATOR_SPEED), "32X MAX");
    MediaMode = kMediaDvd;
    doc->TestState = 0x80;
    EXPECT_EQ(pane(ID_INDICATOR_SPEED), "16X MAX");
    doc->TestState = 1;
    doc->m_pDevice->m_speedIndex = 1;
    frame->QS = 1;
    EXPECT_EQ(pane(ID_INDICATOR_SPEED), "5X MAX");
    doc->TestState = 0x20;
    EXPECT_EQ(pane(ID_INDICATOR_SPEED), "5X MAX QS");
    doc->m_pDevice->m_speedIndex = 9;
    EXPECT_EQ(pane(ID_INDICATOR_SPEED), " QS");
    EXPECT_TRUE(bar->GetPaneStyle(bar->CommandToIndex(ID_INDICATOR_SPEED)) & fw::SBPS_DISABLED);

    doc->ProgressPercent = 42.26f;
    EXPECT_EQ(pane(ID_INDICATOR_PERCENT), "42.3%");
    EXPECT_EQ(bar->GetProgressCtrl()->GetPos(), 42);
    EXPECT_TRUE(bar->GetPaneStyle(bar->CommandToIndex(ID_INDICATOR_STATE)) & fw::SBT_OWNERDRAW);
}

TEST_F(MainFrameTest, ClosingStopsTheTestWaitsForItsWorkersThenSaves) {
    frame->m_bQuitOnDestroy = false;
    g_testThreadBlock.Abort = 0;
    std::atomic<bool> stoppedInTime{false};
    auto worker = fw::WorkerThread::Start([&]() -> uint32_t {
        while (!g_testThreadBlock.Abort)
            rvk::sync::Clock::Instance().Sleep(5);
        // Still busy with its last record when told to stop.
        rvk::sync::Clock::Instance().Sleep(200);
        stoppedInTime = true;
        return 0;
    });
    RegisterTestWorker(worker);
    doc->m_pDevice->m_state = 0x100; // an analog test runs
    ASSERT_EQ(emulator->Ctl({"clear-log", "D"}), "ok");

    frame->OnClose();
    // The worker had ended before the window and the document went.
    EXPECT_TRUE(stoppedInTime);
    EXPECT_EQ(RunningTestWorkers(), 0u);
    EXPECT_EQ(theApp.m_pMainWnd, nullptr);
    EXPECT_EQ(theApp.CurrentDocument, nullptr);
    // The measure mode was ended, and the settings written with the window placement.
    // (The mode-select pages after it are the document's closing data mode.)
    const std::string log = emulator->Ctl({"log", "D"});
    EXPECT_EQ(log.rfind("cdb=ea17", 0), 0u) << log;
    std::ifstream ini(Dir() + "/profile/RVK.ini");
    std::stringstream text;
    text << ini.rdbuf();
    EXPECT_NE(text.str().find("Window Placement"), std::string::npos);
    g_testThreadBlock.Abort = 0;
}

TEST_F(MainFrameTest, ClosingEndsWhatTheDriveIsDoing) {
    struct Case {
        const char* name;
        uint32_t driveState;
        bool busy;
        const char* first; // the first command closing sends to the drive; null: neither
    };
    const Case cases[] = {
        {"blank scan", 0x80, false, "cdb=f31f04000000000000000000 "},
        {"analog test", 0x100, false, "cdb=ea17"},
        {"ready", 1, false, nullptr},
        {"error-rate test", 0x20, false, nullptr},
        {"blank scan, drive busy", 0x80, true, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        frame->m_bQuitOnDestroy = false;
        doc->m_pDevice->m_state = c.driveState;
        theApp.BusyFlag = c.busy;
        ASSERT_EQ(emulator->Ctl({"clear-log", "D"}), "ok");
        frame->OnClose();
        theApp.BusyFlag = false;
        const std::string log = emulator->Ctl({"log", "D"});
        if (c.first) {
            EXPECT_EQ(log.substr(0, std::strlen(c.first)), c.first) << log;
        } else {
            EXPECT_EQ(log.find("cdb=f31f04"), std::string::npos) << log;
            EXPECT_EQ(log.find("cdb=ea17"), std::string::npos) << log;
        }
        g_testThreadBlock.Abort = 0;
        TearDown();
        SetUp();
    }
}

struct SpeedCase {
    int media;
    uint32_t index, state;
    int qs;
    bool px32;
    const char* text;
    bool enabled;
};

TEST_F(MainFrameTest, SpeedPaneEveryIndex) {
    constexpr int cd = kMediaCd, dvd = kMediaDvd;
    const SpeedCase cases[] = {
        {cd, 0, 1, 0, false, "1X", true},
        {cd, 1, 1, 0, false, "2X", true},
        {cd, 2, 1, 0, false, "4X", true},
        {cd, 3, 1, 0, false, "8X MAX", true},
        {cd, 4, 1, 0, false, "20X MAX", true},
        {cd, 5, 1, 0, false, "40X MAX", true},
        {cd, 5, 1, 0, true, "32X MAX", true},
        {cd, 4, 1, 0, true, "20X MAX", true},
        {cd, 6, 1, 0, false, "", false},
        // Quick scan shows in every CD state.
        {cd, 0, 1, 1, false, "1X QS", true},
        {cd, 4, 0x20, 1, false, "20X MAX QS", true},
        {cd, 7, 1, 1, false, " QS", false},
        {dvd, 0, 1, 0, false, "2X", true},
        {dvd, 1, 1, 0, false, "5X MAX", true},
        {dvd, 2, 1, 0, false, "8X MAX", true},
        {dvd, 3, 1, 0, false, "12X MAX", true},
        {dvd, 4, 1, 0, false, "16X MAX", true},
        {dvd, 5, 1, 0, false, "16X MAX", true},
        {dvd, 6, 1, 0, false, "", false},
        // The blank scan runs at the top speed, whatever the index.
        {dvd, 0, 0x80, 0, false, "16X MAX", true},
        {dvd, 9, 0x80, 0, false, "16X MAX", true},
        // DVD: quick scan only during an error-rate or analog test.
        {dvd, 2, 1, 1, false, "8X MAX", true},
        {dvd, 2, 0x20, 1, false, "8X MAX QS", true},
        {dvd, 3, 0x100, 1, false, "12X MAX QS", true},
        {dvd, 0, 0x80, 1, false, "16X MAX", true},
        {dvd, 8, 0x21, 1, false, " QS", false},
    };
    CRVKStatusBar* bar = frame->GetRVKStatusBar();
    const int pane = bar->CommandToIndex(ID_INDICATOR_SPEED);
    for (const SpeedCase& c : cases) {
        MediaMode = c.media;
        doc->m_pDevice->m_speedIndex = c.index;
        doc->TestState = c.state;
        frame->QS = c.qs;
        theApp.CommandLine.Px32Mode = c.px32;
        frame->OnIdleUpdateCmdUI();
        const std::string what = std::string(c.media == dvd ? "DVD " : "CD ") +
                                 std::to_string(c.index) + " state " + std::to_string(c.state) +
                                 (c.qs ? " QS" : "") + (c.px32 ? " /32" : "");
        EXPECT_EQ(bar->GetPaneText(pane), c.text) << what;
        EXPECT_EQ((bar->GetPaneStyle(pane) & fw::SBPS_DISABLED) == 0, c.enabled) << what;
    }
    doc->TestState = 1;
}

// Runs the program's message loop with act done first; its exit code (7 when the loop did not
// end within 20 s).
int RunTheLoopAfter(std::function<void()> act) {
    QTimer::singleShot(0, std::move(act));
    QTimer watchdog;
    watchdog.setSingleShot(true);
    QObject::connect(&watchdog, &QTimer::timeout, [] { QCoreApplication::exit(7); });
    watchdog.start(20000);
    return QApplication::exec();
}

TEST_F(MainFrameTest, ClosingTheWindowEndsTheProgram) {
    // The close box, as the operator uses it: the message loop ends once the window is gone.
    EXPECT_EQ(RunTheLoopAfter([this] { frame->close(); }), 0);
    EXPECT_EQ(theApp.m_pMainWnd, nullptr);
    EXPECT_EQ(theApp.CurrentDocument, nullptr);
}

// The action of a named item of a popup on the menu bar, as the operator chooses it.
QAction* MenuAction(CMainFrame* frame, const QString& popup, const QString& item) {
    for (QAction* top : frame->menuBar()->actions())
        if (top->menu() && top->text() == popup)
            for (QAction* action : top->menu()->actions())
                if (action->text() == item) return action;
    return nullptr;
}

TEST_F(MainFrameTest, ExitEndsTheProgramAndItsExitRuns) {
    // Both ways close the window from inside a command: nothing may touch it afterwards.
    struct Way {
        const char* name;
        std::function<void(CMainFrame*)> exit;
    };
    const Way ways[] = {
        {"File/Exit",
         [](CMainFrame* f) {
             QAction* action = MenuAction(f, "&File", "E&xit");
             ASSERT_NE(action, nullptr);
             action->trigger();
         }},
        {"WM_COMMAND",
         [](CMainFrame* f) { fw::SendMessage(f->GetSafeHwnd(), fw::WM_COMMAND, fw::ID_APP_EXIT); }},
    };
    for (const Way& way : ways) {
        SCOPED_TRACE(way.name);
        CMainFrame* f = frame;
        EXPECT_EQ(RunTheLoopAfter([&way, f] { way.exit(f); }), 0);
        EXPECT_EQ(theApp.m_pMainWnd, nullptr);
        EXPECT_EQ(theApp.CurrentDocument, nullptr);
        EXPECT_EQ(theApp.ExitInstance(), 0);
        EXPECT_EQ(theApp.DeviceList, nullptr);
        TearDown();
        SetUp();
    }
}

TEST_F(MainFrameTest, CancellingTheSaveQuestionKeepsEverything) {
    frame->m_bQuitOnDestroy = false;
    doc->SetModifiedFlag(true);
    boxes.Answer(fw::IDCANCEL);
    frame->OnClose();
    EXPECT_EQ(boxes.Count(), 1u);
    EXPECT_EQ(theApp.m_pMainWnd, frame);
    EXPECT_EQ(theApp.CurrentDocument, doc);
    EXPECT_EQ(g_testThreadBlock.Abort.load(), 0u);
    doc->SetModifiedFlag(false);
}

} // namespace
