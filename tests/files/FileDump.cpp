// Writes the sample test file (or, with "empty", one with no series; with "yrn", the sample
// DVD test file) for the independent readers.
#include "SampleFile.h"
#include "SampleYrnFile.h"
#include "TestFileWriter.h"
#include "YrnFileWriter.h"

#include <cstdio>
#include <cstring>

int main(int argc, char** argv) {
    if (argc < 2) return 2;
    const char* form = argc > 2 ? argv[2] : "";
    rvk::files::TestFile file = rvk::files::test::SampleFile();
    if (std::strcmp(form, "empty") == 0)
        for (auto& points : file.Points)
            points.clear();
    const auto bytes = std::strcmp(form, "yrn") == 0
                           ? rvk::files::WriteYrnFile(rvk::files::test::SampleYrnFile())
                           : rvk::files::WriteTestFile(file);
    FILE* out = std::fopen(argv[1], "wb");
    if (!bytes || !out) return 1;
    const bool written = std::fwrite(bytes->data(), 1, bytes->size(), out) == bytes->size();
    return std::fclose(out) == 0 && written ? 0 : 1;
}
