#pragma once
// The CD drives: the plain drive ("plain", chosen for type 5) and the analyzer drive
// ("analyzer", chosen by its inquiry), and the control commands about their discs, trays and
// faults at chosen LBAs.
#include "Bench.h"

namespace rvk::emulator {

void AddCdDriveKinds(Bench& bench);

// The analyzer drive's model, without a measurement side: the emulator's process wraps it to
// give each analyzer its serial link.
DriveModel AnalyzerDriveModel();

} // namespace rvk::emulator
