#pragma once
// The compound file a workbook lives in, in memory: its storages and streams read whole and
// written back, the caller doing the file I/O.
#include <cstdint>
#include <string>
#include <vector>

namespace rvk::odbc {

struct CompoundEntry {
    std::string path; // storage names joined by "/"
    bool storage = false;
    std::string bytes;     // a stream's content
    uint8_t classId[16]{}; // a storage's class
};

struct CompoundFile {
    // Entries in the order met (a storage before what it holds); the root is not listed.
    std::vector<CompoundEntry> entries;
    uint8_t rootClassId[16]{};
    uint32_t sectorSize = 512;

    // False with error set when the bytes are no compound file.
    bool Read(const std::string& bytes, std::string& error);
    std::string Write() const;

    CompoundEntry* Find(const std::string& path);
};

} // namespace rvk::odbc
