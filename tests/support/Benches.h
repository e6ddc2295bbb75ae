#pragma once
// Emulator benches the tests share, built from named drive lines so that a change to how the
// analyzer drive is described is made in one place.
#include <string>

namespace rvk::test::benches {

// The adapter the program's benches have: host id 7, eight targets.
inline const std::string kAdapter = "adapter 0 id=7 max-targets=8\n";
// An adapter with the emulator's defaults.
inline const std::string kPlainAdapter = "adapter 0\n";

// The analyzer drive at an address ("0:0"); `more` adds words such as "letter=D disc=demo".
inline std::string Analyzer(const std::string& address, const std::string& more) {
    return "drive " + address +
           " type=5 removable=yes vendor=\"VARNET  \" product=\"RVK CD ANALYZER \"" +
           (more.empty() ? "" : " " + more) + "\n";
}

// A CD-ROM drive that is no analyzer, holding the demo disc.
inline std::string PlainDrive(const std::string& address, char letter) {
    return "drive " + address + " type=5 removable=yes vendor=EMULATED product=\"PLAIN CD-ROM\" " +
           "letter=" + std::string(1, letter) + " disc=demo\n";
}

// The analyzer's USB analog module, paired with it by serial number.
inline std::string Module(char analyzerLetter, const std::string& serial,
                          const std::string& more = {}) {
    return "module analyzer=" + std::string(1, analyzerLetter) + " serial=" + serial +
           (more.empty() ? "" : " " + more) + "\n";
}

// The autoloader; `words` as after "loader", e.g. "model=1 port=3 input=demo".
inline std::string Loader(const std::string& words) {
    return "loader " + words + "\n";
}

// The analyzer at D: and a plain drive at E:, as the demo bench has them.
inline const std::string kOneAnalyzer =
    kAdapter + Analyzer("0:0", "letter=D disc=demo") + PlainDrive("0:1", 'E');

// Only the plain drive at E:.
inline const std::string kNoAnalyzer = kAdapter + PlainDrive("0:1", 'E');

// Two analyzers, D: (first, on COM1) and F: (on COM2), and a plain drive at E:.
inline const std::string kTwoAnalyzers = kOneAnalyzer + Analyzer("0:2", "letter=F disc=demo");

// The one-analyzer bench with a loader of model 1 on COM3 whose input bin holds the demo disc.
inline const std::string kOneAnalyzerWithLoader =
    kOneAnalyzer + Loader("model=1 port=3 input=demo");

// The serial number the analyzer's module carries in the program's profiles.
inline const std::string kAnalyzerSerial = "A12345-0001";

} // namespace rvk::test::benches
