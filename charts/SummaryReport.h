#pragma once
// The "Summary of Results" of one test document, laid out in a device context's own units:
// the header, then the report's sections, on screen as one long page or on paper page by page.
// Paper breaks between sections, at 60 lines a page (fewer when the page holds fewer), so that
// no section is cut; a paging pass gives each page's first section.
#include <QImage>

#include <string>
#include <vector>

#include "framework/CDC.h"

class CRVKDoc;

namespace rvk::shell {
class MainFrameSettings;
} // namespace rvk::shell

namespace rvk::charts {

// The sections, by the numbers that name where a page resumes; drawn in the order 3, 1, 2,
// 4, 5, 6, 7, 8, 9, 10.
enum SummarySection : int {
    kTop = 0,
    kErrorRateResults = 1,
    kAnalogResults,
    kDiscInformation,
    kErrorRateVerdict,
    kAnalogVerdict,
    kDataVerification,
    kIso9660Format,
    kPostgap,
    kSubcodeSkew,
    kSignature,
};

class SummaryReport {
public:
    // settings may be null (no main frame); the logo may be null.
    SummaryReport(CRVKDoc& doc, const rvk::shell::MainFrameSettings* settings, const QImage* logo);

    // Draws the whole report (screen, page 0) or the page of the paging (paper, page 1..);
    // returns the y where drawing ended. A page past the last draws nothing and returns -1.
    int Draw(framework::CDC& dc, int page, const std::vector<int>& pageStarts);
    // The first section of each page on paper of this DC.
    std::vector<int> Paginate(framework::CDC& dc);
    // The text height the report counts lines in.
    static int TextHeight(framework::CDC& dc);

    // The lines a printed page holds at most.
    static constexpr int kLinesPerPage = 60;

private:
    struct Pen;
    void Header(Pen& pen, int page);
    void Section(Pen& pen, int section);
    void DiscInformation(Pen& pen);
    void ErrorRateResults(Pen& pen);
    void AnalogResults(Pen& pen);
    void ErrorRateVerdict(Pen& pen);
    void AnalogVerdict(Pen& pen);
    void DataVerification(Pen& pen);
    void Iso9660Format(Pen& pen);
    void Postgap(Pen& pen);
    void SubcodeSkew(Pen& pen);
    void Signature(Pen& pen);
    bool Dvd() const;

    CRVKDoc& m_doc;
    const rvk::shell::MainFrameSettings* m_settings;
    const QImage* m_logo;
};

} // namespace rvk::charts
