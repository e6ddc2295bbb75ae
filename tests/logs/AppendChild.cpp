// Appends n lines to the worksheet and the text log of a folder, as another program would:
// logs_append_child folder n tag
#include <cstdlib>
#include <string>

#include "TextLog.h"
#include "Wk1Log.h"

int main(int argc, char** argv) {
    if (argc != 4) return 2;
    const std::string folder = argv[1], tag = argv[3];
    const int n = std::atoi(argv[2]);
    for (int i = 0; i < n; ++i) {
        const std::string id = tag + std::to_string(i);
        using Cell = rvk::logs::Wk1Cell;
        if (!rvk::logs::AppendWk1Line({folder, "CDTests.wk1", 35, {"Disc ID"}},
                                      {Cell::Label(id), Cell::Integer(i), Cell::Number(i, 1)}))
            return 1;
        if (!rvk::logs::AppendTextLine({folder, "CDTests.txt"}, {id, "1"})) return 1;
    }
    return 0;
}
