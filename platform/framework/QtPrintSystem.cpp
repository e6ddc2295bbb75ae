/*
 * Opens print surfaces, either a PDF written through QPdfWriter or a job on a named printer, and
 * asks the print system whether it answers. Opening only prepares the device: the caller then runs
 * Begin, draws through DC() with NewPage between pages, and finishes with End, or with Abort to
 * drop the output. Both kinds share one painter and DC in a common base and differ in how they
 * finish, fail and clean up.
 */
#include "framework/QtPrintSystem.h"

#include <QFile>
#include <QPageLayout>
#include <QPainter>
#include <QPdfWriter>
#include <QPrinter>
#include <QPrinterInfo>

#include <cups/cups.h>

#include <cstdio>

#include "framework/CPainterDC.h"

namespace rvk::framework {

namespace {

// 6.35 mm is a quarter of an inch, so at kPdfDpi each margin is 600 / 4 = 150 dots.
constexpr double kMarginMm = 6.35;
constexpr int kPdfDpi = 600;

QPageLayout::Orientation ToQt(int orientation) {
    return orientation == DMORIENT_LANDSCAPE ? QPageLayout::Landscape : QPageLayout::Portrait;
}

// What both surfaces share: a painter on the device and the DC over both.
class PainterSurface : public PrintSurface {
public:
    explicit PainterSurface(QPagedPaintDevice& device)
        : m_device(device), m_dc(device, &m_painter, true) {}
    CDC& DC() override { return m_dc; }
    bool Begin(std::string& error) override {
        if (m_painter.begin(&m_device)) return true;
        error = BeginFailure();
        return false;
    }
    bool NewPage(std::string& error) override {
        if (m_device.newPage()) return true;
        error = "the next page cannot be started";
        return false;
    }

protected:
    // Supplies the device's own wording when the painter cannot start; Begin calls it only on
    // failure.
    virtual std::string BeginFailure() = 0;
    QPagedPaintDevice& m_device;
    QPainter m_painter;
    CPainterDC m_dc;
};

class PdfSurface : public PainterSurface {
public:
    // The file is null when the caller owns the output device; End then has no file to check and
    // Abort none to close. The page layout is set here, before Begin, so that it already holds for
    // the first page.
    PdfSurface(std::unique_ptr<QFile> file, QIODevice* output, int orientation,
               const std::string& docName, std::string removeOnAbort)
        : PainterSurface(m_writer), m_file(std::move(file)), m_writer(output),
          m_removeOnAbort(std::move(removeOnAbort)) {
        m_writer.setResolution(kPdfDpi);
        m_writer.setCreator("RVK");
        m_writer.setTitle(QString::fromStdString(docName));
        m_writer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), ToQt(orientation),
                                           QMarginsF(kMarginMm, kMarginMm, kMarginMm, kMarginMm),
                                           QPageLayout::Millimeter));
    }
    // The painter lives in the base and would outlast the writer it paints on, so it must be ended
    // here, while the writer and file still exist.
    ~PdfSurface() override {
        if (m_painter.isActive()) m_painter.end();
    }
    bool End(std::string& error) override {
        // Ending the painter completes the PDF, so it comes before the flush; the flush in turn
        // brings out write errors such as a full disk before error() is read.
        if (m_painter.isActive()) m_painter.end();
        if (m_file) {
            m_file->flush();
            if (m_file->error() != QFileDevice::NoError) {
                error = m_file->errorString().toStdString();
                return false;
            }
            m_file->close();
        }
        return true;
    }
    void Abort() override {
        // The painter ends before the file closes because ending it still writes to the file. The
        // removal comes last, and an empty path means nothing is removed.
        if (m_painter.isActive()) m_painter.end();
        if (m_file) m_file->close();
        if (!m_removeOnAbort.empty()) std::remove(m_removeOnAbort.c_str());
    }

private:
    std::string BeginFailure() override { return "the PDF cannot be written"; }
    // Declared before the writer so that it is destroyed after it: the writer holds a plain
    // pointer to this file.
    std::unique_ptr<QFile> m_file;
    QPdfWriter m_writer;
    std::string m_removeOnAbort;
};

class PrinterSurface : public PainterSurface {
public:
    PrinterSurface(const QPrinterInfo& info, int orientation, const std::string& docName)
        : PainterSurface(m_printer), m_printer(info, QPrinter::HighResolution),
          m_name(info.printerName().toStdString()) {
        m_printer.setDocName(QString::fromStdString(docName));
        m_printer.setPageOrientation(ToQt(orientation));
    }
    ~PrinterSurface() override {
        if (m_painter.isActive()) m_printer.abort();
    }
    // Qt hands the job to the spooler inside the painter's end, where a queue can stall.
    bool EndMayStall() const override { return true; }
    // Run on a fresh helper thread: the spooler's last answer, which the client library keeps
    // per thread, is then the answer to this job, which Qt does not check.
    bool End(std::string& error) override {
        if (!m_painter.end() || m_printer.printerState() == QPrinter::Error) {
            error = "the printer did not take the job";
            return false;
        }
        // The IPP success codes run up to this one, so a job accepted with ignored or substituted
        // attributes still counts as taken; higher values are failures.
        if (cupsLastError() > IPP_STATUS_OK_EVENTS_COMPLETE) {
            const char* reason = cupsLastErrorString();
            error = reason && *reason ? reason : "the printer did not take the job";
            return false;
        }
        return true;
    }
    void Abort() override {
        // The job is aborted before the painter ends, since ending first would hand it to the
        // spooler. After End the painter is inactive and this does nothing.
        if (m_painter.isActive()) {
            m_printer.abort();
            m_painter.end();
        }
    }

private:
    std::string BeginFailure() override { return "the printer cannot start the job"; }
    QPrinter m_printer;
    std::string m_name;
};

} // namespace

bool QtPrintSystem::Answers(std::string& error) {
    // Any answer will do, an error too: it shows the scheduler answers, or that there is none.
    return RunWithinPrinterDeadline(
        [] {
            cups_dest_t* dest = cupsGetNamedDest(CUPS_HTTP_DEFAULT, nullptr, nullptr);
            // With no default printer dest is null and the count is 0, so nothing is freed.
            cupsFreeDests(dest ? 1 : 0, dest);
        },
        "the print system", error);
}

std::string QtPrintSystem::DefaultPrinter() {
    return QPrinterInfo::defaultPrinterName().toStdString();
}

// The output device stays the caller's and must outlive the surface's painting, because the writer
// keeps using it until the painter ends.
std::unique_ptr<PrintSurface> QtPrintSystem::OpenPdf(QIODevice* output, int orientation,
                                                     const std::string& docName,
                                                     const std::string& removeOnAbort) {
    return std::make_unique<PdfSurface>(nullptr, output, orientation, docName, removeOnAbort);
}

std::unique_ptr<PrintSurface> QtPrintSystem::Open(const PrintTarget& target,
                                                  const std::string& docName, std::string& error) {
    if (target.IsPdf()) {
        std::string path = target.pdfFile;
        // Remembers whether the path was generated here, which decides below if a failed open may
        // delete it: a file the target named is left in place.
        const bool made = path.empty();
        if (made) path = NewPdfFile(target.pdfFolder, docName, error);
        if (path.empty()) return nullptr;
        auto file = std::make_unique<QFile>(QString::fromStdString(path));
        if (!file->open(QIODevice::WriteOnly | QIODevice::Truncate)) {
            error = file->errorString().toStdString();
            if (made) std::remove(path.c_str());
            return nullptr;
        }
        // Taken before the move, since the order in which arguments are evaluated is not fixed and
        // file.get() could otherwise give null.
        QIODevice* output = file.get();
        return std::make_unique<PdfSurface>(std::move(file), output, target.orientation, docName,
                                            path);
    }
    const QPrinterInfo info = QPrinterInfo::printerInfo(QString::fromStdString(target.printer));
    // An empty name is refused rather than replaced by the default printer.
    if (target.printer.empty() || info.isNull()) {
        error = "no such printer";
        return nullptr;
    }
    auto surface = std::make_unique<PrinterSurface>(info, target.orientation, docName);
    return surface;
}

} // namespace rvk::framework
