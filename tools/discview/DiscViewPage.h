#pragma once
// What the printed disc view pages share: the fonts, the logo and red title with the version,
// tabbed text, the date lines and the disc type's name.
#include <QImage>

#include <ctime>
#include <string>
#include <vector>

#include "DiscInfoBlock.h"
#include "ViewCommands.h"
#include "framework/CDC.h"

namespace rvk::discview {

using rvk::views::ViewCommand;

// "No Disc" without a disc, "Disc is Blank" for a blank one, else null.
const char* DiscRefusal(const DiscInfoBlock* info);

struct PageFonts {
    rvk::framework::CFont big, medium, body;
    // Arial 18, 14 and bodyTenths / 10 point; "Cannot Load Font" for each that fails.
    void Create(rvk::framework::CDC& dc, int bodyTenths);
    void Release();
};

// The logo at (x, y), W / 3 wide and 5/27 of that high.
void DrawLogo(rvk::framework::CDC& dc, const QImage& logo, int x, int y, int pageWidth);
// The application's title and a blank in the big font, then "v2.4.3" in the medium one, in
// dark red, from x on the baseline y; black after.
void DrawTitle(rvk::framework::CDC& dc, PageFonts& fonts, int x, int y);
// text at (x, y), each tab moving to the next of stops (device units) to its right, past them
// to the next multiple of tabWidth from x.
void TabbedOut(rvk::framework::CDC& dc, int x, int y, const std::string& text,
               const std::vector<int>& stops, int tabWidth);

// "%B %d, %Y" of now, and "Test Date: " with "%B %d, %Y  %H:%M" of the test time (whole; the
// bare label when the time is no local date).
std::string TodayText();
std::string TestDateText(int64_t testTime);
// The disc type's printed name, "CD-R %d" / "CD-RW %d" with the capacity; empty for others.
std::string PrintedDiscType(const DiscInfoBlock& info);

} // namespace rvk::discview
