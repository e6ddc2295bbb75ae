// Writes the empty DVD test that ships with the programs: opening it puts them in DVD mode,
// and the disc then put in is identified and tested as a DVD.
//   make-empty-yrn PATH
#include <cstdio>

#include "YrnFileWriter.h"

int main(int argc, char** argv) {
    if (argc != 2) return 2;
    const auto bytes = rvk::files::WriteYrnFile(rvk::files::YrnFile{});
    FILE* out = std::fopen(argv[1], "wb");
    if (!bytes || !out) return 1;
    const bool written = std::fwrite(bytes->data(), 1, bytes->size(), out) == bytes->size();
    return std::fclose(out) == 0 && written ? 0 : 1;
}
