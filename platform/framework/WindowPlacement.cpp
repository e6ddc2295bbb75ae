/*
 * Converts a window's placement to and from a fixed byte record and brings a stored one back onto
 * the present screens. SetWindowPlacement feeds the record and the screen rectangles through
 * FitToScreens, then applies the result to the widget. An overridden screen size, shared by
 * GetScreenSize and GetScreenRects, replaces the real screens in both.
 */
#include "framework/WindowPlacement.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <algorithm>

#include "framework/CFrameWnd.h"
#include "framework/ShowCommand.h"

namespace rvk::framework {

namespace {

void Put(std::vector<uint8_t>& out, uint32_t value) {
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

// Does no bounds check: the caller must ensure that offset + 4 bytes exist. Widening each byte
// before the shift keeps the top one out of the sign bit of an int.
uint32_t Get(const std::vector<uint8_t>& in, std::size_t offset) {
    uint32_t value = 0;
    for (int i = 0; i < 4; ++i)
        value |= uint32_t(in[offset + i]) << (8 * i);
    return value;
}

} // namespace

// The order of the list is the record's layout: eleven fields of four bytes, at offsets 0 to 40,
// which Parse reads back. Negative positions survive the casts: -1 is stored as FF FF FF FF and
// returns as -1.
std::vector<uint8_t> WindowPlacement::Serialize() const {
    std::vector<uint8_t> out;
    out.reserve(kSize);
    for (uint32_t v :
         {uint32_t(kSize), flags, showCmd, uint32_t(minX), uint32_t(minY), uint32_t(maxX),
          uint32_t(maxY), uint32_t(left), uint32_t(top), uint32_t(right), uint32_t(bottom)})
        Put(out, v);
    return out;
}

std::optional<WindowPlacement> WindowPlacement::Parse(const std::vector<uint8_t>& bytes) {
    // The size test must come first, since it keeps Get inside the buffer.
    if (bytes.size() != kSize || Get(bytes, 0) != kSize) return std::nullopt;
    WindowPlacement p;
    p.flags = Get(bytes, 4);
    p.showCmd = Get(bytes, 8);
    p.minX = int32_t(Get(bytes, 12));
    p.minY = int32_t(Get(bytes, 16));
    p.maxX = int32_t(Get(bytes, 20));
    p.maxY = int32_t(Get(bytes, 24));
    p.left = int32_t(Get(bytes, 28));
    p.top = int32_t(Get(bytes, 32));
    p.right = int32_t(Get(bytes, 36));
    p.bottom = int32_t(Get(bytes, 40));
    return p;
}

WindowPlacement GetWindowPlacement(const QWidget& window) {
    WindowPlacement p;
    const QRect normal =
        window.isMaximized() || window.isMinimized() ? window.normalGeometry() : window.geometry();
    p.left = normal.left();
    p.top = normal.top();
    // Right and bottom lie one past the last pixel, unlike QRect::right(): left 100 and width 300
    // give 400.
    p.right = normal.left() + normal.width();
    p.bottom = normal.top() + normal.height();
    // Minimised is tested first because a minimised window can carry the maximised state too.
    p.showCmd = window.isMinimized()   ? SW_SHOWMINIMIZED
                : window.isMaximized() ? SW_SHOWMAXIMIZED
                                       : SW_SHOWNORMAL;
    return p;
}

WindowPlacement FitToScreens(const WindowPlacement& p, const std::vector<ScreenRect>& screens,
                             const ScreenRect& fallback) {
    WindowPlacement out = p;
    // Hidden, minimised or an unknown command would start the window out of sight.
    out.showCmd = p.showCmd == uint32_t(SW_SHOWMAXIMIZED) ? SW_SHOWMAXIMIZED : SW_SHOWNORMAL;
    // In 64 bits: the record's fields may be anything a 32-bit field holds.
    const int64_t left = p.left, top = p.top;
    const int64_t width = int64_t(p.right) - p.left, height = int64_t(p.bottom) - p.top;
    const ScreenRect* on = nullptr;
    int64_t covered = 0;
    // An empty or inverted rectangle skips the search and so ends as the fallback.
    if (width > 0 && height > 0) {
        for (const ScreenRect& screen : screens) {
            const int64_t sx = screen.x, sy = screen.y;
            const int64_t w = std::min(left + width, sx + screen.width) - std::max(left, sx);
            const int64_t h = std::min(top + height, sy + screen.height) - std::max(top, sy);
            // With equal areas the earlier screen in the list wins.
            if (w > 0 && h > 0 && w * h > covered) {
                covered = w * h;
                on = &screen;
            }
        }
    }
    ScreenRect r = fallback;
    if (on) {
        // Cutting the size first keeps the upper bound of each clamp from falling below the lower.
        // On a 1920 × 1080 screen at 0, 0, a rectangle from 1800 to 2200 keeps its width of 400
        // and its left edge moves to 1520.
        const int64_t w = std::min<int64_t>(width, on->width);
        const int64_t h = std::min<int64_t>(height, on->height);
        r.x = int(std::clamp<int64_t>(left, on->x, int64_t(on->x) + on->width - w));
        r.y = int(std::clamp<int64_t>(top, on->y, int64_t(on->y) + on->height - h));
        r.width = int(w);
        r.height = int(h);
    }
    out.left = r.x;
    out.top = r.y;
    out.right = r.x + r.width;
    out.bottom = r.y + r.height;
    return out;
}

void SetWindowPlacement(QWidget& window, const WindowPlacement& p) {
    const QRect now = window.geometry();
    const WindowPlacement fitted =
        FitToScreens(p, GetScreenRects(), {now.x(), now.y(), now.width(), now.height()});
    window.setGeometry(fitted.left, fitted.top, fitted.right - fitted.left,
                       fitted.bottom - fitted.top);
    ShowWithCommand(window, int(fitted.showCmd));
}

namespace {
ScreenSize g_screenOverride;
} // namespace

void OverrideScreenSize(ScreenSize size) {
    g_screenOverride = size;
}

ScreenSize GetScreenSize() {
    // Both sides must be positive for the override to count.
    if (g_screenOverride.width > 0 && g_screenOverride.height > 0) return g_screenOverride;
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen) return {};
    const QRect r = screen->geometry();
    return {r.width(), r.height()};
}

std::vector<ScreenRect> GetScreenRects() {
    if (g_screenOverride.width > 0 && g_screenOverride.height > 0)
        return {{0, 0, g_screenOverride.width, g_screenOverride.height}};
    std::vector<ScreenRect> rects;
    for (const QScreen* screen : QGuiApplication::screens()) {
        const QRect r = screen->geometry();
        rects.push_back({r.x(), r.y(), r.width(), r.height()});
    }
    // Empty without screens, which makes FitToScreens use its fallback.
    return rects;
}

} // namespace rvk::framework
