// Writes the test-file fuzzers' seeds into the folders given: CD files the store wrote (the
// sample, and the same without series) and a file of each older version at its thresholds;
// in the second folder, DVD files the store wrote (the sample, without series, without run
// table):
//   make-file-seeds CD_FOLDER [DVD_FOLDER]
#include "OldFiles.h"
#include "SampleFile.h"
#include "SampleYrnFile.h"
#include "TestFileWriter.h"
#include "YrnFileWriter.h"

#include <cstdio>
#include <string>

namespace {

bool Save(const std::string& path, const std::vector<uint8_t>& bytes) {
    FILE* out = std::fopen(path.c_str(), "wb");
    if (!out) return false;
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), out) == bytes.size();
    return std::fclose(out) == 0 && written;
}

} // namespace

int main(int argc, char** argv) {
    using namespace rvk::files;
    if (argc != 2 && argc != 3) return 2;
    const std::string folder = argv[1];
    TestFile sample = test::SampleFile();
    bool ok = Save(folder + "/stored-sample.rvk", *WriteTestFile(sample));
    for (auto& points : sample.Points)
        points.clear();
    ok = Save(folder + "/stored-empty.rvk", *WriteTestFile(sample)) && ok;
    int k = 0;
    for (const test::Case& c : test::kCases)
        ok = Save(folder + "/family-" + std::to_string(k++) + ".rvk",
                  test::WriteOld(c.type, c.version, c.layout).bytes) &&
             ok;
    if (argc == 3) {
        const std::string dvd = argv[2];
        YrnFile f = test::SampleYrnFile();
        ok = Save(dvd + "/stored-sample.yrn", *WriteYrnFile(f)) && ok;
        f.RunTable.clear();
        ok = Save(dvd + "/stored-no-runs.yrn", *WriteYrnFile(f)) && ok;
        for (auto& points : f.Points)
            points.clear();
        ok = Save(dvd + "/stored-empty.yrn", *WriteYrnFile(f)) && ok;
    }
    return ok ? 0 : 1;
}
