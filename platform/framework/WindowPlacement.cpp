#include "framework/WindowPlacement.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include "framework/CFrameWnd.h"
#include "framework/ShowCommand.h"

namespace rvk::framework {

namespace {

void Put(std::vector<uint8_t>& out, uint32_t value) {
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

uint32_t Get(const std::vector<uint8_t>& in, std::size_t offset) {
    uint32_t value = 0;
    for (int i = 0; i < 4; ++i)
        value |= uint32_t(in[offset + i]) << (8 * i);
    return value;
}

} // namespace

std::vector<uint8_t> WindowPlacement::Serialize() const {
    std::vector<uint8_t> out;
    out.reserve(kSize);
    for (uint32_t v : {uint32_t(kSize), flags, showCmd, uint32_t(minX), uint32_t(minY),
                       uint32_t(maxX), uint32_t(maxY), uint32_t(left), uint32_t(top),
                       uint32_t(right), uint32_t(bottom)})
        Put(out, v);
    return out;
}

std::optional<WindowPlacement> WindowPlacement::Parse(const std::vector<uint8_t>& bytes) {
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
    const QRect normal = window.isMaximized() || window.isMinimized() ? window.normalGeometry()
                                                                       : window.geometry();
    p.left = normal.left();
    p.top = normal.top();
    p.right = normal.left() + normal.width();
    p.bottom = normal.top() + normal.height();
    p.showCmd = window.isMinimized()   ? SW_SHOWMINIMIZED
                : window.isMaximized() ? SW_SHOWMAXIMIZED
                                       : SW_SHOWNORMAL;
    return p;
}

void SetWindowPlacement(QWidget& window, const WindowPlacement& p) {
    if (p.right > p.left && p.bottom > p.top)
        window.setGeometry(p.left, p.top, p.right - p.left, p.bottom - p.top);
    // A window is never restored minimised: it would start out of sight.
    ShowWithCommand(window, p.showCmd == SW_SHOWMINIMIZED ? SW_SHOWNORMAL : int(p.showCmd));
}

ScreenSize GetScreenSize() {
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen) return {};
    const QRect r = screen->geometry();
    return {r.width(), r.height()};
}

} // namespace rvk::framework
