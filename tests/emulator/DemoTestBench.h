#pragma once
// A TestBench that also takes the demo bench's module line.
#include "TestBench.h"
#include "UsbModuleRack.h"

namespace rvk::emulator {

struct DemoTestBench : TestBench {
    DemoTestBench() { modules.AddTo(bench); }
    UsbModuleRack modules;
};

} // namespace rvk::emulator
