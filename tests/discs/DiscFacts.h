#pragma once
// The facts list of the generated disc set (discs.facts): one disc a line, its name and then
// key=value words.
#include <fstream>
#include <map>
#include <sstream>
#include <string>

namespace discfacts {

using Facts = std::map<std::string, std::string>;

inline std::map<std::string, Facts> Load(const std::string& path) {
    std::map<std::string, Facts> all;
    std::ifstream in(path);
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#') continue;
        std::istringstream words(line);
        std::string name, word;
        words >> name;
        Facts& f = all[name];
        while (words >> word) {
            const size_t eq = word.find('=');
            f[word.substr(0, eq)] = eq == std::string::npos ? "" : word.substr(eq + 1);
        }
    }
    return all;
}

} // namespace discfacts
