// The status bar drawn offscreen: the state word, its colour and where it sits, the pane
// widths of both programs and the progress control on its pane.
#include <gtest/gtest.h>

#include <QFontMetrics>
#include <QImage>
#include <QPainter>
#include <memory>

#include "CRVKApp.h"
#include "CRVKDoc.h"
#include "CRVKStatusBar.h"
#include "MediaMode.h"

namespace {

// Separates shape from place: ink can be compared with a word drawn elsewhere, while box keeps the
// position in the image it was found in. Without any ink the box is empty and the image null.
struct Word {
    QRect box;  // bounding box of the pixels that differ from the background
    QImage ink; // those pixels, cut to the box
};

// The pixels of rect that differ from the colour at its inner top-left corner.
Word InkIn(const QImage& image, const QRect& rect) {
    // The background is read one pixel inside the corner, so that pixel must be free of text. The
    // loops leave out the outermost pixels on all four sides, which keeps a frame line from
    // counting as ink.
    const QRgb background = image.pixel(rect.left() + 1, rect.top() + 1);
    QRect box;
    for (int y = rect.top() + 1; y < rect.bottom(); ++y)
        for (int x = rect.left() + 1; x < rect.right(); ++x)
            if (image.pixel(x, y) != background) box |= QRect(x, y, 1, 1);
    // The empty case is handled apart because QImage::copy with a null rectangle returns the whole
    // image.
    return {box, box.isEmpty() ? QImage() : image.copy(box)};
}

// The word as the bar's font draws it in the colour on the background.
Word Reference(const QFont& font, const QString& text, QColor color, QRgb background) {
    // The 20 extra pixels and the origin at 10, 10 leave a margin around the word, so InkIn finds
    // plain background at the corner and no stroke is cut off.
    QImage image(QFontMetrics(font).horizontalAdvance(text) + 20, QFontMetrics(font).height() + 20,
                 QImage::Format_ARGB32_Premultiplied);
    image.fill(background);
    {
        // The inner block ends the painter before the image is read.
        QPainter painter(&image);
        painter.setFont(font);
        painter.setPen(color);
        painter.drawText(QRect(10, 10, image.width() - 10, image.height() - 10),
                         Qt::AlignLeft | Qt::AlignTop, text);
    }
    return InkIn(image, image.rect());
}

class StatusBarTest : public testing::Test {
protected:
    void SetUp() override {
        // The program number and the medium are set before the bar is created, because the pane
        // widths depend on the program number.
        InstanceNumber = 1;
        MediaMode = kMediaCd;
        bar = std::make_unique<CRVKStatusBar>();
        bar->Create(nullptr);
        bar->resize(900, bar->sizeHint().height());
        bar->show();
        doc = std::make_unique<CRVKDoc>();
        // The unique_ptr owns the document, so the document must not delete itself as well.
        doc->m_bAutoDelete = false;
    }
    void TearDown() override {
        // The document is destroyed before the bar, being declared after it, so the global pointer
        // is cleared first and cannot refer to a deleted document.
        theApp.CurrentDocument = nullptr;
        MediaMode = kMediaCd;
        InstanceNumber = 1;
    }

    QImage Render() {
        QImage image(bar->size(), QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::white);
        bar->render(&image);
        return image;
    }
    // Renders the bar anew at each call, so the result reflects the document, state and medium of
    // that moment.
    Word StatePane() { return InkIn(Render(), bar->GetItemRect(1)); }

    std::unique_ptr<CRVKStatusBar> bar;
    std::unique_ptr<CRVKDoc> doc;
};

struct StateCase {
    uint32_t state;
    int media;
    const char* text; // null: nothing drawn
    QRgb color;
};

const QRgb kRed = qRgb(255, 0, 0);
const QRgb kGreen = qRgb(0, 128, 64);

// States are bits, but not every combination has a word: 0x20 and 0x40 together give
// "CIRC+VERIFY", while 1 and 2 together draw nothing. The medium changes only the name of the 0x20
// test, CIRC for a CD and PIPO for a DVD.
const StateCase kStates[] = {
    {0, kMediaCd, "NO DISC", kRed},          {1, kMediaCd, "READY", kGreen},
    {1, kMediaDvd, "READY", kGreen},         {2, kMediaCd, "LOAD DISC", kRed},
    {4, kMediaCd, "NO DISC", kRed},          {8, kMediaCd, "READ FAIL", kRed},
    {16, kMediaCd, "LOAD DISC", kRed},       {0x20, kMediaCd, "CIRC TEST", kRed},
    {0x20, kMediaDvd, "PIPO TEST", kRed},    {0x40, kMediaDvd, "VERIFY", kRed},
    {0x60, kMediaCd, "CIRC+VERIFY", kRed},   {0x60, kMediaDvd, "PIPO+VERIFY", kRed},
    {0x80, kMediaCd, "BLANK TEST", kRed},    {0x100, kMediaCd, "ANALOG TEST", kRed},
    {0x200, kMediaCd, "CREATE IMAGE", kRed}, {0x400, kMediaCd, "GET ISRC", kRed},
    {0x1000, kMediaCd, "CREATE VS", kRed},   {0x2000, kMediaCd, "VALIDATE VS", kRed},
    {0x4000, kMediaCd, "LOAD DISC", kRed},   {0x800, kMediaCd, nullptr, 0}, // the ISO 9660 check
    {0x8000, kMediaCd, nullptr, 0},          {3, kMediaCd, nullptr, 0},
};

TEST_F(StatusBarTest, StateWordIsDrawnInItsColourAtThePaneTopLeft) {
    const QRect pane = bar->GetItemRect(1);
    // Taken before the document is made current, while the pane is empty. The reference word is
    // drawn on this same colour, so the blended edge pixels of both words can be equal.
    const QRgb background = Render().pixel(pane.left() + 1, pane.top() + 1);
    theApp.CurrentDocument = doc.get();
    for (const StateCase& c : kStates) {
        SCOPED_TRACE(testing::Message()
                     << "state 0x" << std::hex << c.state << " media " << c.media);
        doc->TestState = c.state;
        MediaMode = c.media;
        // Text and drawing are checked apart; a state without a word gives an empty string here
        // and an empty box below.
        EXPECT_EQ(CRVKStatusBar::StateText(c.state, c.media), c.text ? c.text : "");
        const Word drawn = StatePane();
        if (!c.text) {
            EXPECT_TRUE(drawn.box.isEmpty());
            continue;
        }
        const Word expected = Reference(bar->font(), c.text, QColor(c.color), background);
        ASSERT_FALSE(drawn.box.isEmpty());
        EXPECT_EQ(drawn.ink, expected.ink);
        // The word starts 2 pixels inside the pane's left edge, at its top.
        const int left = drawn.box.left() - (expected.box.left() - 10);
        // Ink starts a little after the text origin, by an amount that depends on the first letter
        // and the font. The reference was drawn at 10, so its box tells that amount: with its top
        // at 13, there are 3 blank rows, and ink found at row 5 means the word was placed at row
        // 2. The left edge is worked out the same way.
        const int top = drawn.box.top() - (expected.box.top() - 10);
        EXPECT_GE(left, pane.left() + 2);
        EXPECT_LE(left, pane.left() + 3);
        EXPECT_GE(top, pane.top());
        EXPECT_LE(top, pane.top() + 1);
        // Solid strokes carry the exact colour.
        bool exact = false;
        // Edge pixels are blended with the background, so one pixel of the exact colour is enough;
        // both loops stop at the first.
        for (int y = 0; y < drawn.ink.height() && !exact; ++y)
            for (int x = 0; x < drawn.ink.width() && !exact; ++x)
                exact = drawn.ink.pixel(x, y) == c.color;
        EXPECT_TRUE(exact);
    }
}

TEST_F(StatusBarTest, StatePaneIsEmptyWithoutTestDocument) {
    // State 1 would read "READY", so an empty pane here is due to the missing document and not to
    // the state.
    doc->TestState = 1;
    theApp.CurrentDocument = nullptr;
    EXPECT_TRUE(StatePane().box.isEmpty());
    // The word follows the document: once there is one it shows, and it goes with it.
    theApp.CurrentDocument = doc.get();
    EXPECT_FALSE(StatePane().box.isEmpty());
    theApp.CurrentDocument = nullptr;
    EXPECT_TRUE(StatePane().box.isEmpty());
}

TEST_F(StatusBarTest, PaneTextsSetThroughStatusOutputAreShown) {
    // Texts are set through the interface and read back through the bar, which shows that both
    // reach the same panes.
    rvk::StatusOutput* output = bar.get();
    const Word before = InkIn(Render(), bar->GetItemRect(3));
    EXPECT_TRUE(before.box.isEmpty());
    output->SetPaneText(3, "  45.0%");
    output->SetPaneText(5, "ZTA v1.10");
    EXPECT_EQ(bar->GetPaneText(3), "  45.0%");
    EXPECT_EQ(bar->GetPaneText(5), "ZTA v1.10");
    EXPECT_FALSE(InkIn(Render(), bar->GetItemRect(3)).box.isEmpty());
    EXPECT_FALSE(InkIn(Render(), bar->GetItemRect(5)).box.isEmpty());
}

TEST_F(StatusBarTest, PanesInOrderWithTheirIds) {
    // The first and last panes share ID_SEPARATOR, so an id does not identify every pane. The
    // progress id is unique and maps to index 4.
    const unsigned ids[] = {rvk::framework::ID_SEPARATOR, 59146, 59147, 59149, 59150, 59152,
                            rvk::framework::ID_SEPARATOR};
    ASSERT_EQ(bar->GetCount(), 7);
    for (int i = 0; i < 7; ++i)
        EXPECT_EQ(bar->GetItemID(i), ids[i]) << i;
    EXPECT_EQ(bar->CommandToIndex(ID_INDICATOR_PROGRESS), 4);
}

TEST_F(StatusBarTest, SecondProgramHasNarrowerSpeedAndModulePanes) {
    const QFontMetrics metrics(bar->font());
    const int blank = metrics.horizontalAdvance(QString(1, ' '));
    const int speed1 = bar->GetItemRect(2).width();
    const int module1 = bar->GetItemRect(5).width();
    const int percent1 = bar->GetItemRect(3).width();
    // The speed pane is sized for 18 blanks and the module pane for 23; once those are taken off,
    // the same fixed margin must remain in both.
    EXPECT_EQ(speed1 - metrics.horizontalAdvance(QString(18, ' ')),
              module1 - metrics.horizontalAdvance(QString(23, ' ')));
    EXPECT_GT(bar->GetItemRect(1).width(), metrics.horizontalAdvance("NO DOCUMENT"));

    // Must be set before the second bar is created. The widths of the first bar were measured
    // above, so they still stand for program 1.
    InstanceNumber = 2;
    CRVKStatusBar second;
    second.Create(nullptr);
    second.resize(900, second.sizeHint().height());
    second.show();
    // Three blanks fewer in each of the two panes: 18 become 15 for the speed and 23 become 20 for
    // the module. The percent pane keeps its width.
    EXPECT_EQ(speed1 - second.GetItemRect(2).width(), 3 * blank);
    EXPECT_EQ(module1 - second.GetItemRect(5).width(), 3 * blank);
    EXPECT_EQ(second.GetItemRect(3).width(), percent1);
}

TEST_F(StatusBarTest, ProgressControlFollowsItsPane) {
    rvk::framework::CProgressCtrl* progress = bar->GetProgressCtrl();
    ASSERT_NE(progress, nullptr);
    EXPECT_EQ(progress->parentWidget(), bar.get());
    EXPECT_EQ(progress->GetDlgCtrlID(), ID_INDICATOR_PROGRESS);
    EXPECT_TRUE(progress->isVisible());
    EXPECT_EQ(progress->geometry(), bar->GetItemRect(4));
    EXPECT_FALSE(progress->geometry().isEmpty());
    // Starting from 900, one width grows the bar and the other shrinks it; the control has to move
    // with its pane both times. At 1200 the last pane ends at pixel 1197.
    for (int width : {1200, 700}) {
        bar->resize(width, bar->height());
        EXPECT_EQ(progress->geometry(), bar->GetItemRect(4)) << width;
        // Fixed panes sit at the right edge; the message pane takes what is left.
        EXPECT_EQ(bar->GetItemRect(6).right(), width - 3) << width;
    }

    progress->SetRange(0, 100);
    progress->SetBarColor(0x808000); // RGB(0, 128, 128)
    rvk::StatusOutput* output = bar.get();
    // The share of the bar painted in its colour (the style shades it, but keeps its hue).
    auto filled = [&] {
        QImage image(bar->size(), QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::white);
        bar->render(&image);
        const QRect r = progress->geometry();
        int teal = 0;
        // Walks along the middle row of the control and counts the columns in the bar's colour.
        // Shading may change the brightness, but red stays near 0 and green equals blue, which
        // grey or white pixels do not meet because of their red.
        for (int x = r.left(); x <= r.right(); ++x) {
            const QRgb p = image.pixel(x, r.center().y());
            if (qRed(p) < 16 && qGreen(p) == qBlue(p) && qGreen(p) > 64) ++teal;
        }
        return double(teal) / r.width();
    };
    output->SetProgress(37);
    EXPECT_EQ(progress->GetPos(), 37);
    // The tolerance accepts shares from 0.32 to 0.42, as the painted width is in whole pixels and
    // the control may have a border.
    EXPECT_NEAR(filled(), 0.37, 0.05);
    // A value above the range is held at its upper end, so 250 becomes 100 and the bar is full.
    output->SetProgress(250);
    EXPECT_EQ(progress->GetPos(), 100);
    EXPECT_GT(filled(), 0.95);
    output->SetProgress(0);
    EXPECT_LT(filled(), 0.05);
}

} // namespace
