#pragma once
// The analyzer drives of the emulator's process: each gets its measurement side, with its
// serial link published as COM<N> in the folder: the drive line's link=N, else the lowest port
// no other kind has taken (COM1, COM2, ... in bench order). Adds the control command that spoils a
// link's records:
//   serial DRIVE silent on|off|from-lba=N    the records stop at once, never, or from the
//                                            first read that reaches sector N
//   serial DRIVE garble N short|bad          the next N records sent are cut short (13 bytes)
//                                            or carry 0xFF in every count byte (N 0: none)
//   serial DRIVE show
//   link DRIVE port N                        the link moves to COM<N> (the old terminal hangs
//                                            up), answered "ok" and "link=COM<N>"
// each answered "ok" and the link's state (AnalyzerSerialLink::DescribeRecordFaults).
#include "Bench.h"

#include <string>

namespace rvk::emulator {

void AddAnalyzerLinks(Bench& bench, const std::string& serialFolder);

} // namespace rvk::emulator
