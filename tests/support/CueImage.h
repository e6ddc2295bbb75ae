#pragma once
// A small CUE/BIN image (a data track, then two audio tracks) and what libcdio's cd-info reads
// from it: the independent answer the drive's and the program's readings are held against.
#include <cstdio>
#include <fstream>
#include <map>
#include <regex>
#include <string>
#include <vector>

namespace cueimage {

struct TrackStart {
    int lba;
    bool data;
    bool operator==(const TrackStart&) const = default;
};

inline int Bcd(uint8_t v) {
    return (v >> 4) * 10 + (v & 0x0F);
}

// A data track of 300 sectors, an audio track with a two-second pregap, another audio track.
inline std::string WriteImage(const std::string& folder) {
    std::ofstream bin(folder + "/image.bin", std::ios::binary);
    std::vector<char> sector(2352, 0);
    for (int lba = 0; lba < 300 + 150 + 450 + 225; ++lba) {
        std::fill(sector.begin(), sector.end(), 0);
        if (lba < 300) {
            std::fill(sector.begin() + 1, sector.begin() + 11, char(0xFF));
            int a = lba + 150;
            auto bcd = [](int v) { return char((v / 10) << 4 | (v % 10)); };
            sector[12] = bcd(a / 4500);
            sector[13] = bcd(a / 75 % 60);
            sector[14] = bcd(a % 75);
            sector[15] = 1;
        }
        bin.write(sector.data(), std::streamsize(sector.size()));
    }
    std::ofstream cue(folder + "/image.cue");
    cue << "FILE \"image.bin\" BINARY\n"
           "  TRACK 01 MODE1/2352\n    INDEX 01 00:00:00\n"
           "  TRACK 02 AUDIO\n    INDEX 00 00:04:00\n    INDEX 01 00:06:00\n"
           "  TRACK 03 AUDIO\n    INDEX 01 00:12:00\n";
    return folder + "/image.cue";
}

inline std::map<int, TrackStart> ReadWithCdInfo(const std::string& cue) {
    std::map<int, TrackStart> tracks;
    std::string command = "cd-info --no-header --no-device-info -A -I -c '" + cue + "' 2>/dev/null";
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return tracks;
    static const std::regex line(R"(^\s*(\d+): \d\d:\d\d:\d\d\s+(\d+) (data|audio))");
    char buffer[512];
    while (std::fgets(buffer, sizeof buffer, pipe)) {
        std::cmatch m;
        if (std::regex_search(buffer, m, line))
            tracks[std::stoi(m[1])] = {std::stoi(m[2]), m[3] == "data"};
    }
    pclose(pipe);
    return tracks;
}

} // namespace cueimage
