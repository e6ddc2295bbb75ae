/*
 * Shows the print, page-setup and preview dialogs for one request and answers IDOK or IDCANCEL.
 * Each starts from a QPrinter that Configure fills from the request's target. After an accepted
 * print or page-setup dialog, ReadBack copies the user's choices into that target; a preview
 * leaves the target as it was. No final output is produced here: the request only carries the
 * choices back to the caller.
 */
#include "framework/QtPrintDialogPresenter.h"

#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QPageSetupDialog>
#include <QPainter>
#include <QPrintDialog>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QPrinterInfo>
#include <QPushButton>
#include <QVBoxLayout>

#include "framework/CPainterDC.h"
#include "framework/MessageBox.h"

namespace rvk::framework {

namespace {

void Configure(QPrinter& printer, const PrintTarget& target) {
    if (target.IsPdf()) {
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setResolution(600);
        // An empty name is not passed on, so a target whose file is still to be named reaches the
        // dialog without one.
        if (!target.pdfFile.empty())
            printer.setOutputFileName(QString::fromStdString(target.pdfFile));
    } else if (!target.printer.empty()) {
        printer.setPrinterName(QString::fromStdString(target.printer));
    }
    printer.setPageOrientation(target.orientation == DMORIENT_LANDSCAPE ? QPageLayout::Landscape
                                                                        : QPageLayout::Portrait);
}

// Leaves the target naming one kind of output: a PDF result clears the printer name, and a printer
// result clears both PDF fields.
void ReadBack(const QPrinter& printer, PrintTarget& target) {
    target.orientation = printer.pageLayout().orientation() == QPageLayout::Landscape
                             ? DMORIENT_LANDSCAPE
                             : DMORIENT_PORTRAIT;
    if (printer.outputFormat() == QPrinter::PdfFormat) {
        const std::string file = printer.outputFileName().toStdString();
        // A PDF result without a file name keeps the target's own file and folder; a name chosen
        // in the dialog replaces both.
        if (!file.empty()) {
            target.pdfFile = file;
            target.pdfFolder.clear();
        }
        target.printer.clear();
    } else {
        target.printer = printer.printerName().toStdString();
        target.pdfFile.clear();
        target.pdfFolder.clear();
    }
}

int Preview(PrintDialogRequest& request) {
    QPrinter printer(QPrinter::HighResolution);
    Configure(printer, request.target);
    if (request.target.IsPdf()) printer.setOutputFileName({});
    CPainterDC measures(printer, nullptr, true);
    // Called before the dialog exists, with a DC that has no painter, so it can measure but not
    // draw. The page limits are read from the request at paint time, so changes made to them here
    // take effect.
    if (request.begin) request.begin(measures);

    QDialog dialog(QApplication::activeWindow());
    dialog.setWindowTitle(QString::fromStdString(AppTitle()));
    auto* layout = new QVBoxLayout(&dialog);
    auto* widget = new QPrintPreviewWidget(&printer, &dialog);
    layout->addWidget(widget);
    auto* buttons = new QDialogButtonBox(&dialog);
    QPushButton* print = buttons->addButton("&Print...", QDialogButtonBox::AcceptRole);
    buttons->addButton(QDialogButtonBox::Close);
    layout->addWidget(buttons);
    QObject::connect(print, &QPushButton::clicked, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    // The widget may ask for the pages more than once, so every request draws the whole range
    // again. The captures by reference hold because exec() returns before this function's locals
    // go.
    QObject::connect(widget, &QPrintPreviewWidget::paintRequested, &dialog, [&](QPrinter* p) {
        QPainter painter(p);
        CPainterDC dc(*p, &painter, true);
        for (unsigned page = request.minPage; page <= request.maxPage; ++page) {
            // The painter already starts on a first page, so pages 3 to 5 need newPage() only
            // before 4 and 5.
            if (page > request.minPage) p->newPage();
            if (!request.drawPage || !request.drawPage(dc, page)) break;
        }
    });
    dialog.resize(900, 1000);
    return dialog.exec() == QDialog::Accepted ? IDOK : IDCANCEL;
}

} // namespace

int QtPrintDialogPresenter::Show(PrintDialogRequest& request) {
    if (request.kind == PrintDialogRequest::Kind::Preview) return Preview(request);
    QPrinter printer(QPrinter::HighResolution);
    Configure(printer, request.target);
    if (request.kind == PrintDialogRequest::Kind::PageSetup) {
        QPageSetupDialog dialog(&printer, QApplication::activeWindow());
        // Returning before ReadBack keeps a cancelled dialog from altering the request.
        if (dialog.exec() != QDialog::Accepted) return IDCANCEL;
        ReadBack(printer, request.target);
        return IDOK;
    }
    QPrintDialog dialog(&printer, QApplication::activeWindow());
    dialog.setMinMax(static_cast<int>(request.minPage), static_cast<int>(request.maxPage));
    dialog.setOption(QAbstractPrintDialog::PrintPageRange, request.maxPage > request.minPage);
    if (dialog.exec() != QDialog::Accepted) return IDCANCEL;
    ReadBack(printer, request.target);
    // fromPage and toPage change only when the user picked a range; otherwise the caller's values
    // stand.
    if (printer.printRange() == QPrinter::PageRange) {
        request.fromPage = static_cast<unsigned>(printer.fromPage());
        request.toPage = static_cast<unsigned>(printer.toPage());
    }
    return IDOK;
}

} // namespace rvk::framework
