#pragma once
// The drive's state while nothing runs, and the test states of the document, as the test
// views read them; and the main frame's status output the views write to.
#include <cstdint>

#include "DocumentContext.h"
#include "StatusOutput.h"

namespace rvk::views {

inline constexpr uint32_t kReady = 1;
inline constexpr uint32_t kErrorTest = 0x20;
inline constexpr uint32_t kVerifying = 0x40;
inline constexpr uint32_t kBlankTest = 0x80;
inline constexpr uint32_t kAnalogTest = 0x100;

inline rvk::StatusOutput* Status() {
    return rvk::GetDocumentContext().Status();
}

} // namespace rvk::views
