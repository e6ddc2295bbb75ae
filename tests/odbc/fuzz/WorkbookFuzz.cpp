// The workbook stream reader on hostile bytes: the input itself, and a workbook the driver
// writes with the input laid over part of it (so that the records start out sound). The
// reader must refuse or read; what it reads must write back into a stream it reads again.
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "odbc/Workbook.h"

namespace {

using rvk::odbc::Workbook;

const std::string& Base() {
    static const std::string base = [] {
        Workbook book;
        book.New();
        auto& sheet = book.AddSheet("Sheet");
        for (uint32_t r = 0; r < 40; ++r)
            for (uint16_t c = 0; c < 3; ++c)
                Workbook::SetCell(sheet, r, c, "t" + std::to_string(r * 3 + c) + " ✓");
        book.AddSheet("Other");
        return book.Write();
    }();
    return base;
}

void Check(const std::string& stream) {
    Workbook book;
    std::string error;
    if (!book.Read(stream, error) || !book.Biff8()) return;
    for (auto& sheet : book.Sheets())
        Workbook::SetCell(sheet, uint32_t(sheet.rows.size()), 1, "added");
    book.AddSheet("Fuzz");
    Workbook again;
    if (!again.Read(book.Write(), error)) {
        std::fprintf(stderr, "written workbook refused: %s\n", error.c_str());
        __builtin_trap();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string input(reinterpret_cast<const char*>(data), size);
    Check(input);
    if (size >= 2) {
        std::string stream = Base();
        const size_t at = (size_t(data[0]) | (size_t(data[1]) << 8)) % stream.size();
        const size_t n = std::min(size - 2, stream.size() - at);
        std::memcpy(stream.data() + at, data + 2, n);
        Check(stream);
    }
    return 0;
}
