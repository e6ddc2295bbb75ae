#pragma once
// A main window's placement as the framework's 44-byte record: length, flags, show command,
// minimised and maximised positions and the normal rectangle, each a little-endian 32-bit
// field. The profile stores it under "Window Placement".
#include <array>
#include <cstdint>
#include <optional>
#include <vector>

class QWidget;

namespace rvk::framework {

struct WindowPlacement {
    static constexpr std::size_t kSize = 44;

    uint32_t flags = 0;
    uint32_t showCmd = 1; // an SW_ value
    int32_t minX = -1, minY = -1;
    int32_t maxX = -1, maxY = -1;
    int32_t left = 0, top = 0, right = 0, bottom = 0; // the normal rectangle

    std::vector<uint8_t> Serialize() const;
    // Empty when the bytes are not a whole record whose length field says 44.
    static std::optional<WindowPlacement> Parse(const std::vector<uint8_t>& bytes);
};

// A rectangle in screen pixels.
struct ScreenRect {
    int x = 0, y = 0, width = 0, height = 0;
    bool operator==(const ScreenRect&) const = default;
};

// A stored placement made safe to show, whatever the record holds: a normal rectangle that
// lies on none of the screens (or is empty) becomes `fallback`; one that lies partly on a
// screen is moved and cut to lie wholly on the screen it covers most. Every show command but
// maximised becomes normal, so the window is never hidden or out of sight.
WindowPlacement FitToScreens(const WindowPlacement& placement,
                             const std::vector<ScreenRect>& screens, const ScreenRect& fallback);

// The window's placement now: its normal rectangle and whether it is maximised or minimised.
WindowPlacement GetWindowPlacement(const QWidget& window);
// Moves the window to the normal rectangle and shows it as the record's show command says,
// fitted to the screens (FitToScreens); the window's present geometry is the fallback.
void SetWindowPlacement(QWidget& window, const WindowPlacement& placement);

// The primary screen's size in pixels (0 × 0 without one).
struct ScreenSize {
    int width = 0;
    int height = 0;
};
ScreenSize GetScreenSize();
// The screens' rectangles.
std::vector<ScreenRect> GetScreenRects();
// Tests: one screen of this size at 0, 0 in place of the real ones (0 × 0: the real ones).
void OverrideScreenSize(ScreenSize size);

} // namespace rvk::framework
