// One row appended to the workbook log of 10,000 rows of 60 columns, against reading the same
// file's bytes and replacing it atomically, in the same run. Two appends: the driver's own
// (connect, read the sheet, insert, commit) and the log's (the sheet read whole into memory and
// written back whole in one transaction, as the result log does). Counters: "append_ms",
// "log_ms", "rewrite_ms" per append, and "ratio", "log_ratio": each append's time over the
// rewrite's.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "XlsLog.h"
#include "framework/AtomicReplace.h"
#include "odbc/ConnectString.h"
#include "odbc/OdbcConnection.h"
#include "odbc/SqlStatement.h"

namespace {

using Clock = std::chrono::steady_clock;
namespace odbc = rvk::odbc;

constexpr int kRows = 10000, kColumns = 60;

// One string serves both the first open, which has to make the workbook, and the later ones on the
// existing file.
std::string Connect(const std::string& path) {
    return "DRIVER={Excel Workbook (*.xls)};CREATE_DB=" + odbc::Braced(path) +
           ";DBQ=" + odbc::Braced(path);
}

// Every value is text, numbers with the six decimals of std::to_string: Row(3) starts "disc 3",
// "1.300000", "2.300000".
std::vector<std::string> Row(int n) {
    std::vector<std::string> values;
    for (int c = 0; c < kColumns; ++c)
        values.push_back(c == 0 ? "disc " + std::to_string(n) : std::to_string(n * 0.1 + c));
    return values;
}

// Each title gives one bracketed column and one "?", so the values bound later must come in the
// order of the titles. The range A1:IV65536 is a whole .xls sheet of 256 columns by 65,536 rows,
// which leaves room for the 60 columns and for the rows added in the loop.
std::string Insert(const std::vector<std::string>& titles) {
    std::string columns, marks;
    for (size_t i = 0; i < titles.size(); ++i) {
        columns += (i ? ", " : "") + odbc::Bracketed(titles[i]);
        marks += i ? ", ?" : "?";
    }
    return "INSERT INTO [CDTests$A1:IV65536] (" + columns + ") VALUES (" + marks + ")";
}

void BM_WorkbookAppend(benchmark::State& state) {
    // mkdtemp writes the final name over the X's, so this must be a writable array and not a
    // string literal.
    char folderTemplate[] = "/tmp/rvk-bench-XXXXXX";
    const std::string folder = mkdtemp(folderTemplate);
    const std::string path = folder + "/CDTests.xls";
    std::vector<std::string> titles;
    for (int c = 0; c < kColumns; ++c)
        titles.push_back("Column " + std::to_string(c));
    {
        // The block closes this connection before the first timed append opens the file.
        odbc::OdbcConnection db;
        std::string columns;
        for (size_t i = 0; i < titles.size(); ++i)
            columns += (i ? ", " : "") + odbc::Bracketed(titles[i]) + " TEXT(255)";
        if (!db.Open(Connect(path)) || !db.BeginTrans() ||
            !db.Execute("CREATE TABLE [CDTests] (" + columns + ")")) {
            state.SkipWithError("cannot make the workbook");
            return;
        }
        // All 10,000 rows go into the transaction begun above and are committed once.
        for (int r = 0; r < kRows; ++r)
            db.Execute(Insert(titles), Row(r));
        db.CommitTrans();
    }
    double appendSeconds = 0, logSeconds = 0, rewriteSeconds = 0;
    // Row numbers go on from the prefill, two per iteration: the first takes 10000 for the
    // driver's append and 10001 for the log's.
    int n = kRows;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        {
            // Declared inside a block so that closing the records and then the connection falls
            // before t1 and counts as part of the append.
            odbc::OdbcConnection db;
            odbc::OdbcRecordSet records;
            db.Open(Connect(path));
            db.Query("SELECT * FROM [CDTests$A1:IV65536]", records);
            db.Execute(Insert(titles), Row(n++));
        }
        const auto t1 = Clock::now();
        rvk::logs::AppendXlsRow({folder, "CDTests.xls", "CDTests", titles}, Row(n++));
        const auto t2 = Clock::now();
        // Reads the file as both appends left it and puts the same bytes back, so the reference
        // handles the current size and leaves the contents unchanged for the next iteration.
        std::ifstream in(path, std::ios::binary);
        std::ostringstream bytes;
        bytes << in.rdbuf();
        rvk::framework::ReplaceFile(path, bytes.str());
        const auto t3 = Clock::now();
        appendSeconds += std::chrono::duration<double>(t1 - t0).count();
        logSeconds += std::chrono::duration<double>(t2 - t1).count();
        rewriteSeconds += std::chrono::duration<double>(t3 - t2).count();
    }
    const double count = static_cast<double>(state.iterations());
    state.counters["append_ms"] = count > 0 ? appendSeconds / count * 1e3 : 0.0;
    state.counters["log_ms"] = count > 0 ? logSeconds / count * 1e3 : 0.0;
    state.counters["rewrite_ms"] = count > 0 ? rewriteSeconds / count * 1e3 : 0.0;
    state.counters["ratio"] = rewriteSeconds > 0 ? appendSeconds / rewriteSeconds : 0.0;
    state.counters["log_ratio"] = rewriteSeconds > 0 ? logSeconds / rewriteSeconds : 0.0;
    std::system(("rm -rf '" + folder + "'").c_str());
}

} // namespace

// A fixed count keeps the workbook near its 10,000 rows, and the library need not search for a
// count by running the function, prefill included, several times.
BENCHMARK(BM_WorkbookAppend)->Iterations(5)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
