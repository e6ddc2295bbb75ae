#pragma once
// A device context that draws nothing and lists what was drawn where, for tests. Text is
// measured by a fixed rule (the height 1.15 em, each character half an em wide), so layouts
// come out the same on every machine.
#include <string>
#include <vector>

#include "framework/CDC.h"

namespace rvk::framework {

class CRecordingDC : public CDC {
public:
    enum class Kind { Text, Line, Bitmap };
    struct Op {
        Kind kind = Kind::Text;
        int x = 0;
        int y = 0;
        std::string text;
        COLORREF color = 0;
        std::string face;
        int pointTenths = 0;
        unsigned align = 0;
        CPoint to;        // lines
        CRect target;     // bitmaps
        CSize sourceSize; // bitmaps
    };

    // A page of the given size in pixels at the given resolution (dots per inch).
    CRecordingDC(bool printing, int width, int height, int dpi);
    // A4 portrait at 600 dpi, as paper is printed.
    static CRecordingDC Paper();

    int GetDeviceCaps(int index) const override;
    // A device that can make no font, as a printer without fonts.
    void RefuseFonts(bool refuse) { m_refuseFonts = refuse; }
    bool CanRealize(const CFont&) const override { return !m_refuseFonts; }

    const std::vector<Op>& Ops() const { return m_ops; }
    // The texts drawn, in order.
    std::vector<std::string> Texts() const;
    // The first text op that equals text; null when none.
    const Op* Find(const std::string& text) const;
    void Clear() { m_ops.clear(); }

protected:
    CSize MeasureText(const CFont& font, const std::string& text) const override;
    void DrawText(int x, int y, const std::string& text, const TextState& state) override;
    void DrawLine(CPoint from, CPoint to, COLORREF color, int width) override;
    void DrawBitmap(const CRect& target, const DibPixels& source, const CRect& part) override;

private:
    int m_width;
    int m_height;
    int m_dpi;
    bool m_refuseFonts = false;
    std::vector<Op> m_ops;
};

} // namespace rvk::framework
