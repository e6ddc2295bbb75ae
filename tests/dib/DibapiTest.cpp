// Capturing a window offscreen and placing bitmaps on a page.
#include <gtest/gtest.h>

#include <QLabel>
#include <QWidget>

#include "dib/Dibapi.h"
#include "framework/CRecordingDC.h"

namespace {

using namespace rvk;
using framework::CRecordingDC;
using framework::CRect;

// The widget is never shown, so the capture must render it at the size `resize` gave it, 320 by
// 200. A null window gives a null image rather than a failure.
TEST(Dibapi, AWindowIsCapturedAtItsPixelSizeWithoutBeingShown) {
    QWidget window;
    window.resize(320, 200);
    window.setStyleSheet("background: rgb(0, 0, 255)");
    window.setAutoFillBackground(true);
    auto* label = new QLabel("field", &window);
    label->setGeometry(10, 10, 100, 20);
    const dib::HDIB dib = dib::CopyWindowToDIB(&window, dib::PW_CLIENT);
    ASSERT_FALSE(window.isVisible());
    ASSERT_EQ(dib.size(), QSize(320, 200));
    // The label covers x 10 to 109 and y 10 to 29, so this pixel can only show the window's own
    // background.
    EXPECT_EQ(dib.pixelColor(300, 190), QColor(0, 0, 255));
    const framework::DibPixels bits = dib::FindDIBBits(dib);
    EXPECT_EQ(bits.width, 320);
    EXPECT_EQ(bits.height, 200);
    EXPECT_TRUE(dib::CopyWindowToDIB(nullptr, dib::PW_CLIENT).isNull());
}

// Worked sizes: the 200 by 100 image grows 24 times to 4800 wide and 2400 high, so it ends at 1000
// + 2400 = 3400. The 100 by 400 image has 6800 - 800 = 6000 rows of room, grows 15 times to 1500
// wide, and is centred at (4800 - 1500) / 2 = 1650.
TEST(Dibapi, PrintDibPlacesTheBitmapBelowTheOffset) {
    struct Case {
        const char* what;
        QSize image;
        int option, xScale, yScale, yOffset;
        bool drawn;
        CRect at;
    };
    // A page of 4800 by 6800 pixels.
    const Case cases[] = {
        {"wide, fitted to the width",
         {200, 100},
         dib::PW_BESTFIT,
         0,
         0,
         1000,
         true,
         {0, 1000, 4800, 3400}},
        {"tall, fitted to the room and centred",
         {100, 400},
         dib::PW_BESTFIT,
         0,
         0,
         800,
         true,
         {1650, 800, 3150, 6800}},
        {"stretched over the room",
         {100, 400},
         dib::PW_STRETCHTOPAGE,
         0,
         0,
         800,
         true,
         {0, 800, 4800, 6800}},
        {"scaled 6 by 6", {100, 50}, dib::PW_SCALE, 6, 6, 120, true, {0, 120, 600, 420}},
        {"no room below the offset", {100, 50}, dib::PW_BESTFIT, 0, 0, 6800, false, {}},
        {"a null bitmap", {0, 0}, dib::PW_BESTFIT, 0, 0, 0, false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CRecordingDC dc(true, 4800, 6800, 600);
        QImage image;
        if (!c.image.isEmpty()) {
            image = QImage(c.image, QImage::Format_RGB32);
            image.fill(Qt::red);
        }
        EXPECT_EQ(dib::PrintDIB(dc, image, c.option, c.xScale, c.yScale, c.yOffset, "job"),
                  c.drawn);
        // A refused bitmap must leave the page untouched; the `continue` also keeps the checks
        // below from indexing an empty list.
        if (!c.drawn) {
            EXPECT_TRUE(dc.Ops().empty());
            continue;
        }
        ASSERT_EQ(dc.Ops().size(), 1u);
        EXPECT_EQ(dc.Ops()[0].target, c.at);
        EXPECT_EQ(dc.Ops()[0].sourceSize.cx, c.image.width());
    }
}

} // namespace
