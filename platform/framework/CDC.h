#pragma once
// A device context: where views draw text, lines and bitmaps in device pixels, on screen or on
// paper. Toolkit-free; the state (font, alignment, colours, current position) lives here and the
// devices draw the primitives: CPainterDC on a painter, CRecordingDC in tests.
#include <cstdint>
#include <string>

namespace rvk::framework {

struct CSize {
    int cx = 0;
    int cy = 0;
    bool operator==(const CSize&) const = default;
};

struct CPoint {
    int x = 0;
    int y = 0;
    bool operator==(const CPoint&) const = default;
};

struct CRect {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
    int Width() const { return right - left; }
    int Height() const { return bottom - top; }
    bool IsRectEmpty() const { return right <= left || bottom <= top; }
    bool operator==(const CRect&) const = default;
};

using COLORREF = uint32_t;
constexpr COLORREF RGB(int r, int g, int b) {
    return static_cast<COLORREF>((r & 0xFF) | ((g & 0xFF) << 8) | ((b & 0xFF) << 16));
}
constexpr int GetRValue(COLORREF c) {
    return c & 0xFF;
}
constexpr int GetGValue(COLORREF c) {
    return (c >> 8) & 0xFF;
}
constexpr int GetBValue(COLORREF c) {
    return (c >> 16) & 0xFF;
}

// GetDeviceCaps indices.
inline constexpr int HORZSIZE = 4; // millimetres
inline constexpr int VERTSIZE = 6;
inline constexpr int HORZRES = 8; // pixels
inline constexpr int VERTRES = 10;
inline constexpr int LOGPIXELSX = 88;
inline constexpr int LOGPIXELSY = 90;

// SetTextAlign flags.
inline constexpr unsigned TA_NOUPDATECP = 0;
inline constexpr unsigned TA_UPDATECP = 1;
inline constexpr unsigned TA_LEFT = 0;
inline constexpr unsigned TA_RIGHT = 2;
inline constexpr unsigned TA_CENTER = 6;
inline constexpr unsigned TA_TOP = 0;
inline constexpr unsigned TA_BOTTOM = 8;
inline constexpr unsigned TA_BASELINE = 24;

inline constexpr int TRANSPARENT = 1;
inline constexpr int OPAQUE = 2;
inline constexpr uint32_t SRCCOPY = 0x00CC0020;
inline constexpr unsigned DIB_RGB_COLORS = 0;

class CDC;

// A logical font; the device realises it at its resolution.
class CFont {
public:
    // Tenths of a point, as the framework's point fonts take them. False for an empty face, a
    // size that is not positive, or a device (dc) that cannot realise the font.
    bool CreatePointFont(int pointTenths, const std::string& face, CDC* dc = nullptr);
    bool IsCreated() const { return m_pointTenths > 0; }
    void DeleteObject() { m_pointTenths = 0; }

    std::string m_face;
    int m_pointTenths = 0;
    bool m_bold = false;
    bool m_italic = false;
};

// A 32-bit top-down bitmap in memory (0xAARRGGBB per pixel), as StretchDIBits takes one.
struct DibPixels {
    int width = 0;
    int height = 0;
    int bytesPerLine = 0;
    const uint8_t* bits = nullptr;
    bool IsNull() const { return bits == nullptr || width <= 0 || height <= 0; }
};

class CDC {
public:
    CDC();
    virtual ~CDC();
    CDC(const CDC&) = delete;
    CDC& operator=(const CDC&) = delete;

    bool IsPrinting() const { return m_bPrinting; }
    virtual int GetDeviceCaps(int index) const = 0;
    // Whether the device can make the font at its resolution.
    virtual bool CanRealize(const CFont&) const { return true; }
    // The size of the text in the selected font, in device pixels.
    CSize GetTextExtent(const std::string& text) const { return MeasureText(m_font, text); }

    // Selects the font (a font not created selects the DC's starting font) and returns the
    // one selected before (null: the starting font).
    CFont* SelectObject(CFont* font);
    const CFont& CurrentFont() const { return m_font; }

    unsigned SetTextAlign(unsigned flags);
    unsigned GetTextAlign() const { return m_align; }
    COLORREF SetTextColor(COLORREF color);
    COLORREF GetTextColor() const { return m_textColor; }
    COLORREF SetBkColor(COLORREF color);
    int SetBkMode(int mode);
    // The pen of lines: a colour and a width in device pixels (0: one pixel).
    void SetPen(COLORREF color, int width);

    CPoint MoveTo(int x, int y);
    CPoint GetCurrentPosition() const { return m_position; }
    bool LineTo(int x, int y);
    // With TA_UPDATECP the text starts at the current position (x, y unused) and moves it on.
    bool TextOut(int x, int y, const std::string& text);

    // Bitmap rows copied and stretched into the destination rectangle.
    bool StretchBlt(int x, int y, int w, int h, const DibPixels& source, int sx, int sy, int sw,
                    int sh, uint32_t rop = SRCCOPY);
    int StretchDIBits(int x, int y, int w, int h, int sx, int sy, int sw, int sh,
                      const DibPixels& source, unsigned usage = DIB_RGB_COLORS,
                      uint32_t rop = SRCCOPY);

protected:
    struct TextState {
        const CFont& font;
        unsigned align;
        COLORREF color;
        COLORREF background;
        bool opaque;
    };
    virtual CSize MeasureText(const CFont& font, const std::string& text) const = 0;
    // (x, y) is the reference point of the alignment (baseline or top, left).
    virtual void DrawText(int x, int y, const std::string& text, const TextState& state) = 0;
    virtual void DrawLine(CPoint from, CPoint to, COLORREF color, int width) = 0;
    virtual void DrawBitmap(const CRect& target, const DibPixels& source, const CRect& part) = 0;

    bool m_bPrinting = false;

private:
    CFont m_font;
    CFont* m_selected = nullptr;
    unsigned m_align = TA_TOP | TA_LEFT | TA_NOUPDATECP;
    COLORREF m_textColor = RGB(0, 0, 0);
    COLORREF m_bkColor = RGB(255, 255, 255);
    int m_bkMode = OPAQUE;
    COLORREF m_penColor = RGB(0, 0, 0);
    int m_penWidth = 0;
    CPoint m_position;
};

// The font every DC starts in.
CFont DefaultFont();

} // namespace rvk::framework
