#pragma once
// The printing seams. A PrintSystem opens jobs on real printers and PDF files (the widgets
// library installs Qt's); a PrintDialogPresenter shows the print, page-setup and preview
// dialogs (Qt's, or a PrintDialogScript in tests). Both are used on the user-interface thread.
#include <functional>
#include <memory>
#include <string>

#include "framework/CPrintInfo.h"

namespace rvk::framework {

// An open job: a DC on its pages. Begin, page breaks and the end may fail (the reason in error).
class PrintSurface {
public:
    virtual ~PrintSurface() = default;
    // Valid from the surface's creation: its capabilities serve before the job begins.
    virtual CDC& DC() = 0;
    virtual bool Begin(std::string& error) = 0;
    virtual bool NewPage(std::string& error) = 0;
    virtual bool End(std::string& error) = 0;
    // Ends the job without output (a PDF file is removed).
    virtual void Abort() = 0;
    // True when End hands the job to a spooler that may never answer: the job then ends on a
    // helper thread and fails when the printer's deadline passes first.
    virtual bool EndMayStall() const { return false; }
};

class PrintSystem {
public:
    virtual ~PrintSystem() = default;
    // Whether the system's printers can be asked now: false with the reason when their
    // scheduler does not answer, since every question to it would then wait for ever.
    virtual bool Answers(std::string&) { return true; }
    // The system's default printer; empty when there is none.
    virtual std::string DefaultPrinter() = 0;
    // Null with the reason when the target cannot take a job.
    virtual std::unique_ptr<PrintSurface> Open(const PrintTarget& target,
                                               const std::string& docName, std::string& error) = 0;
};

// Runs work on a helper thread while the windows go on, for a printer's deadline (a minute of
// program time) at most. False when work has not returned by then, with the reason in error
// ("<who> did not answer within ..."): work goes on alone, so it must own what it uses.
bool RunWithinPrinterDeadline(std::function<void()> work, const std::string& who,
                              std::string& error);

// Installs the system (not owned; null: none, every job fails) and returns the previous one.
PrintSystem* SetPrintSystem(PrintSystem* system);
PrintSystem* GetPrintSystem();

struct PrintDialogRequest {
    enum class Kind { Print, PageSetup, Preview };
    Kind kind = Kind::Print;
    // Print: the pages offered and chosen (0: all).
    unsigned minPage = 1;
    unsigned maxPage = 1;
    unsigned fromPage = 0;
    unsigned toPage = 0;
    // The destination offered; the answer may change it.
    PrintTarget target;
    // Preview: begin once with the preview's DC (its page count is maxPage after it), then
    // draw pages minPage.. into DCs of that page size; drawPage is false past the last page.
    std::function<void(CDC& dc)> begin;
    std::function<bool(CDC& dc, unsigned page)> drawPage;
};

// What a preview's answer IDOK means: its Print button.
class PrintDialogPresenter {
public:
    virtual ~PrintDialogPresenter() = default;
    // IDOK or IDCANCEL.
    virtual int Show(PrintDialogRequest& request) = 0;
};

// Installs the presenter (not owned; null brings back the toolkit's) and returns the previous.
PrintDialogPresenter* SetPrintDialogPresenter(PrintDialogPresenter* presenter);
void SetToolkitPrintDialogPresenter(PrintDialogPresenter* presenter);
// Shows the dialog. With RVK_PRINT_TO set, no dialog is shown: the answer is OK and a new PDF
// file in that folder; without any presenter the answer is Cancel.
int ShowPrintDialog(PrintDialogRequest& request);

// The application's printer settings: the printer jobs go to by default (empty: the system's
// default) and the orientation of the pages.
struct PrinterSettings {
    std::string printer;
    int orientation = DMORIENT_PORTRAIT;
};
PrinterSettings& AppPrinterSettings();
// File/Print Setup: the page-setup dialog on the application's printer settings, which take
// its answer. False when cancelled.
bool RunPrintSetup();

// The default destination of a job titled title: a new PDF in RVK_PRINT_TO when it is set, the
// application's printer, the system's default printer, else a new PDF file in the documents
// folder. Empty with the reason in error when none is usable.
PrintTarget DefaultPrintTarget(const std::string& title, std::string& error);

// A new file "<title> <yyyymmdd-hhmmss>.pdf" in folder, created exclusively; " (n)" before the
// extension on a clash. Characters of the title other than letters, digits, blank, '-' and '_'
// become '_'. Empty with the reason in error when none can be made.
std::string NewPdfFile(const std::string& folder, const std::string& title, std::string& error);

} // namespace rvk::framework
