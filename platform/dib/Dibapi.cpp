/*
 * Renders widgets into ARGB32 images and prints such images through a device context. PrintDIB
 * converts its input, takes a view of the pixels, works out the target size and passes both to
 * StretchDIBits.
 */
#include "dib/Dibapi.h"

#include <QPainter>
#include <QWidget>

namespace rvk::dib {

HDIB CopyWindowToDIB(QWidget* window, int area) {
    if (!window) return {};
    QWidget* source = area == PW_WINDOW ? window->window() : window;
    const QSize size = source->size();
    if (size.isEmpty()) return {};
    QImage image(size, QImage::Format_ARGB32);
    image.fill(Qt::white);
    // Device pixels, whatever the screen's scale: one image pixel per widget pixel.
    image.setDevicePixelRatio(1.0);
    source->render(&image, QPoint(), QRegion(),
                   QWidget::DrawWindowBackground | QWidget::DrawChildren);
    return image;
}

HDIB BitmapToDIB(const QImage& bitmap) {
    if (bitmap.isNull()) return {};
    return bitmap.convertToFormat(QImage::Format_ARGB32);
}

framework::DibPixels FindDIBBits(const HDIB& dib) {
    // The view is handed size, stride and pointer but no format, so other formats yield an empty
    // one.
    if (dib.isNull() || dib.format() != QImage::Format_ARGB32) return {};
    return {dib.width(), dib.height(), static_cast<int>(dib.bytesPerLine()), dib.constBits()};
}

bool PrintDIB(framework::CDC& dc, const HDIB& dib, int option, int xScale, int yScale, int yOffset,
              const std::string&) {
    // This image must live until StretchDIBits returns, because bits points into its pixels.
    const HDIB source = BitmapToDIB(dib);
    const framework::DibPixels bits = FindDIBBits(source);
    if (bits.IsNull()) return false;
    const int pageW = dc.GetDeviceCaps(framework::HORZRES);
    const int roomH = dc.GetDeviceCaps(framework::VERTRES) - yOffset;
    if (pageW <= 0 || roomH <= 0) return false;
    int x = 0, w = pageW, h = roomH;
    if (option == PW_SCALE) {
        w = bits.width * (xScale > 0 ? xScale : 1);
        h = bits.height * (yScale > 0 ? yScale : 1);
    } else if (option != PW_STRETCHTOPAGE) {
        // Fitted: the tighter of the two ratios, in integers so nothing spills.
        if (static_cast<long long>(pageW) * bits.height <=
            static_cast<long long>(roomH) * bits.width) {
            // A 400 x 200 bitmap in 1000 x 800 compares 200000 with 320000, so width decides and h
            // is 500.
            w = pageW;
            h = static_cast<int>(static_cast<long long>(pageW) * bits.height / bits.width);
        } else {
            h = roomH;
            w = static_cast<int>(static_cast<long long>(roomH) * bits.width / bits.height);
        }
        // A 200 x 400 bitmap in 1000 x 800 becomes 400 wide and starts at x = 300.
        x = (pageW - w) / 2;
    }
    // Integer division can reach 0: a 3000 x 1 bitmap fitted to width 1000 has no height left.
    if (w <= 0 || h <= 0) return false;
    return dc.StretchDIBits(x, yOffset, w, h, 0, 0, bits.width, bits.height, bits) != 0;
}

} // namespace rvk::dib
