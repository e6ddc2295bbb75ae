#pragma once
// Device-independent bitmaps: 32-bit top-down images (QImage, Format_ARGB32) that a device
// context stretches onto a screen or paper.
#include <QImage>

#include <string>

#include "framework/CDC.h"

class QWidget;

namespace rvk::dib {

using HDIB = QImage;

// CopyWindowToDIB areas.
inline constexpr int PW_WINDOW = 1; // the window with its frame
inline constexpr int PW_CLIENT = 2; // the client area
// PrintDIB options.
inline constexpr int PW_BESTFIT = 1;       // as large as fits, aspect kept
inline constexpr int PW_STRETCHTOPAGE = 2; // the whole area
inline constexpr int PW_SCALE = 3;         // the bitmap's pixels times the scales

// The window as it is now, rendered offscreen (never taken from the screen): its client area,
// or with PW_WINDOW its top-level window. A null image for a null window or an empty one.
HDIB CopyWindowToDIB(QWidget* window, int area);
// A bitmap in the DIB form.
HDIB BitmapToDIB(const QImage& bitmap);
// The pixels of a DIB, as StretchDIBits takes them; valid while the DIB lives unchanged.
framework::DibPixels FindDIBBits(const HDIB& dib);

// Draws the DIB into the printing DC, in the area of the page below yOffset: fitted, stretched
// or scaled (xScale, yScale) at the left edge; fitted pictures are centred. False for a null
// DIB or no room. The job name serves printers that start a job of their own; here the DC's
// job is the view's.
bool PrintDIB(framework::CDC& dc, const HDIB& dib, int option, int xScale, int yScale, int yOffset,
              const std::string& jobName);

} // namespace rvk::dib
