#pragma once
// The autoloader's load cycle that Start runs under automation, and the loads from the input bin
// that it shares with the cycle after a test. Every box is shown after "LoaderMutex" has been
// released, so the other program never waits on an operator. User-interface thread only.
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

// Under "LoaderMutex": reset the loader, open the analyzer's tray, load a disc from the input
// bin and close the tray. True when a disc was loaded; its reading then starts the test. False
// after the failure's box, when the mutex could not be had (a loader busy with another wait, or
// one disabled for good), and at once while a cycle of Start already runs.
bool RunStartLoadCycle(CLoader& loader, CRVKDevice& drive, LoaderBins& bins);

} // namespace rvk::views
