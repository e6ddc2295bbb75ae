#include "LoadCycle.h"

#include "CLoader.h"
#include "CRVKDevice.h"
#include "LoaderMutexHold.h"
#include "framework/MessageBox.h"

namespace rvk::views {

namespace {

constexpr int kLoadAttempts = 3;

// The cycle's waits serve the windows, where Start may be pressed again; the mutex, re-entrant
// for this thread, would not keep a second cycle out of the first.
bool g_startCycleRunning = false;

bool LetterProtocol(const CLoader& loader) {
    return loader.m_model == kLoaderModel1 || loader.m_model == kLoaderModel3;
}

// True when reply is the answer byte c; an error number never is.
bool Answered(LoaderReply reply, char c) {
    return !IsLoaderError(reply) && reply == static_cast<uint8_t>(c);
}

LoadOutcome LetterLoad(CLoader& loader, const LoaderBins& bins) {
    const LoaderReply reply = loader.LoadDisc(static_cast<uint32_t>(bins.Input));
    if (Answered(reply, 'X')) return LoadOutcome::Loaded;
    if (Answered(reply, ' ')) {
        loader.ClearError();
        return LoadOutcome::OutOfDiscs;
    }
    loader.Reset();
    return LoadOutcome::RoboticError;
}

// The digit loader's first input bin is empty: its second one (bin 3, whose discs go to bin 2)
// is tried once. Only '0' is a load.
LoadOutcome SecondInputBin(CLoader& loader, LoaderBins& bins) {
    if (bins.Input != 2) {
        bins = LoaderBins{};
        return LoadOutcome::OutOfDiscs;
    }
    bins.Input = 3;
    bins.Output = 2;
    const LoaderReply reply = loader.LoadDisc(3);
    if (Answered(reply, '0')) return LoadOutcome::Loaded;
    if (Answered(reply, '1')) {
        bins = LoaderBins{};
        return LoadOutcome::OutOfDiscs;
    }
    if (Answered(reply, '6')) return LoadOutcome::CannotLoad;
    return LoadOutcome::RoboticError;
}

LoadOutcome DigitLoad(CLoader& loader, LoaderBins& bins) {
    for (int attempt = 0; attempt < kLoadAttempts; ++attempt) {
        const LoaderReply reply = loader.LoadDisc(static_cast<uint32_t>(bins.Input));
        if (Answered(reply, '6')) continue;
        if (Answered(reply, '0')) return LoadOutcome::Loaded;
        if (Answered(reply, '1')) return SecondInputBin(loader, bins);
        return LoadOutcome::RoboticError;
    }
    return LoadOutcome::CannotLoad;
}

} // namespace

LoadOutcome LoadFromInputBin(CLoader& loader, LoaderBins& bins) {
    if (LetterProtocol(loader)) return LetterLoad(loader, bins);
    if (loader.m_model == kLoaderModel2) return DigitLoad(loader, bins);
    return LoadOutcome::Loaded;
}

const char* LoadFailureText(LoadOutcome outcome) {
    switch (outcome) {
    case LoadOutcome::OutOfDiscs:
        return "Out of Discs";
    case LoadOutcome::CannotLoad:
        return "Cannot Load Disc";
    case LoadOutcome::Loaded:
    case LoadOutcome::RoboticError:
        break;
    }
    return "Robotic Error";
}

SortOutcome SortDisc(CLoader& loader, const LoaderBins& bins, const std::function<bool()>& passed,
                     bool noReject) {
    const auto unload = [&] {
        if (noReject || passed()) return loader.UnloadDisc(static_cast<uint32_t>(bins.Output));
        return loader.m_model == kLoaderModel2 ? loader.UnloadDisc(4) : loader.RejectDisc();
    };
    if (loader.m_model == kLoaderModel2) {
        for (int attempt = 0; attempt < kLoadAttempts; ++attempt) {
            const LoaderReply reply = unload();
            if (Answered(reply, '0')) return SortOutcome::Sorted;
            if (!Answered(reply, '1') && !Answered(reply, '6')) return SortOutcome::RoboticError;
        }
        return SortOutcome::CannotRemove;
    }
    if (!LetterProtocol(loader)) return SortOutcome::Sorted;
    const LoaderReply reply = unload();
    if (Answered(reply, 'X')) return SortOutcome::Sorted;
    loader.Reset();
    // What the loader says went wrong, by its error number.
    switch (LoaderErrorNumber(reply)) {
    case kLoaderErrCannotRemove1:
    case kLoaderErrCannotRemove2:
    case kLoaderErrCannotRemove3:
        return SortOutcome::CannotRemove;
    case kLoaderErrRejectBinFull:
        return SortOutcome::RejectBinFull;
    case kLoaderErrOutputBinFull:
        return SortOutcome::OutputBinFull;
    default:
        return SortOutcome::RoboticError;
    }
}

const char* SortFailureText(SortOutcome outcome) {
    switch (outcome) {
    case SortOutcome::CannotRemove:
        return "Cannot Remove Disc";
    case SortOutcome::RejectBinFull:
        return "Reject Bin Full";
    case SortOutcome::OutputBinFull:
        return "Output Bin Full";
    case SortOutcome::Sorted:
    case SortOutcome::RoboticError:
        break;
    }
    return "Robotic Error";
}

void OpenTray(CRVKDevice& drive, bool wait) {
    if (!drive.TrayOpen()) drive.MoveTray(true, !wait);
}

void CloseTray(CRVKDevice& drive, bool wait) {
    if (drive.TrayOpen()) drive.MoveTray(false, !wait);
}

bool StartLoadCycleRunning() {
    return g_startCycleRunning;
}

bool RunStartLoadCycle(CLoader& loader, CRVKDevice& drive, LoaderBins& bins) {
    if (g_startCycleRunning) return false;
    g_startCycleRunning = true;
    struct Running {
        ~Running() { g_startCycleRunning = false; }
    } running;
    LoaderMutexHold hold(loader);
    if (!hold.Held()) return false;
    loader.Reset();
    drive.MoveTray(true, false);
    // A loader that never comes to rest answers the load with a failure of its own.
    loader.WaitReady(0);
    const LoadOutcome outcome = LoadFromInputBin(loader, bins);
    if (outcome == LoadOutcome::Loaded) {
        drive.MoveTray(false, true);
        return true;
    }
    drive.MoveTray(false, false);
    // The loader comes to rest before the other program may use it.
    if (outcome == LoadOutcome::OutOfDiscs && LetterProtocol(loader)) loader.WaitReady(0);
    hold.Release();
    rvk::framework::AfxMessageBox(LoadFailureText(outcome));
    return false;
}

} // namespace rvk::views
