/*
 * Adds the analyzer drive model to a bench and gives each analyzer the bench makes a measurement
 * side with a serial link on a claimed port. It also adds two verbs, serial for faults in the
 * link's records and link for moving it to another port. Both verbs check their arguments first,
 * then select the drive, and reach the link inside WithDrive by casting down from the bus device.
 */
#include "AnalyzerLinks.h"

#include "AnalyzerDrive.h"
#include "AnalyzerMeasurement.h"
#include "BusKind.h"
#include "CdDriveKind.h"
#include "TextCodec.h"

#include <cstdio>

namespace rvk::emulator {

namespace {

// Arguments are parsed in full before the drive is touched, so a malformed command changes
// nothing. Every accepted form, show included, answers with the link's fault description as it
// then stands.
std::string SerialCommand(ScsiBus& bus, const std::vector<std::string>& args) {
    if (args.size() < 2) return ErrorAnswer("serial needs a drive and silent, garble or show");
    const std::string& what = args[1];
    std::optional<int64_t> count, from;
    RecordGarble kind = RecordGarble::ShortRecord;
    if (what == "silent") {
        const std::string value = args.size() == 3 ? args[2] : "";
        KeyValue kv = SplitKeyValue(value);
        if (kv.key == "from-lba") from = ParseNumberIn(kv.value, 0, kMaxDiscSectors);
        // An out-of-range or unreadable from-lba leaves from empty and is refused here; from-lba=0
        // is accepted, since the test is for presence, not value.
        if (value != "on" && value != "off" && !from)
            return ErrorAnswer("serial silent on|off|from-lba=N");
    } else if (what == "garble") {
        if (args.size() == 4) count = ParseNumberIn(args[2], 0, 65535);
        // count is set only when there are four arguments, so this test also guards the read of
        // args[3].
        if (!count || (args[3] != "short" && args[3] != "bad"))
            return ErrorAnswer("serial garble N short|bad (N 0-65535)");
        if (args[3] == "bad") kind = RecordGarble::BadBytes;
    } else if (what != "show" || args.size() != 2) {
        return ErrorAnswer("unknown serial command '" + what + "'");
    }
    ScsiAddress address;
    std::string error, body;
    if (!SelectDrive(bus, args[0], address, error)) return ErrorAnswer(error);
    bus.WithDrive(address, [&](BusDrive& d) {
        auto* drive = dynamic_cast<AnalyzerDrive*>(d.device.get());
        auto* side = drive ? dynamic_cast<AnalyzerMeasurement*>(drive->Measurement()) : nullptr;
        if (!side) return;
        AnalyzerSerialLink& link = side->Link();
        if (from)
            link.SetRecordsSilentFrom(int32_t(*from));
        else if (what == "silent")
            link.SetRecordsSilent(args[2] == "on");
        else if (count)
            link.GarbleNextRecords(uint32_t(*count), kind);
        // The newline keeps body non-empty whenever a link was reached, so an empty body below can
        // only mean that the drive has none.
        body = link.DescribeRecordFaults() + "\n";
    });
    if (body.empty()) return ErrorAnswer("drive " + args[0] + " has no serial link");
    return OkAnswer(body);
}

// "link DRIVE port N": the analyzer's link moves to COM<N> on a new terminal.
std::string LinkCommand(Bench& bench, const std::vector<std::string>& args) {
    std::optional<int64_t> port;
    if (args.size() == 3 && args[1] == "port") port = ParseNumberIn(args[2], 1, 4);
    if (!port) return ErrorAnswer("link DRIVE port N (N 1-4)");
    ScsiAddress address;
    std::string error;
    if (!SelectDrive(bench.Bus(), args[0], address, error)) return ErrorAnswer(error);
    // Stands unless the callback finds a link and replaces it.
    std::string answer = ErrorAnswer("drive " + args[0] + " has no serial link");
    bench.Bus().WithDrive(address, [&](BusDrive& d) {
        auto* drive = dynamic_cast<AnalyzerDrive*>(d.device.get());
        auto* side = drive ? dynamic_cast<AnalyzerMeasurement*>(drive->Measurement()) : nullptr;
        if (!side) return;
        AnalyzerSerialLink& link = side->Link();
        const int old = link.PortNumber();
        // A move to the port already in use skips the claim, which the link's own hold on that
        // port could otherwise make fail.
        if (int(*port) != old && !bench.ClaimSerialPort(int(*port))) {
            answer = ErrorAnswer("COM" + std::to_string(*port) + " is taken");
            return;
        }
        std::string why;
        if (!link.MoveTo(int(*port), &why)) {
            answer = ErrorAnswer(why);
            return;
        }
        // The old port is given up only after the move has succeeded, and kept when old and new
        // are the same.
        if (int(*port) != old) bench.ReleaseSerialPort(old);
        answer = OkAnswer("link=COM" + std::to_string(*port) + "\n");
    });
    return answer;
}

} // namespace

void AddAnalyzerLinks(Bench& bench, const std::string& serialFolder) {
    DriveModel model = AnalyzerDriveModel();
    // The capture copies the model's own make before the assignment replaces it, so the wrapper
    // can still call it. bench is held by reference and must outlive the model.
    model.make = [&bench, serialFolder, make = model.make](const DriveSetup& setup,
                                                           std::string& error) {
        std::unique_ptr<ScsiDevice> device = make(setup, error);
        auto* drive = dynamic_cast<AnalyzerDrive*>(device.get());
        // A failed make (null) or another device type passes through as it is, with no port
        // claimed.
        if (!drive) return device;
        const int port = bench.ClaimSerialPort(setup.link);
        if (port == 0) {
            error = "COM" + std::to_string(setup.link) + " is taken";
            return std::unique_ptr<ScsiDevice>();
        }
        auto side =
            std::make_unique<AnalyzerMeasurement>(*drive, AnalyzerLinkSettings{serialFolder, port});
        std::string why;
        // A link that fails to start is only reported on stderr; the drive is still returned with
        // its measurement side.
        if (!side->Start(&why))
            std::fprintf(stderr, "rvk-emulator: serial link of analyzer %d: %s\n", port,
                         why.c_str());
        drive->OwnMeasurementSide(std::move(side));
        return device;
    };
    bench.AddDriveModel(std::move(model));
    ScsiBus& bus = bench.Bus();
    bench.AddVerb("serial", [&bus](const std::vector<std::string>& args) {
        return SerialCommand(bus, args);
    });
    bench.AddVerb("link", [&bench](const std::vector<std::string>& args) {
        return LinkCommand(bench, args);
    });
}

} // namespace rvk::emulator
