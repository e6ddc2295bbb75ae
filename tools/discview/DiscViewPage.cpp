/*
 * Holds the drawing and wording that printed disc pages have in common, plus the test for a disc
 * with nothing to show. PageFonts must be created before DrawTitle selects from it and released
 * when printing ends. The drawing functions take device units and keep no state of their own.
 */
#include "DiscViewPage.h"

#include "DiscTypeName.h"
#include "dib/Dibapi.h"
#include "framework/MessageBox.h"
#include "framework/TextFormat.h"

namespace fw = rvk::framework;

namespace rvk::discview {

const char* DiscRefusal(const DiscInfoBlock* info) {
    if (!info || !info->DiscPresent) return "No Disc";
    if (info->DiscKind == kDiscKindBlank) return "Disc is Blank";
    return nullptr;
}

void PageFonts::Create(fw::CDC& dc, int bodyTenths) {
    // A font that fails is reported and the remaining ones are still tried.
    for (auto [font, tenths] : {std::pair{&big, 180}, {&medium, 140}, {&body, bodyTenths}})
        if (!font->CreatePointFont(tenths, "Arial", &dc)) fw::AfxMessageBox("Cannot Load Font");
}

void PageFonts::Release() {
    big.DeleteObject();
    medium.DeleteObject();
    body.DeleteObject();
}

void DrawLogo(fw::CDC& dc, const QImage& logo, int x, int y, int pageWidth) {
    if (logo.isNull()) return;
    const dib::HDIB dib = dib::BitmapToDIB(logo);
    const fw::DibPixels bits = dib::FindDIBBits(dib);
    // Whole-number arithmetic: a page 3300 wide gives a logo of 1100 by 203.
    const int w = pageWidth / 3;
    dc.StretchDIBits(x, y, w, w * 5 / 27, 0, 0, bits.width, bits.height, bits);
}

void DrawTitle(fw::CDC& dc, PageFonts& fonts, int x, int y) {
    // With TA_UPDATECP the device ignores the coordinates given to TextOut and continues at the
    // current position. MoveTo therefore sets the start, and the version follows the title without
    // measuring it.
    const unsigned align = dc.SetTextAlign(fw::TA_BASELINE | fw::TA_UPDATECP);
    dc.SetTextColor(fw::RGB(200, 0, 0));
    dc.SetBkColor(fw::RGB(255, 255, 255));
    dc.MoveTo(x, y);
    fw::CFont* was = dc.SelectObject(&fonts.big);
    dc.TextOut(0, 0, fw::AppTitle() + " ");
    dc.SelectObject(&fonts.medium);
    dc.TextOut(0, 0, "v2.4.3");
    dc.SelectObject(was);
    dc.SetTextColor(fw::RGB(0, 0, 0));
    dc.SetTextAlign(align);
}

void TabbedOut(fw::CDC& dc, int x, int y, const std::string& text, const std::vector<int>& stops,
               int tabWidth) {
    size_t from = 0;
    int at = x;
    for (;;) {
        const size_t tab = text.find('\t', from);
        const std::string part = text.substr(from, tab == std::string::npos ? tab : tab - from);
        if (!part.empty()) dc.TextOut(at, y, part);
        if (tab == std::string::npos) return;
        const int end = at + (part.empty() ? 0 : dc.GetTextExtent(part).cx);
        const int step = std::max(tabWidth, 1);
        // The fallback for when no stop lies further right: with x 100, tabWidth 80 and text
        // ending at 250, the next column is 260. The first stop past the end wins, so stops must
        // be in ascending order.
        int next = x + ((end - x) / step + 1) * step;
        for (int stop : stops)
            if (stop > end) {
                next = stop;
                break;
            }
        at = next;
        from = tab + 1;
    }
}

std::string TodayText() {
    return fw::LocalTimeText(std::time(nullptr), "%B %d, %Y");
}

std::string TestDateText(int64_t testTime) {
    return "Test Date: " + fw::LocalTimeText(testTime, "%B %d, %Y  %H:%M");
}

std::string PrintedDiscType(const DiscInfoBlock& info) {
    return rvk::disc::PrintedDiscTypeName(info.DiscType, info.CapacityMinutes);
}

} // namespace rvk::discview
