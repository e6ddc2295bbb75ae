#pragma once
// A window handle is an opaque number, never a pointer: handles are not reused, so a message
// or timer aimed at a window that has gone is recognised and dropped instead of reaching freed
// memory.
#include <cstdint>

namespace rvk::framework {

struct WindowHandle {
    uint64_t value = 0;

    explicit operator bool() const { return value != 0; }
    friend bool operator==(WindowHandle, WindowHandle) = default;
};

inline constexpr WindowHandle kNoWindow{};

} // namespace rvk::framework
