#pragma once
// The printout of one sector shared by both sector viewers: a page header with the logo, the
// title and the view's own lines, then the dump lines in Courier, at most 49 to a page (fewer
// when the paper holds fewer), each page going on after the last line of the one before.
#include <string>
#include <vector>

#include "dib/Dibapi.h"
#include "framework/CDC.h"

namespace rvk::tools {

class SectorPrintout {
public:
    enum class Place { Margin, RightHalf, Centred };
    struct HeaderLine {
        std::string text;
        Place place = Place::Margin;
        int line = 0; // in line heights from the top
    };

    static constexpr int kMaxLinesPerPage = 49;
    static constexpr int kBodyFirstLine = 14;
    static constexpr unsigned kPagesOfTheForm = 3;

    // Measures the reference text, makes the fonts ("Cannot Load Font" for one that cannot be
    // made) and keeps the lines to print.
    void Begin(rvk::framework::CDC& dc, const std::string& referenceText,
               std::vector<std::string> lines);
    // The pages the lines take.
    unsigned PageCount() const;
    // titleTail follows the application's title in the large font.
    void PrintPage(rvk::framework::CDC& dc, unsigned page, const std::string& titleTail,
                   const std::vector<HeaderLine>& header);
    void End();

    int PageWidth() const { return m_pageWidth; }
    int LineHeight() const { return m_lineHeight; }

private:
    int LinesOnAPage() const;

    rvk::dib::HDIB m_logo;
    int m_pageWidth = 0;
    int m_pageHeight = 0;
    int m_lineHeight = 1;
    int m_charWidth = 0;
    int m_margin = 0;
    int m_linesPerPage = 0;
    rvk::framework::CFont m_fonts[4]; // Arial 18, 14, 12, Courier 12
    std::vector<std::string> m_lines;
};

// "Date: %.24s" of today as "%B %d, %Y" in the C locale.
std::string PrintDateLine();

} // namespace rvk::tools
