#pragma once
// The autoloader's load cycle that Start runs under automation, and the loads from the input bin
// that it shares with the cycle after a test. Every box is shown after "LoaderMutex" has been
// released, so the other program never waits on an operator. User-interface thread only.
#include <functional>

#include "ViewContext.h"

class CLoader;
class CRVKDevice;

namespace rvk::views {

enum class LoadOutcome { Loaded, OutOfDiscs, CannotLoad, RoboticError };

// Up to three loads from the current input bin into the open tray, with "LoaderMutex" held by
// the caller; the bins follow the digit loader's second input bin. After a failure the letter
// loaders' error state is cleared (nothing to load) or the loader reset (anything else); the
// tray, the wait for the loader's rest and the box are the caller's.
LoadOutcome LoadFromInputBin(CLoader& loader, LoaderBins& bins);

// The box of a failed load: "Out of Discs", "Cannot Load Disc" or "Robotic Error".
const char* LoadFailureText(LoadOutcome outcome);

enum class SortOutcome { Sorted, CannotRemove, RejectBinFull, OutputBinFull, RoboticError };

// The tested disc from the open tray into the output bin when it passed (asked again before
// every attempt) or when nothing is rejected, else into the reject bin; with "LoaderMutex" held
// by the caller. The letter loaders are reset after a failure; the tray and the box are the
// caller's.
SortOutcome SortDisc(CLoader& loader, const LoaderBins& bins, const std::function<bool()>& passed,
                     bool noReject);

// The box of a failed sort.
const char* SortFailureText(SortOutcome outcome);

// The analyzer's tray, moved only when it is not there already: the tray command toggles.
// wait: the tray's two seconds, with the windows served.
void OpenTray(CRVKDevice& drive, bool wait);
void CloseTray(CRVKDevice& drive, bool wait);

// Under "LoaderMutex": reset the loader, open the analyzer's tray, load a disc from the input
// bin and close the tray. True when a disc was loaded; its reading then starts the test. False
// after the failure's box, when the mutex could not be had (a loader busy with another wait, or
// one disabled for good), and at once while a cycle of Start already runs.
bool RunStartLoadCycle(CLoader& loader, CRVKDevice& drive, LoaderBins& bins);

// A cycle of Start runs: its waits serve the windows, so others must leave its loader alone.
bool StartLoadCycleRunning();

} // namespace rvk::views
