#pragma once
// Every operator setting of a program instance, owned by the main frame and read and written
// directly by the rest of the program on the user-interface thread. LoadSettings reads the
// whole block from the profile once, when the main frame is created; SaveSettings rewrites
// the whole block (and the window placement) at every save.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "AlarmLimits.h"
#include "Calibration.h"
#include "ChartAxes.h"
#include "SettingsPassword.h"

namespace rvk::framework {
class Profile;
}

namespace rvk::shell {

using rvk::measure::AlarmLimits;

// The alarm limits' two forms: the plain value the profile and the Preferences pages hold,
// and the comparison value of AlarmLimits (maxima + 0.1, minima - 0.1 or - 0.01).
enum class LimitForm { Max, Min01, Min001 };
float ToComparison(double plain, LimitForm form);
double ToPlain(float comparison, LimitForm form);
// The Preferences pages' side: the plain value a page shows, and its value back in comparison
// form; a page value still the one shown gives back the limit it came from, bit for bit.
float PagePlain(float comparison, LimitForm form);
float PageComparison(float plain, float shownFrom, LimitForm form);

inline constexpr int kUserFieldCount = 10;
inline constexpr int kChartChannelCount = 14;
inline constexpr std::size_t kWindowPlacementSize = 44;

class MainFrameSettings {
public:
    // Section "OPTIONS".
    int CDSpeed = 0;
    int DVDSpeed = 0;
    int RVKPort = 0;
    int LoaderPort = 0;
    int AutoX = 0;
    int Append = 0;
    int Automation = 0;
    int WriteMode = 0;
    int PostGapTest = 0;
    int DoSignatureTest = 0;
    int EnterUser = 0;
    int CSVType = 0;
    int AutoSavePrompt = 0;
    int AutoPrintEnable = 0;
    int AutoPrintSummary = 0;
    int AutoPrintAllCharts = 0;
    int AutoPrintErrorView = 0;
    int AutoPrintAnalogView = 0;
    int Shake = 0;
    int NoReject = 0;
    int MaxPages = 0;
    int DVDTests = 0;
    int CDTests = 0; // also stored under "AnalogTests"
    int QS = 0;      // QuickScan: written at every save, never read back

    // Not stored.
    int BlankTest = 0;
    std::array<int, kChartChannelCount> ChartChannels{1};
    int MasterDriveReadCd = 1;

    // Section "DRIVE": read at load, never written.
    std::string RVKSerialNo;

    // Section "USER".
    std::array<std::string, kUserFieldCount> UserLabels;
    std::array<std::string, kUserFieldCount> UserValues;
    std::array<int, kUserFieldCount> UserPrint{};

    // Section "SETTINGS": the main window's placement record, set by the main frame before a
    // save; written when it holds anything. Start-up reads it with ReadWindowPlacement.
    std::vector<std::uint8_t> WindowPlacement;

    rvk::measure::AlarmLimits AlarmLimits;
    rvk::measure::Calibration Calibration;
    rvk::shell::MainCharts MainCharts{};
    rvk::shell::SingleCharts SingleCharts{};

    // instanceNumber 1 is RVK, 2 RVK2 (its analyzer port defaults to COM2). The profile's
    // PASSWORD goes into password as stored, unless the file is not the user's own or the
    // digest costs more than the program's own. Returns what the operator is to be told (why
    // the file cannot be used, or why its password is ignored), empty when all is well.
    std::string LoadSettings(rvk::framework::Profile& profile, int instanceNumber,
                             std::string& password);

    // Writes the whole model. password is written protected; a plain one is protected in
    // memory too. Returns false when the profile could not be saved (reported once by it).
    // Keys changed on disk meanwhile that the model did not change are kept (see Profile).
    bool SaveSettings(rvk::framework::Profile& profile, std::string& password,
                      SettingsPassword::Cost cost = SettingsPassword::Cost::Interactive);

    // The stored placement when it is a whole record, else empty.
    static std::vector<std::uint8_t> ReadWindowPlacement(const rvk::framework::Profile& profile);

    // The chart records a profile without chart sections loads, for charts drawn without a
    // main frame.
    static const rvk::shell::MainCharts& DefaultMainCharts();

    bool operator==(const MainFrameSettings&) const = default;
};

} // namespace rvk::shell
