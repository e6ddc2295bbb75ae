/*
 * Lays out a sector dump on printed pages. Begin must come first: it measures the device and text,
 * makes the fonts and stores the lines that PageCount and PrintPage then divide by the same
 * lines-per-page figure. PrintPage takes its starting line from the page number alone, so pages
 * can be printed in any order until End drops the fonts, logo and lines.
 */
#include "SectorPrintout.h"

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <locale.h>
#include <time.h>

#include "Resources.h"
#include "framework/MessageBox.h"

namespace fw = rvk::framework;

namespace rvk::tools {

void SectorPrintout::Begin(fw::CDC& dc, const std::string& referenceText,
                           std::vector<std::string> lines) {
    m_lines = std::move(lines);
    m_logo = rvk::dib::BitmapToDIB(rvk::res::LoadBitmap(rvk::res::IDB_LOGO));
    m_pageWidth = dc.GetDeviceCaps(fw::HORZRES);
    m_pageHeight = dc.GetDeviceCaps(fw::VERTRES);
    const fw::CSize text = dc.GetTextExtent(referenceText);
    // At least 1, since the page height is divided by it below.
    m_lineHeight = text.cy > 0 ? text.cy : 1;
    m_charWidth = referenceText.empty() ? 0 : text.cx / int(referenceText.size());
    m_margin = m_pageWidth / 33;
    m_linesPerPage = m_pageHeight / m_lineHeight;
    const struct {
        int tenths;
        const char* face;
    } fonts[4] = {{180, "Arial"}, {140, "Arial"}, {120, "Arial"}, {120, "Courier"}};
    for (int i = 0; i < 4; ++i)
        if (!m_fonts[i].CreatePointFont(fonts[i].tenths, fonts[i].face, &dc))
            fw::AfxMessageBox("Cannot Load Font");
}

// With 60 lines to the page this gives 60 - 1 - 14 = 45; with 70 the result, 55, is cut to 49. The
// lower bound also keeps PageCount from dividing by zero.
int SectorPrintout::LinesOnAPage() const {
    // The body runs from its first line while the counter is below lines per page − 1; a page
    // too short for any line still takes one, so that the job ends.
    return std::clamp(m_linesPerPage - 1 - kBodyFirstLine, 1, kMaxLinesPerPage);
}

// Rounds up, and an empty dump still takes one page: 128 lines at 49 give (128 + 48) / 49 = 3.
unsigned SectorPrintout::PageCount() const {
    const size_t perPage = size_t(LinesOnAPage());
    return unsigned(std::max<size_t>(1, (m_lines.size() + perPage - 1) / perPage));
}

void SectorPrintout::PrintPage(fw::CDC& dc, unsigned page, const std::string& titleTail,
                               const std::vector<HeaderLine>& header) {
    const int lh = m_lineHeight;
    const int w = m_pageWidth;
    fw::CFont* previous = dc.SelectObject(nullptr);
    const unsigned align = dc.GetTextAlign();
    const fw::COLORREF color = dc.GetTextColor();

    char number[32];
    std::snprintf(number, sizeof number, "Pg. %d", int(page));
    // Allows one line height per character from the right edge, so "Pg. 1" starts five line
    // heights in.
    dc.TextOut(w - lh * int(std::char_traits<char>::length(number)), lh, number);

    const int logoWidth = w / 3;
    const fw::DibPixels logo = rvk::dib::FindDIBBits(m_logo);
    if (!logo.IsNull())
        dc.StretchDIBits(m_margin, lh, logoWidth, logoWidth * 5 / 27, 0, 0, logo.width, logo.height,
                         logo, fw::DIB_RGB_COLORS, fw::SRCCOPY);

    dc.SetBkColor(fw::RGB(255, 255, 255));
    dc.SetTextColor(fw::RGB(200, 0, 0));
    // With TA_UPDATECP, TextOut ignores its coordinates and writes at the current position, so
    // MoveTo places the title and the version follows straight after it.
    dc.SetTextAlign(fw::TA_BASELINE | fw::TA_UPDATECP);
    dc.MoveTo((w - 13 * m_charWidth) / 2, 3 * lh);
    dc.SelectObject(&m_fonts[0]);
    dc.TextOut(0, 0, fw::AppTitle() + titleTail);
    dc.SelectObject(&m_fonts[1]);
    dc.TextOut(0, 0, "v2.4.3");

    dc.SetTextColor(fw::RGB(0, 0, 0));
    dc.SelectObject(&m_fonts[2]);
    for (const HeaderLine& l : header) {
        int x = m_margin;
        // Set anew for each line, because a centred one changes the alignment for those after it.
        dc.SetTextAlign(fw::TA_BASELINE | fw::TA_NOUPDATECP);
        if (l.place == Place::RightHalf) x = int(0.55 * w);
        if (l.place == Place::Centred) {
            x = w / 2;
            dc.SetTextAlign(fw::TA_BASELINE | fw::TA_CENTER | fw::TA_NOUPDATECP);
        }
        dc.TextOut(x, l.line * lh, l.text);
    }
    // The body is drawn with the caller's alignment and colour, not those of the header.
    dc.SetTextAlign(align);
    dc.SetTextColor(color);

    // The body: this page goes on after the last line of the page before.
    dc.SelectObject(&m_fonts[3]);
    const size_t perPage = size_t(LinesOnAPage());
    // Pages count from 1, and 0 prints the same lines as 1. At 49 lines, page 3 starts at index
    // 98.
    size_t line = size_t(page > 0 ? page - 1 : 0) * perPage;
    int counter = kBodyFirstLine;
    for (size_t printed = 0; printed < perPage && line < m_lines.size(); ++printed, ++line)
        dc.TextOut(m_margin, counter++ * lh, m_lines[line]);
    dc.SelectObject(previous);
}

// The measurements stay, but another Begin is needed before printing again.
void SectorPrintout::End() {
    for (fw::CFont& f : m_fonts)
        f.DeleteObject();
    m_logo = {};
    m_lines.clear();
}

std::string PrintDateLine() {
    char date[64];
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    // Month names in English whatever the user's locale.
    static const locale_t c = newlocale(LC_ALL_MASK, "C", locale_t(0));
    // When strftime_l returns 0 the buffer's contents are unspecified, so it is made an empty
    // string before being printed.
    if (!strftime_l(date, sizeof date, "%B %d, %Y", &local, c)) date[0] = 0;
    char line[96];
    std::snprintf(line, sizeof line, "Date: %.24s", date);
    return line;
}

} // namespace rvk::tools
