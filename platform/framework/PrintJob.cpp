/*
 * Runs views' print jobs and previews one at a time. RunPrintJob marks the job as running, lets
 * the view prepare, begin, draw and end it, then works through the requests queued meanwhile.
 * Preparing chooses the destination, with a dialog or without. View callbacks, dialogs and pumped
 * waits can destroy the view in the middle of a job, so PrintJobViewDestroyed sets a flag that the
 * job checks before it goes back to the view.
 */
#include "framework/PrintJob.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <deque>
#include <memory>
#include <thread>

#include "framework/CDocument.h"
#include "framework/CRecordingDC.h"
#include "framework/CView.h"
#include "framework/DocumentsFolder.h"
#include "framework/MessageBox.h"
#include "framework/MessagePump.h"
#include "framework/Messages.h"
#include "framework/PrintSystem.h"

namespace rvk::framework {

namespace {

// Neither the system nor the presenters are owned: whoever installs one must keep it alive until
// it is replaced.
PrintSystem* g_system = nullptr;
PrintDialogPresenter* g_presenter = nullptr;
// Used while g_presenter is null.
PrintDialogPresenter* g_toolkitPresenter = nullptr;

// Lives on RunPrintJob's stack. Once gone is set, view dangles and must not be followed.
struct Job {
    CView* view;
    bool gone = false;
};
// Null between jobs. A request that arrives through a pumped wait finds it set and is queued
// instead of nesting.
Job* g_job = nullptr;

// The handle is kept beside the pointer because the view may be destroyed while its request waits;
// the handle is checked before the pointer is followed.
struct Pending {
    CView* view;
    WindowHandle handle;
    bool preview;
};
std::deque<Pending> g_pending;

// How long (program time) a printer may take to take a job before the job fails.
constexpr uint32_t kPrinterDeadlineMs = 60000;

// Set but empty counts as not set.
std::string PrintToFolder() {
    const char* folder = std::getenv("RVK_PRINT_TO");
    return folder && *folder ? folder : "";
}

void ReportFailure(const PrintTarget& target, const std::string& reason) {
    AfxMessageBox("Cannot print to " + target.Name() + ": " + reason, MB_ICONSTOP);
}

// Whether the print system answers (not asked when jobs go to RVK_PRINT_TO). One that does not
// would hold the default printer's lookup, the dialogs' lists of printers, a preview's printer
// and the job: reported here instead.
bool PrintSystemAnswers() {
    std::string error;
    // With no system installed this also says yes, and the job itself then reports that printing
    // is not available.
    if (!PrintToFolder().empty() || !g_system || g_system->Answers(error)) return true;
    PrintTarget asked;
    asked.printer = AppPrinterSettings().printer;
    if (asked.printer.empty()) asked.printer = "the default printer";
    ReportFailure(asked, error);
    return false;
}

// Ends the job (a failed end is aborted). False with the reason in error on a failure; the
// surface is null afterwards when it was left with the helper of a printer that did not answer,
// which releases it whenever the printer returns.
bool EndJob(std::unique_ptr<PrintSurface>& surface, std::string& error) {
    // A surface that cannot stall ends right here, without a helper thread.
    if (!surface->EndMayStall()) {
        if (surface->End(error)) return true;
        surface->Abort();
        return false;
    }
    struct Ending {
        std::unique_ptr<PrintSurface> surface;
        std::string error;
        bool ok = false;
    };
    // Shared between this call and the helper's closure: whichever lets go last destroys the
    // surface, so after a missed deadline the helper can still finish with it.
    auto ending = std::make_shared<Ending>();
    ending->surface = std::move(surface);
    // A print asked for meanwhile waits behind this job.
    if (!RunWithinPrinterDeadline(
            [ending] {
                ending->ok = ending->surface->End(ending->error);
                if (!ending->ok) ending->surface->Abort();
            },
            "the printer", error))
        return false;
    // The helper has finished with these fields by now, because its done flag is stored after the
    // work and was seen set before this point.
    surface = std::move(ending->surface);
    error = ending->error;
    return ending->ok;
}

void RunPrint(Job& job) {
    CView& view = *job.view;
    CPrintInfo info;
    // False covers a cancelled dialog as well as a failure that DoPreparePrinting has already
    // reported, so nothing is said here.
    if (!view.OnPreparePrinting(&info) || job.gone) return;
    if (info.m_strDocName.empty()) info.m_strDocName = view.GetPrintTitle();

    std::string error;
    std::unique_ptr<PrintSurface> surface =
        g_system ? g_system->Open(info.m_target, info.m_strDocName, error) : nullptr;
    if (!surface) {
        if (!g_system) error = "printing is not available";
        // The view still begins and ends its job, so what it holds for one is released.
        CRecordingDC standIn = CRecordingDC::Paper();
        view.OnBeginPrinting(&standIn, &info);
        if (!job.gone) view.OnEndPrinting(&standIn, &info);
        ReportFailure(info.m_target, error);
        return;
    }
    CDC& dc = surface->DC();
    // Comes before the surface's Begin, so the view can measure the paper and set its page count
    // before the page loop reads it.
    view.OnBeginPrinting(&dc, &info);
    if (job.gone) return surface->Abort();

    bool failed = !surface->Begin(error);
    unsigned printed = 0;
    // GetToPage is asked on each pass, so a view may change its page count while it prints. For
    // pages 2 to 4, NewPage is called before 3 and 4 only.
    for (unsigned page = info.GetFromPage(); !failed && page <= info.GetToPage(); ++page) {
        info.m_nCurPage = page;
        // Raised again for each page; OnPrepareDC lowers it to end the job early.
        info.m_bContinuePrinting = true;
        view.OnPrepareDC(&dc, &info);
        if (job.gone || !info.m_bContinuePrinting) break;
        // The page break waits until OnPrepareDC has agreed to the page, so stopping there leaves
        // no blank page at the end.
        if (printed > 0 && !surface->NewPage(error)) {
            failed = true;
            break;
        }
        // Filled in anew for each page, so what a view cuts off for a header on one page does not
        // carry over to the next.
        info.m_rectDraw = {0, 0, dc.GetDeviceCaps(HORZRES), dc.GetDeviceCaps(VERTRES)};
        view.OnPrint(&dc, &info);
        ++printed;
        if (job.gone) break;
        // Between pages the windows go on: the view may be closed meanwhile.
        WaitAndPumpMessages(0);
        if (job.gone) break;
    }
    // A closed view gets no OnEndPrinting and its job leaves no output or message.
    if (job.gone) return surface->Abort();
    // Failures of Begin and NewPage are aborted here; EndJob aborts a failed end itself.
    if (failed)
        surface->Abort();
    else
        failed = !EndJob(surface, error);
    // The view may have closed while the printer was waited for.
    if (!job.gone) {
        CRecordingDC standIn = CRecordingDC::Paper();
        // The surface is null when its helper missed the deadline; the view still needs some DC to
        // end with and release what it holds.
        view.OnEndPrinting(surface ? &surface->DC() : &standIn, &info);
    }
    if (failed) ReportFailure(info.m_target, error);
}

// The presenter drives the drawing: it calls begin and drawPage from inside its dialog. Both hold
// references to locals here, so they must not be called once the dialog has returned.
void RunPreview(Job& job) {
    CView& view = *job.view;
    CPrintInfo info;
    info.m_bPreview = true;
    if (!view.OnPreparePrinting(&info) || job.gone) return;

    PrintDialogRequest request;
    request.kind = PrintDialogRequest::Kind::Preview;
    request.target = info.m_target;
    request.minPage = info.GetFromPage();
    request.maxPage = info.GetToPage();
    bool begun = false;
    CDC* beginDc = nullptr;
    request.begin = [&](CDC& dc) {
        // A second begin is ignored, so the view sees one OnBeginPrinting for its one
        // OnEndPrinting.
        if (job.gone || begun) return;
        begun = true;
        // Passed to OnEndPrinting after the dialog has closed, so the presenter must keep this DC
        // alive beyond Show.
        beginDc = &dc;
        view.OnBeginPrinting(&dc, &info);
        // The view may have set its page count just now; the presenter reads it from the request.
        request.maxPage = info.GetToPage();
    };
    request.drawPage = [&](CDC& dc, unsigned page) {
        // The range is asked of info each time, since the view can change it while drawing.
        if (job.gone || !begun || page < info.GetFromPage() || page > info.GetToPage())
            return false;
        info.m_nCurPage = page;
        info.m_bContinuePrinting = true;
        view.OnPrepareDC(&dc, &info);
        if (job.gone || !info.m_bContinuePrinting) return false;
        info.m_rectDraw = {0, 0, dc.GetDeviceCaps(HORZRES), dc.GetDeviceCaps(VERTRES)};
        view.OnPrint(&dc, &info);
        return !job.gone;
    };
    const int answer = ShowPrintDialog(request);
    if (job.gone) return;
    // A dialog that never called begin, such as a preview refused under RVK_PRINT_TO, has nothing
    // to end.
    if (begun) view.OnEndPrinting(beginDc, &info);
    // The preview's Print button: the view's File/Print, after this job.
    if (answer == IDOK && !job.gone) g_pending.push_front({&view, view.GetSafeHwnd(), false});
}

} // namespace

bool RunWithinPrinterDeadline(std::function<void()> work, const std::string& who,
                              std::string& error) {
    // The flag is shared and work is moved into the thread, so a helper that outlives this call
    // touches nothing on its stack.
    auto done = std::make_shared<std::atomic<bool>>(false);
    // Detached, because joining a thread stuck in a printer call would wait past the deadline.
    std::thread([work = std::move(work), done] {
        work();
        *done = true;
    }).detach();
    if (WaitAndPumpUntil([&] { return done->load(); }, kPrinterDeadlineMs)) return true;
    char limit[48];
    // %g drops needless decimals: 60000 ms reads "within 60 seconds".
    std::snprintf(limit, sizeof limit, " did not answer within %g seconds",
                  kPrinterDeadlineMs / 1000.0);
    error = who + limit;
    return false;
}

PrintSystem* SetPrintSystem(PrintSystem* system) {
    PrintSystem* previous = g_system;
    g_system = system;
    return previous;
}

PrintSystem* GetPrintSystem() {
    return g_system;
}

PrintDialogPresenter* SetPrintDialogPresenter(PrintDialogPresenter* presenter) {
    PrintDialogPresenter* previous = g_presenter;
    g_presenter = presenter;
    return previous;
}

void SetToolkitPrintDialogPresenter(PrintDialogPresenter* presenter) {
    g_toolkitPresenter = presenter;
}

int ShowPrintDialog(PrintDialogRequest& request) {
    // In this mode page setup answers OK with its request unchanged, while a preview is cancelled
    // without drawing anything.
    if (std::string folder = PrintToFolder(); !folder.empty()) {
        if (request.kind == PrintDialogRequest::Kind::Preview) return IDCANCEL;
        if (request.kind == PrintDialogRequest::Kind::Print) {
            // The printer and file are cleared so that the folder is the only destination left.
            request.target.printer.clear();
            request.target.pdfFile.clear();
            request.target.pdfFolder = folder;
        }
        return IDOK;
    }
    PrintDialogPresenter* presenter = g_presenter ? g_presenter : g_toolkitPresenter;
    return presenter ? presenter->Show(request) : IDCANCEL;
}

PrinterSettings& AppPrinterSettings() {
    static PrinterSettings settings;
    return settings;
}

bool RunPrintSetup() {
    if (!PrintSystemAnswers()) return false;
    PrintDialogRequest request;
    request.kind = PrintDialogRequest::Kind::PageSetup;
    request.target.printer = AppPrinterSettings().printer;
    request.target.orientation = AppPrinterSettings().orientation;
    if (ShowPrintDialog(request) != IDOK) return false;
    // A PDF chosen here is no printer: jobs then go to their default destination.
    AppPrinterSettings().printer = request.target.IsPdf() ? "" : request.target.printer;
    AppPrinterSettings().orientation = request.target.orientation;
    return true;
}

PrintTarget DefaultPrintTarget(const std::string&, std::string& error) {
    PrintTarget target;
    target.orientation = AppPrinterSettings().orientation;
    // The destinations are tried in order of precedence. Printers return at once; the two folder
    // destinations go on to have their folder made.
    if (std::string folder = PrintToFolder(); !folder.empty()) {
        target.pdfFolder = folder;
    } else if (!AppPrinterSettings().printer.empty()) {
        target.printer = AppPrinterSettings().printer;
        return target;
    } else if (std::string printer = g_system ? g_system->DefaultPrinter() : ""; !printer.empty()) {
        target.printer = printer;
        return target;
    } else {
        target.pdfFolder = DocumentsFolder();
    }
    if (!MakeFolders(target.pdfFolder)) {
        error = std::string("the folder cannot be made (") + std::strerror(errno) + ")";
        // The target keeps its folder so the message can name it; a non-empty error is what marks
        // the failure.
        return target;
    }
    error.clear();
    return target;
}

std::string NewPdfFile(const std::string& folder, const std::string& title, std::string& error) {
    std::string name;
    // Stopping at 100 characters leaves room for the stamp, number and extension within the usual
    // limit of 255 bytes for a file name.
    for (size_t i = 0; i < title.size() && name.size() < 100; ++i) {
        const unsigned char c = static_cast<unsigned char>(title[i]);
        // UTF-8 continuation bytes are skipped, so one character gives one '_': the two bytes C3
        // A9 become a single '_', not two.
        if ((c & 0xC0) == 0x80) continue; // the rest of a character already replaced
        const bool kept = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                          (c >= '0' && c <= '9') || c == ' ' || c == '-' || c == '_';
        name += kept ? static_cast<char>(c) : '_';
    }
    char stamp[32];
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &local);
    const std::string base = folder + "/" + name + " " + stamp;
    // The first try has no number; a clash then gives " (2)", " (3)" and so on up to " (999)".
    for (int n = 1; n < 1000; ++n) {
        std::string path = base + (n == 1 ? "" : " (" + std::to_string(n) + ")") + ".pdf";
        // O_EXCL makes the check and the creation one step, so two programs cannot both take the
        // same name.
        const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        if (fd >= 0) {
            ::close(fd);
            // The empty file stays behind to hold the name for whoever writes the PDF.
            return path;
        }
        // Any other error, such as a folder without write permission, would most likely come back
        // for each number, so trying stops.
        if (errno != EEXIST) {
            error = std::strerror(errno);
            return {};
        }
    }
    error = "too many files of that name";
    return {};
}

bool PrintJobRunning() {
    return g_job != nullptr;
}

void PrintJobViewDestroyed(CView* view) {
    // Only the running job is marked; queued requests of the view are dropped later by the check
    // of their handle.
    if (g_job && g_job->view == view) g_job->gone = true;
}

void RunPrintJob(CView& view, bool preview) {
    if (g_job) {
        g_pending.push_back({&view, view.GetSafeHwnd(), preview});
        return;
    }
    {
        Job job{&view};
        g_job = &job;
        preview ? RunPreview(job) : RunPrint(job);
        // Cleared before the queue is worked through, or each queued request would just be queued
        // again.
        g_job = nullptr;
    }
    while (!g_pending.empty()) {
        // Copied and removed before it runs, because the nested RunPrintJob works through the rest
        // of the queue itself.
        Pending next = g_pending.front();
        g_pending.pop_front();
        if (IsWindow(next.handle)) RunPrintJob(*next.view, next.preview);
    }
}

// The view's printing.

void CView::OnFilePrint() {
    RunPrintJob(*this, false);
}

void CView::OnFilePrintPreview() {
    RunPrintJob(*this, true);
}

bool CView::OnPreparePrinting(CPrintInfo* info) {
    return DoPreparePrinting(info);
}

bool CView::DoPreparePrinting(CPrintInfo* info) {
    if (!PrintSystemAnswers()) return false;
    std::string error;
    PrintTarget target = DefaultPrintTarget(GetPrintTitle(), error);
    // A preview goes on even when error is set: the default folder could not be made, but no file
    // is needed to show pages.
    if (info->m_bPreview) {
        info->m_target = target;
        return true;
    }
    // A direct job has no dialog in which to pick something else, so an unusable default ends it.
    if (info->m_bDirect) {
        if (!error.empty()) {
            ReportFailure(target, error);
            return false;
        }
        info->m_target = target;
        return true;
    }
    PrintDialogRequest request;
    request.kind = PrintDialogRequest::Kind::Print;
    request.minPage = info->GetMinPage();
    request.maxPage = info->GetMaxPage();
    // An error with the default is not reported yet, since the user may choose another
    // destination.
    request.target = target;
    if (ShowPrintDialog(request) != IDOK) return false;
    const unsigned last = info->GetMaxPage();
    // 0 means no limit and stays 0; other pages are pulled into the view's range. With pages 2 to
    // 5, 1 becomes 2 and 9 becomes 5.
    auto clamp = [&](unsigned page) {
        return page == 0                   ? 0
               : page < info->GetMinPage() ? info->GetMinPage()
               : page > last               ? last
                                           : page;
    };
    info->m_nFromPage = clamp(request.fromPage);
    info->m_nToPage = clamp(request.toPage);
    // A range given backwards, 7 to 3, prints as 3 to 7. A 0 is an open end and is not swapped.
    if (info->m_nFromPage && info->m_nToPage && info->m_nToPage < info->m_nFromPage)
        std::swap(info->m_nFromPage, info->m_nToPage);
    info->m_target = request.target;
    // The dialog may have chosen another folder than the default, so it is made here as well; a
    // target that names its file skips this.
    if (info->m_target.IsPdf() && info->m_target.pdfFile.empty() &&
        !MakeFolders(info->m_target.pdfFolder)) {
        ReportFailure(info->m_target, "the folder cannot be made");
        return false;
    }
    return true;
}

void CView::OnBeginPrinting(CDC*, CPrintInfo*) {}

// With an unknown page count the base stops after page 1. A view that finds its end while printing
// must override this and keep the flag raised itself.
void CView::OnPrepareDC(CDC*, CPrintInfo* info) {
    if (info && info->GetMaxPage() == CPrintInfo::kUnknownPages)
        info->m_bContinuePrinting = info->m_nCurPage == 1;
}

void CView::OnPrint(CDC* dc, CPrintInfo*) {
    OnDraw(dc);
}

void CView::OnDraw(CDC*) {}

void CView::OnEndPrinting(CDC*, CPrintInfo*) {}

std::string CView::GetPrintTitle() const {
    return m_pDocument ? m_pDocument->GetTitle() : std::string();
}

} // namespace rvk::framework
