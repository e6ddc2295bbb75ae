// Writes the sample test file (or, with "empty", one with no series) for the independent
// reader.
#include "SampleFile.h"
#include "TestFileWriter.h"

#include <cstdio>
#include <cstring>

int main(int argc, char** argv) {
    if (argc < 2) return 2;
    rvk::files::TestFile file = rvk::files::test::SampleFile();
    if (argc > 2 && std::strcmp(argv[2], "empty") == 0)
        for (auto& points : file.Points)
            points.clear();
    const auto bytes = rvk::files::WriteTestFile(file);
    FILE* out = std::fopen(argv[1], "wb");
    if (!bytes || !out) return 1;
    const bool written = std::fwrite(bytes->data(), 1, bytes->size(), out) == bytes->size();
    return std::fclose(out) == 0 && written ? 0 : 1;
}
