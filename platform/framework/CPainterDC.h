#pragma once
// A device context on a QPainter: a widget painting, an image, a printer or a PDF page. The
// device gives the measures (also before painting begins, for a printer); drawing needs the
// painter.
#include "framework/CDC.h"

class QPainter;
class QPaintDevice;
class QFont;

namespace rvk::framework {

class CPainterDC : public CDC {
public:
    CPainterDC(QPaintDevice& device, QPainter* painter, bool printing);
    void SetPainter(QPainter* painter) { m_painter = painter; }
    QPainter* Painter() const { return m_painter; }

    int GetDeviceCaps(int index) const override;
    // Any face is substituted; only a system without fonts makes none.
    bool CanRealize(const CFont& font) const override;

    // The Qt font that realises a logical font ("Arial" is what fontconfig makes of it).
    static QFont ToQFont(const CFont& font);

protected:
    CSize MeasureText(const CFont& font, const std::string& text) const override;
    void DrawText(int x, int y, const std::string& text, const TextState& state) override;
    void DrawLine(CPoint from, CPoint to, COLORREF color, int width) override;
    void DrawBitmap(const CRect& target, const DibPixels& source, const CRect& part) override;

private:
    QPaintDevice& m_device;
    QPainter* m_painter;
};

} // namespace rvk::framework
