// iso-check [--level 1|2] [--mode 1|2|dvd] IMAGE: the format check on an image of 2048-byte
// sectors, each handed to the check as the analyzer drive reads it in that mode (a raw sector
// with a Mode 1 or Mode 2 header, or the bare sector of a DVD). Prints the check's lines, then
// one line "kind sector position" per record (the position in hexadecimal) and the closing
// "IsoLevel1 IsoCompliant IsoErrorCount". The descriptors are taken as disc identification
// takes them: sectors 16 to 19, the last of each type, up to the set terminator.
#include "IsoFormatCheck.h"
#include "IsoImageReader.h"

#include <cstdio>
#include <cstring>
#include <string>

using namespace rvk::tools;

namespace {

int Usage() {
    std::fprintf(stderr, "usage: iso-check [--level 1|2] [--mode 1|2|dvd] IMAGE\n");
    return 2;
}

} // namespace

int main(int argc, char** argv) {
    bool level1 = false;
    IsoImageMode mode = IsoImageMode::Mode1;
    const char* path = nullptr;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--level" && i + 1 < argc) {
            const std::string v = argv[++i];
            if (v != "1" && v != "2") return Usage();
            level1 = v == "1";
        } else if (arg == "--mode" && i + 1 < argc) {
            const std::string v = argv[++i];
            if (v == "1")
                mode = IsoImageMode::Mode1;
            else if (v == "2")
                mode = IsoImageMode::Mode2;
            else if (v == "dvd")
                mode = IsoImageMode::Dvd;
            else
                return Usage();
        } else if (!path && !arg.starts_with("--")) {
            path = argv[i];
        } else {
            return Usage();
        }
    }
    if (!path) return Usage();
    IsoImageReader image(mode);
    if (!image.Load(path)) {
        std::fprintf(stderr, "iso-check: cannot read %s\n", path);
        return 1;
    }
    IsoCheckInput input = image.Input(level1);
    IsoFormatCheck check(input, image.Reader());
    const IsoCheckResult result = check.CheckFormat();
    std::fputs(FormatIsoReport(result).c_str(), stdout);
    return 0;
}
