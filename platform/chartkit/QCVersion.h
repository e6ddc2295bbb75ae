#pragma once
// The charting kit's version query and its termination entry, which programs call when they
// refuse to run on the kit they found.
namespace rvk::chartkit {

// The version of this kit: major number 5.
int QCGetVersion();
// Releases what the kit holds for the process; the kit is unusable afterwards.
void QCTerminate();
// True once QCTerminate ran.
bool QCTerminated();

} // namespace rvk::chartkit
