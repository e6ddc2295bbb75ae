#pragma once
// The emulator's bench on an in-process bus with the bus and CD drive kinds registered, as the
// emulator has them (the analyzers without their serial links).
#include "Bench.h"
#include "BusKind.h"
#include "CdDriveKind.h"

#include <string>

namespace rvk::emulator {

struct TestBench {
    TestBench() {
        AddBusKind(bench);
        AddCdDriveKinds(bench);
    }
    bool Load(const std::string& text, std::string& error) { return bench.Load(text, error); }

    ScsiBus bus;
    Bench bench{bus};
};

} // namespace rvk::emulator
