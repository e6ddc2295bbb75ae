#include "AnalyzerLinks.h"

#include "AnalyzerDrive.h"
#include "AnalyzerMeasurement.h"
#include "CdDriveKind.h"

#include <cstdio>

namespace rvk::emulator {

void AddAnalyzerLinks(Bench& bench, const std::string& serialFolder) {
    DriveModel model = AnalyzerDriveModel();
    model.make = [&bench, serialFolder, make = model.make](const DriveSetup& setup,
                                                           std::string& error) {
        std::unique_ptr<ScsiDevice> device = make(setup, error);
        auto* drive = dynamic_cast<AnalyzerDrive*>(device.get());
        if (!drive) return device;
        const int port = bench.ClaimSerialPort();
        auto side =
            std::make_unique<AnalyzerMeasurement>(*drive, AnalyzerLinkSettings{serialFolder, port});
        std::string why;
        if (!side->Start(&why))
            std::fprintf(stderr, "rvk-emulator: serial link of analyzer %d: %s\n", port,
                         why.c_str());
        drive->OwnMeasurementSide(std::move(side));
        return device;
    };
    bench.AddDriveModel(std::move(model));
}

} // namespace rvk::emulator
