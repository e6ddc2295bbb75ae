// The summary printed through the framework into PDF files, read back with poppler-utils.
#include <gtest/gtest.h>

#include <QImage>

#include <cstdlib>

#include "CViewSummary.h"
#include "PdfTools.h"
#include "SummaryFixture.h"
#include "TempFolder.h"
#include "framework/MessageBoxScript.h"
#include "framework/PrintDialogScript.h"

namespace summary_test {
namespace {

// Sends the summary view's print command through the framework and checks the PDF that comes out:
// page count, text, word positions and colour. PrintDirect takes the route without a dialog, with
// RVK_PRINT_TO pointing into the temporary folder, while PageTwoAlone clears that variable and
// answers a scripted dialog instead. A test changes the document and settings first, because View
// creates the view, attaches it to the document and updates it just before printing.
class SummaryPrintTest : public SummaryFixture, public testing::Test {
protected:
    void SetUp() override {
        setenv("RVK_PRINT_TO", out.Path().c_str(), 1);
        // The fixture owns the document; the view leaving it must not delete it.
        doc->m_bAutoDelete = false;
    }
    // The view has to leave the document's list while both still exist; a test that never called
    // View has none to remove.
    void TearDown() override {
        unsetenv("RVK_PRINT_TO");
        if (view) doc->RemoveView(view.get());
    }
    // The summary view on the document, initially updated.
    CViewSummary& View() {
        view = std::make_unique<CViewSummary>();
        doc->AddView(view.get());
        view->OnInitialUpdate();
        return *view;
    }
    // A direct job of at most maxPages pages; the one file it wrote.
    std::string PrintDirect(int maxPages) {
        frame.settings.AutoPrintEnable = 1;
        frame.settings.MaxPages = maxPages;
        View().OnFilePrint();
        const auto files = rvk::test::PdfFilesIn(out.Path());
        // No file and several files both give an empty name, so the callers' check for an empty
        // string catches either.
        return files.size() == 1 ? files[0] : std::string();
    }

    rvk::test::TempFolder out{"rvk-summary"};
    fw::MessageBoxScript boxes;
    // Declared last, so destroyed first, ahead of the folder and of the document held by the base
    // class.
    std::unique_ptr<CViewSummary> view;
};

TEST_F(SummaryPrintTest, AShortReportIsOnePageWhateverMaxPages) {
    const std::string file = PrintDirect(2);
    ASSERT_FALSE(file.empty());
    EXPECT_EQ(rvk::test::ReadPdfInfo(file).pages, 1);
    EXPECT_EQ(view->m_bDrawn, 1);
    const std::string text = rvk::test::PdfText(file);
    EXPECT_NE(text.find("Summary of Results"), std::string::npos);
    EXPECT_NE(text.find("Varnet Signature:"), std::string::npos);
    EXPECT_TRUE(boxes.Texts().empty());
}

TEST_F(SummaryPrintTest, AFailingReportTakesThreePagesWithinThePaper) {
    Failing();
    doc->DiscInfo.TestTime = 1788796020; // September 07, 2026 15:47 UTC
    const std::string file = PrintDirect(5);
    ASSERT_FALSE(file.empty());
    const rvk::test::PdfInfo info = rvk::test::ReadPdfInfo(file);
    ASSERT_EQ(info.pages, 3);
    // A quarter-inch margin in PDF points: 6.35 mm / 25.4 * 72 = 18, so on a page 792 points high
    // no word may reach below 774.
    const double bottom = info.height - 6.35 / 25.4 * 72;
    for (const rvk::test::PdfWord& word : rvk::test::PdfWords(file))
        EXPECT_LE(word.yMax, bottom) << word.text << " on page " << word.page;
    const std::string first = rvk::test::PdfText(file, 1);
    EXPECT_NE(first.find("September 07, 2026 15:47"), std::string::npos) << first;
    const std::string second = rvk::test::PdfText(file, 2);
    EXPECT_NE(second.find("Page No. 2"), std::string::npos);
    for (const char* line : {"Date:", "File:", "Disc ID:"})
        EXPECT_EQ(second.find(line), std::string::npos) << line;
    EXPECT_NE(rvk::test::PdfText(file, 3).find("Page No. 3"), std::string::npos);

    // The words of a failure are red, also on a coarse rendering.
    const std::string png = rvk::test::PdfPagePng(file, 2, 30, out.File("page2"));
    QImage page(QString::fromStdString(png));
    ASSERT_FALSE(page.isNull());
    int red = 0;
    for (const rvk::test::PdfWord& word : rvk::test::PdfWords(file)) {
        if (word.page != 2 || word.text != "FAILED") continue;
        // Word boxes are in points and the image has 30 dots per inch: a word at 144 points starts
        // at pixel row 60.
        const double scale = 30.0 / 72;
        for (int y = int(word.yMin * scale); y <= int(word.yMax * scale); ++y)
            for (int x = int(word.xMin * scale); x <= int(word.xMax * scale); ++x) {
                const QColor c = page.pixelColor(x, y);
                // Smoothed edges mix the text colour with white, so red only has to lead by more
                // than 60; black and grey have equal channels and never count.
                if (c.red() > c.green() + 60 && c.red() > c.blue() + 60) ++red;
            }
    }
    EXPECT_GT(red, 0);
}

TEST_F(SummaryPrintTest, PageTwoAlone) {
    Failing();
    unsetenv("RVK_PRINT_TO");
    fw::PrintDialogScript dialogs;
    fw::PrintTarget target;
    target.pdfFile = out.File("two.pdf");
    dialogs.Answer({fw::IDOK, 2, 2, target});
    View().OnFilePrint();
    ASSERT_EQ(dialogs.Dialogs().size(), 1u);
    // The dialog offers the full range of three pages although the answer asks for page 2 alone.
    EXPECT_EQ(dialogs.Dialogs()[0].maxPage, 3u);
    EXPECT_EQ(rvk::test::ReadPdfInfo(target.pdfFile).pages, 1);
    const std::string text = rvk::test::PdfText(target.pdfFile);
    EXPECT_NE(text.find("Page No. 2"), std::string::npos);
    EXPECT_EQ(text.find("Page No. 1"), std::string::npos);
}

} // namespace
} // namespace summary_test
