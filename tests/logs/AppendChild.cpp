// Appends n lines to the worksheet, the workbook and the text log of a folder, as another
// program would: logs_append_child folder n tag [ack|boxes]. With ack, only the workbook, each
// committed row told to the parent (ChildChannel) before the next begins, and the wait box
// standing for a while between the read and the write, as a window being drawn does. With
// boxes, only the workbook, the texts of the boxes shown written to the output, a line each.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "ChildProcess.h"
#include "TextLog.h"
#include "Wk1Log.h"
#include "XlsLog.h"
#include "framework/Application.h"
#include "framework/MessageBoxScript.h"
#include "framework/WaitBox.h"

namespace {

class SlowWaitBox : public rvk::framework::WaitBoxPresenter {
public:
    void Open(const std::string&) override { usleep(20000); }
    void Close() override {}
};

} // namespace

int main(int argc, char** argv) {
    if (argc != 4 && argc != 5) return 2;
    const std::string folder = argv[1], tag = argv[3];
    const int n = std::atoi(argv[2]);
    const bool ack = argc == 5 && std::string(argv[4]) == "ack";
    if (argc == 5 && std::string(argv[4]) == "boxes") {
        rvk::framework::Application app(argc, argv);
        rvk::framework::MessageBoxScript boxes;
        bool ok = true;
        for (int i = 0; i < n && ok; ++i)
            ok = rvk::logs::AppendXlsRow({folder, "CDTests.xls", "CDTests", {"Disc ID", "N"}},
                                         {tag + std::to_string(i), std::to_string(i)});
        for (const std::string& text : boxes.Texts())
            std::printf("%s\n", text.c_str());
        return ok ? 0 : 1;
    }
    SlowWaitBox slow;
    if (ack) rvk::framework::SetWaitBoxPresenter(&slow);
    const rvk::logs::XlsLogFile workbook{folder, "CDTests.xls", "CDTests", {"Disc ID", "N"}};
    for (int i = 0; i < n; ++i) {
        const std::string id = tag + std::to_string(i);
        if (!rvk::logs::AppendXlsRow(workbook, {id, std::to_string(i)})) return 1;
        if (ack) {
            if (!rvk::test::ChildChannel::Send(i)) return 1;
            continue;
        }
        using Cell = rvk::logs::Wk1Cell;
        if (!rvk::logs::AppendWk1Line({folder, "CDTests.wk1", 35, {"Disc ID"}},
                                      {Cell::Label(id), Cell::Integer(i), Cell::Number(i, 1)}))
            return 1;
        if (!rvk::logs::AppendTextLine({folder, "CDTests.txt"}, {id, "1"})) return 1;
    }
    return 0;
}
