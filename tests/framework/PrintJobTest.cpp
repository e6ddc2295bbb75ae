// The print loop of views: the order of the overrides, page ranges, cancelling, failures, one
// job at a time, a view closed during its job, preview; and real PDF files through Qt.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTimer>
#include <cups/cups.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "ChildProcess.h"
#include "PdfTools.h"
#include "TempFolder.h"
#include "framework/CPrintInfo.h"
#include "framework/CRecordingDC.h"
#include "framework/CViewWidget.h"
#include "framework/MessageBoxScript.h"
#include "framework/MessagePump.h"
#include "framework/PrintDialogScript.h"
#include "framework/PrintJob.h"
#include "framework/PrintSystem.h"
#include "framework/QtPrintSystem.h"
#include "sync/Clock.h"

namespace {

using namespace rvk::framework;
using rvk::test::TempFolder;

// The log that the tests compare, as a whole sequence, with what they expect. The fake printer and
// the view both write to it, so it shows how their calls interleave. SetUp empties it, and tests
// with several jobs clear it between them.
std::vector<std::string> g_events;
std::mutex g_eventsMutex;

// Events come from a printer's helper thread too.
void Record(const std::string& event) {
    const std::lock_guard lock(g_eventsMutex);
    g_events.push_back(event);
}

// A printing system whose jobs draw into recording DCs; a failure can be planted per step.
class RecordingPrintSystem : public PrintSystem {
public:
    // The step that is to fail. Open fails in the printing system itself; the other three fail in
    // the surface, through Step.
    enum class Fail { None, Open, Begin, NewPage, End };
    Fail fail = Fail::None;
    // A spooler that may stall: the job ends on a helper thread, whose End runs whileEnding
    // on the user-interface thread (while it pumps) and then waits until released.
    bool spooled = false;
    // Taken out by the first End that runs while spooled is set, so it has to be set again for
    // each stalled job.
    std::function<void()> whileEnding;
    // Guards released. End waits on gateChanged under this lock, and Release sets the flag under
    // it, so a wake-up cannot be lost between the test and the wait.
    std::mutex gate;
    std::condition_variable gateChanged;
    bool released = false;
    // The number of surfaces alive. It is atomic because a surface handed to a helper thread may
    // be destroyed there.
    std::atomic<int> surfaces{0};

    void Release() {
        const std::lock_guard lock(gate);
        released = true;
        gateChanged.notify_all();
    }

    // A surface holds a reference to the printing system that opened it, so that system must
    // outlive it, even when the job has given up on a stalled End.
    class Surface : public PrintSurface {
    public:
        explicit Surface(RecordingPrintSystem& owner) : m_owner(owner) { ++m_owner.surfaces; }
        ~Surface() override { --m_owner.surfaces; }
        CDC& DC() override { return m_dc; }
        bool Begin(std::string& error) override { return Step("begin doc", Fail::Begin, error); }
        bool NewPage(std::string& error) override { return Step("new page", Fail::NewPage, error); }
        bool End(std::string& error) override {
            if (m_owner.spooled) {
                // Once: a later job's end must not post into a finished test.
                if (auto then = std::exchange(m_owner.whileEnding, nullptr))
                    QMetaObject::invokeMethod(qApp, then, Qt::QueuedConnection);
                // If Release has already run, the predicate is true and the wait returns at once.
                // That lets a second spooled job pass without another Release.
                std::unique_lock lock(m_owner.gate);
                m_owner.gateChanged.wait(lock, [&] { return m_owner.released; });
            }
            // Reached after the release even when the job was given up long before, so a late "end
            // doc" can still enter the log.
            return Step("end doc", Fail::End, error);
        }
        void Abort() override { Record("abort doc"); }
        bool EndMayStall() const override { return m_owner.spooled; }

    private:
        // Logs the step before it decides on failure, so the failing step itself appears in the
        // log: with Fail::End the tail reads "end doc", "abort doc", "end".
        bool Step(const char* what, Fail at, std::string& error) {
            Record(what);
            if (m_owner.fail != at) return true;
            error = "paper jam";
            return false;
        }
        RecordingPrintSystem& m_owner;
        CRecordingDC m_dc{true, 4810, 6865, 600};
    };

    std::string DefaultPrinter() override { return "Office"; }
    std::unique_ptr<PrintSurface> Open(const PrintTarget& target, const std::string&,
                                       std::string& error) override {
        // Logged before the failure check, so a refused open shows as well. No surface exists
        // then, which is why no "abort doc" follows it.
        Record("open " + target.Name());
        if (fail == Fail::Open) {
            error = "the printer is offline";
            return nullptr;
        }
        return std::make_unique<Surface>(*this);
    }
};

// A view that logs the overrides as the print loop calls them. Tests hook in through onBegin and
// onPrint, which run inside the job and may ask for another print or arrange for the view to be
// closed.
class PrintingView : public CViewWidget {
public:
    unsigned pages = 3; // 0: leave the count open
    bool direct = false;
    std::function<void(CPrintInfo*)> onBegin;
    std::function<void(CDC*, CPrintInfo*)> onPrint;

    bool OnPreparePrinting(CPrintInfo* info) override {
        Record("prepare");
        // The page count and the direct flag have to be set before DoPreparePrinting, which
        // decides with them whether to show a dialog and what page range it offers.
        if (pages) info->SetMaxPage(pages);
        info->m_bDirect = direct;
        return DoPreparePrinting(info);
    }
    void OnBeginPrinting(CDC*, CPrintInfo* info) override {
        Record("begin");
        if (onBegin) onBegin(info);
    }
    void OnPrepareDC(CDC* dc, CPrintInfo* info) override {
        // Being prepared does not mean that a page gets printed: with an open count, page 2 is
        // prepared and the job then ends, so the log has "prepare dc 2" without "print 2".
        Record("prepare dc " + std::to_string(info->m_nCurPage));
        CViewWidget::OnPrepareDC(dc, info);
    }
    void OnPrint(CDC* dc, CPrintInfo* info) override {
        Record("print " + std::to_string(info->m_nCurPage));
        // The text names both page and title, so tests can tell from a recorded page or a PDF
        // which page of which view was drawn, as in "Page 2 of Report".
        dc->TextOut(info->m_rectDraw.Width() / 10, 600,
                    "Page " + std::to_string(info->m_nCurPage) + " of " + GetPrintTitle());
        if (onPrint) onPrint(dc, info);
    }
    void OnEndPrinting(CDC*, CPrintInfo*) override { Record("end"); }
    std::string GetPrintTitle() const override { return title; }
    std::string title = "Report";
};

class PrintJobTest : public testing::Test {
protected:
    void SetUp() override {
        g_events.clear();
        // The system in place before the test is kept for TearDown, since m_system dies with the
        // fixture and must not stay installed.
        m_previous = SetPrintSystem(&m_system);
        // A folder set in the environment would answer the print dialog in place of the script, so
        // the tests start without one.
        unsetenv("RVK_PRINT_TO");
    }
    void TearDown() override {
        SetPrintSystem(m_previous);
        unsetenv("RVK_PRINT_TO");
    }
    RecordingPrintSystem m_system;
    PrintSystem* m_previous = nullptr;
    PrintDialogScript m_dialogs;
    MessageBoxScript m_boxes;
};

using Events = std::vector<std::string>;

TEST_F(PrintJobTest, RunsTheOverridesInOrderOverTheChosenPages) {
    PrintingView view;
    m_dialogs.Answer(IDOK);
    view.OnFilePrint();
    // "begin doc" opens the first page, so "new page" appears from page 2 on. It comes after that
    // page's "prepare dc", because preparing may still end the job.
    EXPECT_EQ(g_events, (Events{"prepare", "open Office", "begin", "begin doc", "prepare dc 1",
                                "print 1", "prepare dc 2", "new page", "print 2", "prepare dc 3",
                                "new page", "print 3", "end doc", "end"}));
    ASSERT_EQ(m_dialogs.Dialogs().size(), 1u);
    EXPECT_EQ(m_dialogs.Dialogs()[0].kind, PrintDialogRequest::Kind::Print);
    EXPECT_EQ(m_dialogs.Dialogs()[0].maxPage, 3u);
    EXPECT_EQ(m_dialogs.Dialogs()[0].offered.printer, "Office");

    // A range from the dialog, given backwards and past the end.
    g_events.clear();
    // The range 9 to 2 is turned round to 2 to 9 and cut at the maximum of 3, which leaves pages 2
    // and 3. Page 2 is the first one printed and so has no "new page".
    m_dialogs.Answer({IDOK, 9, 2, std::nullopt});
    view.OnFilePrint();
    EXPECT_EQ(g_events,
              (Events{"prepare", "open Office", "begin", "begin doc", "prepare dc 2", "print 2",
                      "prepare dc 3", "new page", "print 3", "end doc", "end"}));

    // An open count ends after the first page; a direct job shows no dialog.
    g_events.clear();
    view.pages = 0;
    view.direct = true;
    view.OnFilePrint();
    EXPECT_EQ(g_events, (Events{"prepare", "open Office", "begin", "begin doc", "prepare dc 1",
                                "print 1", "prepare dc 2", "end doc", "end"}));
    // Still two dialogs after three jobs: the direct one added none.
    EXPECT_EQ(m_dialogs.Dialogs().size(), 2u);
    EXPECT_EQ(m_boxes.Count(), 0u);
}

TEST_F(PrintJobTest, ACancelledDialogBeginsAndEndsNothing) {
    PrintingView view;
    m_dialogs.Answer(IDCANCEL);
    view.OnFilePrint();
    // The printer is opened after the dialog is accepted, so a cancelled one leaves neither an
    // open nor a begin that would need its end.
    EXPECT_EQ(g_events, (Events{"prepare"}));
    EXPECT_EQ(m_boxes.Count(), 0u);
}

TEST_F(PrintJobTest, AFailingPrinterEndsTheJobWithAMessage) {
    struct Case {
        RecordingPrintSystem::Fail fail;
        Events events;
        std::string reason;
    };
    using F = RecordingPrintSystem::Fail;
    // "begin" is paired with "end" in each row, even when the printer could not be opened. "abort
    // doc" follows once there is a surface, also after a failed "begin doc" or "end doc".
    const Case cases[] = {
        {F::Open, {"prepare", "open Office", "begin", "end"}, "the printer is offline"},
        {F::Begin,
         {"prepare", "open Office", "begin", "begin doc", "abort doc", "end"},
         "paper jam"},
        {F::NewPage,
         {"prepare", "open Office", "begin", "begin doc", "prepare dc 1", "print 1", "prepare dc 2",
          "new page", "abort doc", "end"},
         "paper jam"},
        {F::End,
         {"prepare", "open Office", "begin", "begin doc", "prepare dc 1", "print 1", "prepare dc 2",
          "new page", "print 2", "end doc", "abort doc", "end"},
         "paper jam"},
    };
    PrintingView view;
    // Two pages are the fewest that reach "new page", and a direct job keeps the dialog script out
    // of the cases.
    view.pages = 2;
    view.direct = true;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reason + " " + std::to_string(static_cast<int>(c.fail)));
        g_events.clear();
        m_system.fail = c.fail;
        // The script counts boxes over the whole test, so each case is measured from where it
        // starts.
        const size_t boxes = m_boxes.Count();
        view.OnFilePrint();
        EXPECT_EQ(g_events, c.events);
        ASSERT_EQ(m_boxes.Count(), boxes + 1);
        EXPECT_EQ(m_boxes.Texts().back(), "Cannot print to Office: " + c.reason);
        EXPECT_FALSE(PrintJobRunning());
    }
}

// A printer's spooler gets the job on a helper thread while the windows go on. One that
// answers ends the job as usual, and a print asked for meanwhile follows it; one that never
// answers fails the job at the deadline with the message, and a view closed meanwhile is left
// out of the job's end.
TEST_F(PrintJobTest, AStallingPrinterFailsTheJobAtTheDeadlineWhileTheWindowsGoOn) {
    enum class Then { Answers, Stalls, ClosesAndStalls };
    struct Case {
        Then then;
        Events events;
        std::vector<std::string> boxes;
    };
    // The part shared by the three cases: one page is printed, End starts on the helper thread,
    // and the posted "pumped" shows that this thread still handles events while End waits.
    const Events printed{"prepare",      "open Office", "begin", "begin doc",
                         "prepare dc 1", "print 1",     "pumped"};
    auto with = [&](Events tail) {
        Events all = printed;
        all.insert(all.end(), tail.begin(), tail.end());
        return all;
    };
    const std::string stalled =
        "Cannot print to Office: the printer did not answer within 60 seconds";
    // In the first case the print asked for from within the pump starts after the first job's
    // "end", and it logs no "pumped" since whileEnding has been used up. A stalled job skips "end
    // doc" because End has not returned, yet the view still gets its "end". With the view deleted
    // nothing more is logged, but the message is still shown.
    const Case cases[] = {
        {Then::Answers,
         with({"end doc", "end", "prepare", "open Office", "begin", "begin doc", "prepare dc 1",
               "print 1", "end doc", "end"}),
         {}},
        {Then::Stalls, with({"end"}), {stalled}},
        {Then::ClosesAndStalls, with({}), {stalled}},
    };
    rvk::sync::Clock& clock = rvk::sync::Clock::Instance();
    const double scale = clock.Scale();
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.then));
        g_events.clear();
        const size_t shown = m_boxes.Count();
        m_system.spooled = true;
        m_system.released = false;
        // On the heap, because one case deletes it in the middle of its own job. The lambda below
        // copies the pointer for that reason.
        auto* view = new PrintingView;
        PrintingView next;
        view->direct = next.direct = true;
        view->pages = next.pages = 1;
        m_system.whileEnding = [&, view] {
            Record("pumped");
            if (c.then == Then::Answers) {
                // Asked for while the first job is still ending, so this call returns with the job
                // queued. Release then lets the first one finish.
                next.OnFilePrint();
                m_system.Release();
                return;
            }
            // The view goes before the clock is sped up, so it is already closed when the deadline
            // passes. At a scale of 1e6 the 60 seconds take about 60 microseconds.
            if (c.then == Then::ClosesAndStalls) delete view;
            // The deadline's minute passes in an instant.
            clock.SetScale(1e6);
        };
        view->OnFilePrint();
        clock.SetScale(scale);
        {
            // In the stalled cases the helper thread is still inside End, so the log is read under
            // its lock.
            const std::lock_guard lock(g_eventsMutex);
            EXPECT_EQ(g_events, c.events);
        }
        const std::vector<std::string> texts = m_boxes.Texts();
        // Compares the boxes added by this case alone, by skipping those that were there at its
        // start.
        EXPECT_EQ(std::vector<std::string>(texts.begin() + shown, texts.end()), c.boxes);
        EXPECT_FALSE(PrintJobRunning());
        // The stalled printer comes back later: its helper releases the job then.
        m_system.Release();
        // Waits for the helper to drop its surface before the next case. Otherwise its late "end
        // doc" could land in the next log, and the surface could outlive the system it refers to.
        EXPECT_TRUE(WaitAndPumpUntil([&] { return m_system.surfaces == 0; }, 60000));
        if (c.then != Then::ClosesAndStalls) delete view;
    }
}

TEST_F(PrintJobTest, APrintAskedForDuringAJobRunsAfterIt) {
    PrintingView first, second;
    first.pages = second.pages = 1;
    first.direct = second.direct = true;
    second.title = "Second";
    bool asked = false;
    first.onBegin = [&](CPrintInfo*) {
        if (asked) return;
        asked = true;
        second.OnFilePrint();
        EXPECT_TRUE(PrintJobRunning());
    };
    first.OnFilePrint();
    const Events one{"prepare",      "open Office", "begin",   "begin doc",
                     "prepare dc 1", "print 1",     "end doc", "end"};
    // The second job's events follow the first's as a block: a request made during "begin" waits
    // and does not nest inside the running job.
    Events expected = one;
    expected.insert(expected.end(), one.begin(), one.end());
    EXPECT_EQ(g_events, expected);
}

TEST_F(PrintJobTest, AViewClosedDuringItsJobEndsTheJobWithoutIt) {
    auto* view = new PrintingView;
    view->direct = true;
    view->onPrint = [view](CDC*, CPrintInfo* info) {
        // Deleting the view right here would destroy it while its own OnPrint is running. The zero
        // timer puts it off until the job pumps between pages, with two of the three pages still
        // to come.
        if (info->m_nCurPage == 1) QTimer::singleShot(0, [view] { delete view; });
    };
    view->OnFilePrint();
    // The document is aborted and page 2 is not prepared. There is no "end", since the view that
    // would receive it is gone.
    EXPECT_EQ(g_events, (Events{"prepare", "open Office", "begin", "begin doc", "prepare dc 1",
                                "print 1", "abort doc"}));
    EXPECT_FALSE(PrintJobRunning());
    // A job queued for the closed view never starts.
    PrintingView other;
    other.direct = true;
    other.pages = 1;
    auto* closing = new PrintingView;
    closing->direct = true;
    other.onBegin = [&](CPrintInfo*) {
        // The request is queued behind the running job, and its view is deleted before its turn
        // comes. The single set of events below shows that the queued job was dropped.
        closing->OnFilePrint();
        delete closing;
    };
    g_events.clear();
    other.OnFilePrint();
    EXPECT_EQ(g_events, (Events{"prepare", "open Office", "begin", "begin doc", "prepare dc 1",
                                "print 1", "end doc", "end"}));
}

TEST_F(PrintJobTest, PreviewDrawsThePagesAndItsPrintButtonPrints) {
    PrintingView view;
    view.pages = 2;
    m_dialogs.Answer(IDCANCEL);
    view.OnFilePrintPreview();
    // A preview opens no printer, so the log holds the view's overrides without "open", "begin
    // doc" or "new page".
    EXPECT_EQ(g_events, (Events{"prepare", "begin", "prepare dc 1", "print 1", "prepare dc 2",
                                "print 2", "end"}));
    ASSERT_EQ(m_dialogs.PreviewPages().size(), 2u);
    EXPECT_EQ(m_dialogs.PreviewPages()[1]->Texts(), (std::vector<std::string>{"Page 2 of Report"}));

    g_events.clear();
    m_dialogs.Answer(IDOK); // the preview's Print
    m_dialogs.Answer(IDOK); // the print dialog
    view.OnFilePrintPreview();
    ASSERT_GE(g_events.size(), 8u);
    // The two-page preview logs seven events, at indexes 0 to 6, so index 7 is the first one of
    // the print job started by its button.
    EXPECT_EQ(g_events[7], "prepare");
    EXPECT_EQ(g_events.back(), "end");
    EXPECT_EQ(m_dialogs.Dialogs().back().kind, PrintDialogRequest::Kind::Print);
}

// Jobs through Qt into PDF files.
class PdfPrintTest : public PrintJobTest {
protected:
    void SetUp() override {
        PrintJobTest::SetUp();
        // Replaces the recording system installed by the base SetUp. The system returned here is
        // that one and is not kept; the base TearDown restores the one from before the test.
        SetPrintSystem(&m_qt);
    }
    QtPrintSystem m_qt;
    TempFolder m_folder{"rvk-print"};
};

TEST_F(PdfPrintTest, PrintToFolderWritesNewFilesPerJob) {
    setenv("RVK_PRINT_TO", m_folder.Path().c_str(), 1);
    PrintingView view;
    view.title = "Disc: A/B*1";
    view.OnFilePrint(); // the dialog is answered by the folder
    view.OnFilePrint();
    EXPECT_TRUE(m_dialogs.Dialogs().empty());
    // Both jobs have the same title, so finding two files shows that the second did not overwrite
    // the first.
    const auto files = rvk::test::PdfFilesIn(m_folder.Path());
    ASSERT_EQ(files.size(), 2u) << m_boxes.Texts().size();
    for (const std::string& file : files) {
        const std::string name = file.substr(m_folder.Path().size() + 1);
        // The colon, slash and asterisk of the title become underscores in the file name, while
        // the text inside the page keeps the title as it was given. The trailing space shows that
        // the name goes on after the title.
        EXPECT_EQ(name.rfind("Disc_ A_B_1 ", 0), 0u) << name;
        const rvk::test::PdfInfo info = rvk::test::ReadPdfInfo(file);
        EXPECT_EQ(info.pages, 3);
        EXPECT_NEAR(info.width, 595.3, 1.0); // A4 portrait
        EXPECT_NEAR(info.height, 841.9, 1.0);
        EXPECT_NE(rvk::test::PdfText(file, 2).find("Page 2 of Disc: A/B*1"), std::string::npos);
        // Page 2 must not hold text of page 3, which would mean that the pages had been drawn onto
        // one another.
        EXPECT_EQ(rvk::test::PdfText(file, 2).find("Page 3"), std::string::npos);
    }
    // Two jobs within a second: the second file is numbered, the first kept.
    std::string error;
    const std::string a = NewPdfFile(m_folder.Path(), "Same", error);
    const std::string b = NewPdfFile(m_folder.Path(), "Same", error);
    ASSERT_FALSE(a.empty());
    // Dropping the last four characters removes ".pdf", so the number goes before the extension:
    // "X.pdf" is followed by "X (2).pdf".
    EXPECT_EQ(b, a.substr(0, a.size() - 4) + " (2).pdf");
}

TEST_F(PdfPrintTest, LandscapeTargetsPrintLandscapePages) {
    PrintingView view;
    view.pages = 1;
    m_dialogs.Answer(
        {IDOK, 0, 0, PrintTarget{"", m_folder.File("wide.pdf"), "", DMORIENT_LANDSCAPE}});
    view.OnFilePrint();
    const rvk::test::PdfInfo info = rvk::test::ReadPdfInfo(m_folder.File("wide.pdf"));
    EXPECT_EQ(info.pages, 1);
    // A4 again, with width and height swapped against the portrait case.
    EXPECT_NEAR(info.width, 841.9, 1.0);
    EXPECT_NEAR(info.height, 595.3, 1.0);
}

TEST_F(PdfPrintTest, WithoutAPrinterTheDefaultIsANewPdfInTheDocumentsFolder) {
    setenv("XDG_DOCUMENTS_DIR", m_folder.File("docs").c_str(), 1);
    std::string error;
    PrintTarget target = DefaultPrintTarget("Report", error);
    // With a default printer the target would be that printer and not a folder, so the checks
    // below would not apply.
    if (!m_qt.DefaultPrinter().empty()) GTEST_SKIP() << "this machine has a default printer";
    EXPECT_EQ(target.pdfFolder, m_folder.File("docs"));
    EXPECT_TRUE(error.empty());

    // No usable destination: the direct job stops with the message, before it begins.
    m_folder.AddFile("file");
    // "file" is a regular file, so no folder can be made beneath it and the destination fails on
    // any account, whatever its permissions.
    setenv("RVK_PRINT_TO", m_folder.File("file/sub").c_str(), 1);
    PrintingView view;
    view.direct = true;
    view.OnFilePrint();
    EXPECT_EQ(g_events, (Events{"prepare"}));
    ASSERT_EQ(m_boxes.Count(), 1u);
    // Finding the prefix at position 0 checks how the message starts; the reason after the colon
    // is left open.
    EXPECT_EQ(m_boxes.Texts()[0].rfind("Cannot print to " + m_folder.File("file/sub") + ": ", 0),
              0u);
    unsetenv("XDG_DOCUMENTS_DIR");
}

TEST_F(PdfPrintTest, AnUnknownPrinterFailsWithAMessage) {
    PrintingView view;
    m_dialogs.Answer({IDOK, 0, 0, PrintTarget{"NoSuchQueue", "", "", DMORIENT_PORTRAIT}});
    view.OnFilePrint();
    // The Qt system does not write to the log, so just the view's calls show. The missing queue is
    // noticed after the dialog, when the job has begun, and so "end" is still called.
    EXPECT_EQ(g_events, (Events{"prepare", "begin", "end"}));
    ASSERT_EQ(m_boxes.Count(), 1u);
    EXPECT_EQ(m_boxes.Texts()[0], "Cannot print to NoSuchQueue: no such printer");
}

// A print system that takes connections and never answers: a job or a preview ends with the
// message before it begins, and neither Print Setup nor a job shows a dialog, since listing its
// printers would wait for ever too.
TEST_F(PdfPrintTest, AStalledPrintSystemEndsTheJobBeforeItBegins) {
    // Nobody accepts on this socket. The kernel still completes connections into the backlog, so a
    // client connects, sends its request and then waits for a reply that does not come.
    const int listener = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::string path = m_folder.File("stalled.sock");
    // Strictly less, so that the path and its terminating zero fit into the fixed array that
    // strcpy fills.
    ASSERT_LT(path.size(), sizeof address.sun_path);
    std::strcpy(address.sun_path, path.c_str());
    ASSERT_EQ(bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ASSERT_EQ(listen(listener, 16), 0);
    setenv("CUPS_SERVER", path.c_str(), 1);
    rvk::sync::Clock& clock = rvk::sync::Clock::Instance();
    const double scale = clock.Scale();
    PrintingView view;
    enum class Ask { Direct, WithTheDialog, Preview, PrintSetup };
    for (const Ask ask : {Ask::Direct, Ask::WithTheDialog, Ask::Preview, Ask::PrintSetup}) {
        SCOPED_TRACE(static_cast<int>(ask));
        g_events.clear();
        view.direct = ask == Ask::Direct;
        // Once the windows go on while the system is asked, its minute passes in an instant.
        QTimer::singleShot(0, [&] { clock.SetScale(1e6); });
        if (ask == Ask::PrintSetup)
            EXPECT_FALSE(RunPrintSetup());
        else if (ask == Ask::Preview)
            view.OnFilePrintPreview();
        else
            view.OnFilePrint();
        // Back to normal speed before the next round, whose own timer must be what makes its
        // minute pass.
        clock.SetScale(scale);
        // Print Setup belongs to no view and logs nothing. The other three reach "prepare" and
        // stop there, with neither "begin" nor "end".
        EXPECT_EQ(g_events, ask == Ask::PrintSetup ? Events{} : Events{"prepare"});
    }
    EXPECT_TRUE(m_dialogs.Dialogs().empty());
    // One message per round. It speaks of the default printer because no round got as far as
    // choosing one.
    EXPECT_EQ(m_boxes.Texts(), std::vector<std::string>(4, "Cannot print to the default printer: "
                                                           "the print system did not answer "
                                                           "within 60 seconds"));
    // The helpers still asking it are let go.
    close(listener);
    unsetenv("CUPS_SERVER");
}

// A system printer: a private scheduler (its own configuration, socket and spool in a
// temporary folder, no system service) with the queue "Nowhere" to an address that refuses.
class PrivateCupsTest : public PdfPrintTest {
protected:
    void SetUp() override {
        PdfPrintTest::SetUp();
        // Skipping leaves SetUp before the scheduler is started, but TearDown still runs and has
        // to cope with m_daemon being null.
        for (const char* program : {"/usr/sbin/cupsd", "/usr/sbin/lpadmin", "/usr/bin/lpstat"})
            if (access(program, X_OK) != 0)
                GTEST_SKIP() << "cups-daemon and cups-client are not installed";
        const std::string root = m_cups.Path();
        // These are the folders that cups-files.conf below points to; they have to exist before
        // the scheduler starts.
        for (const char* folder : {"spool", "cache", "state", "tmp", "log", "ssl"})
            m_cups.AddFolder(folder);
        // Opens the temporary folder to other users, since a scheduler started as root runs its
        // filters and backends under another account.
        chmod(root.c_str(), 0755);
        m_socket = root + "/cups.sock";
        // The policy allows each operation without a login, so lpadmin and cupsreject work
        // unattended. The stream is a temporary and is closed at the end of the statement, so the
        // file is complete before the scheduler reads it.
        std::ofstream(root + "/cupsd.conf") << "Listen " << m_socket << "\n"
                                            << "LogLevel warn\n"
                                               "<Location />\n  Order allow,deny\n  Allow all\n"
                                               "</Location>\n"
                                               "<Policy default>\n  <Limit All>\n"
                                               "    Order allow,deny\n    Allow all\n"
                                               "  </Limit>\n</Policy>\n";
        std::ofstream(root + "/cups-files.conf")
            << "ServerRoot " << root << "\nRequestRoot " << root << "/spool\nCacheDir " << root
            << "/cache\nStateDir " << root << "/state\nTempDir " << root << "/tmp\nErrorLog "
            << root << "/log/error_log\nAccessLog " << root << "/log/access_log\nPageLog " << root
            << "/log/page_log\nServerKeychain " << root << "/ssl\nSandboxing Relaxed\n";
        // The client library reads the variable once per thread: the helper threads that
        // end jobs read it, this thread is told.
        setenv("CUPS_SERVER", m_socket.c_str(), 1);
        cupsSetServer(m_socket.c_str());
        // With -f the scheduler stays in the foreground, so the child's process id is its own and
        // the signal in TearDown reaches it.
        m_daemon = std::make_unique<rvk::test::ChildProcess>(
            "/usr/sbin/cupsd", std::vector<std::string>{"-f", "-c", root + "/cupsd.conf", "-s",
                                                        root + "/cups-files.conf"});
        bool running = false;
        // Up to 300 tries with 100 ms between them give the scheduler at least 30 seconds to come
        // up. The answer must start with the phrase, so an error message that merely contains it
        // does not count.
        for (int i = 0; i < 300 && !running; ++i) {
            running = Cups({"/usr/bin/lpstat", "-r"}).find("scheduler is running") == 0;
            if (!running) std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        ASSERT_TRUE(running) << Cups({"/usr/bin/cat", root + "/log/error_log"});
        // Given after -p, the option -E enables the queue and makes it accept jobs; before -p it
        // would ask for encryption instead. The raw model passes the document on unfiltered.
        Cups({"/usr/sbin/lpadmin", "-p", "Nowhere", "-E", "-v", "ipp://127.0.0.1:9/ipp/print", "-m",
              "raw"});
        ASSERT_NE(Cups({"/usr/bin/lpstat", "-p", "Nowhere"}).find("enabled"), std::string::npos);
    }
    void TearDown() override {
        if (m_daemon) {
            // Asked to stop, the scheduler ends its jobs' backends too.
            kill(m_daemon->Pid(), SIGTERM);
            // Waits for the scheduler to exit before the fixture's temporary folder, where its
            // socket and spool live, is removed.
            m_daemon->Wait();
        }
        unsetenv("CUPS_SERVER");
        // Null returns this thread to the library's default server. The variable is unset first,
        // so that the default is not taken from it again.
        cupsSetServer(nullptr);
        PdfPrintTest::TearDown();
    }
    // Runs a program, given by its full path as the first argument, and returns what it printed.
    // The exit status is not looked at, so callers judge success by the text.
    static std::string Cups(const std::vector<std::string>& args) {
        return rvk::test::RunChild(args).output;
    }
    // Declared before m_daemon and so destroyed after it: the folder is still there while the
    // child process object is taken down.
    TempFolder m_cups{"rvk-cups"};
    std::string m_socket;
    std::unique_ptr<rvk::test::ChildProcess> m_daemon;
};

// The queue takes the job: the program has printed, and the job with its pages waits in the
// scheduler, which fails it later on its own (the printer never answers); a queue that does
// not accept jobs refuses it, and that refusal is the job's failure.
TEST_F(PrivateCupsTest, AQueueToNowhereTakesTheJobAndOneNotAcceptingFailsIt) {
    PrintingView view;
    view.pages = 2;
    const PrintTarget nowhere{"Nowhere", "", "", DMORIENT_PORTRAIT};
    // The page range 0 to 0 sets no limit, so both pages are printed.
    m_dialogs.Answer({IDOK, 0, 0, nowhere});
    view.OnFilePrint();
    EXPECT_EQ(m_boxes.Texts(), std::vector<std::string>{});
    EXPECT_EQ(g_events, (Events{"prepare", "begin", "prepare dc 1", "print 1", "prepare dc 2",
                                "print 2", "end"}));
    // A new scheduler numbers its jobs from 1. The trailing space keeps "Nowhere-10" from
    // matching.
    EXPECT_NE(Cups({"/usr/bin/lpstat", "-o", "Nowhere"}).find("Nowhere-1 "), std::string::npos);
    // CUPS names a spooled document after its job and its place in the job, here job 1, document
    // 1. Reading it back shows that both pages reached the scheduler as a PDF.
    const std::string spooled = m_cups.File("spool/d00001-001");
    EXPECT_EQ(rvk::test::ReadPdfInfo(spooled).pages, 2);
    EXPECT_NE(rvk::test::PdfText(spooled, 2).find("Page 2 of Report"), std::string::npos);

    Cups({"/usr/sbin/cupsreject", "Nowhere"});
    g_events.clear();
    m_dialogs.Answer({IDOK, 0, 0, nowhere});
    view.OnFilePrint();
    // The same events as for the accepted job: the refusal comes when the finished document is
    // handed over, after both pages were drawn, so the message box is the one visible difference.
    EXPECT_EQ(g_events, (Events{"prepare", "begin", "prepare dc 1", "print 1", "prepare dc 2",
                                "print 2", "end"}));
    ASSERT_EQ(m_boxes.Count(), 1u);
    EXPECT_EQ(m_boxes.Texts()[0].rfind("Cannot print to Nowhere: ", 0), 0u) << m_boxes.Texts()[0];
    EXPECT_NE(m_boxes.Texts()[0].find("not accepting jobs"), std::string::npos)
        << m_boxes.Texts()[0];
}

} // namespace
