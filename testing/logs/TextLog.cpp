/*
 * Formats and writes the two text logs. A summary line is joined from finished fields and appended
 * to a shared file, while the per-sample text is built whole in memory and then replaces its file.
 * Both writers hold the file lock only for the write and report a failure in a box.
 */
#include "TextLog.h"

#include "ResultWords.h"
#include "framework/DocumentsFolder.h"
#include "framework/LockedFile.h"
#include "framework/MessageBox.h"

namespace rvk::logs {

namespace fw = rvk::framework;

std::string CsvText(const std::string& text) {
    if (text.find_first_of(",\"\r\n") == std::string::npos) return text;
    std::string quoted = "\"";
    for (char c : text) {
        // a"b becomes "a""b".
        if (c == '"') quoted += '"';
        quoted += c;
    }
    return quoted + '"';
}

std::string CsvInertText(const std::string& text) {
    const bool formula = !text.empty() && std::string("=+-@").find(text[0]) != std::string::npos;
    // The apostrophe goes in before quoting, so it lands inside the quotes: =1,2 becomes "'=1,2".
    return CsvText(formula ? "'" + text : text);
}

// Fields are joined as they come, so text that may hold a comma or quote must pass through CsvText
// or CsvInertText first.
bool AppendTextLine(const TextLogFile& log, const std::vector<std::string>& fields) {
    std::string line;
    for (size_t i = 0; i < fields.size(); ++i)
        line += (i ? "," : "") + fields[i];
    line += "\r\n\r";
    fw::MakeFolders(log.folder);
    fw::LockedFile file;
    const bool ok = file.Open(log.folder + "/" + log.fileName, true) && file.Append(line);
    // The file is let go before a box waits for the user.
    file.Close();
    if (!ok) fw::AfxMessageBox("Cannot Open " + log.fileName);
    return ok;
}

std::string SampleLogPath(const std::string& testFile) {
    const size_t slash = testFile.find_last_of("/\\");
    const size_t dot = testFile.find_last_of('.');
    // A dot before the last slash belongs to a folder: "a.b/test" has no extension and becomes
    // "a.b/test.csv".
    const bool hasExtension =
        dot != std::string::npos && (slash == std::string::npos || dot > slash);
    return (hasExtension ? testFile.substr(0, dot) : testFile) + ".csv";
}

std::string SampleLogText(const SampleLog& log) {
    // With no rows even the header is left out.
    if (log.rows == 0) return {};
    const auto at = [&](int column, size_t i) {
        const std::vector<float>& points = log.columns[size_t(column)];
        return i < points.size() && i < log.rows ? double(points[i]) : 0.0;
    };
    // Rounds i / n up: with n = 15, row 0 reads point 0, rows 1 to 15 point 1 and row 16 point 2.
    const auto up = [](size_t i, size_t n) { return (i + n - 1) / n; };
    std::string text = log.header;
    if (log.dvd) {
        unsigned sector = log.startSector;
        for (size_t i = 0; i < log.rows; ++i) {
            // Sparse columns repeat one point over a block of rows; the per-row columns are
            // indexed by i itself.
            const size_t block = up(i, 98), seventh = up(i, 7);
            text += Format("%06d", int(sector));
            for (int c = 0; c < kSampleTe; ++c)
                text += Format(",%.0f", at(c, i));
            text += Format(",%.0f,%.0f", at(kSampleTe, block), at(kSampleFe, block));
            text += Format(",%.1f", at(kSampleBeta, log.betaEveryRow ? i : seventh));
            text += Format(",%.1f", at(kSampleJitter, log.jitterEveryRow ? i : seventh));
            text += Format(",%.1f,%.2f,%.2f\r", at(kSampleRef, i), at(kSampleRef + 1, i),
                           at(kSampleRef + 2, i));
            sector += log.sectorStep;
        }
        return text;
    }
    unsigned t = log.startSeconds;
    for (size_t i = 0; i < log.rows; ++i) {
        const size_t minute = up(i, 60), quarter = up(i, 15);
        // Minutes and seconds: 75 gives 01:15.
        text += Format("%02u:%02u", t / 60, t % 60);
        for (int c = 0; c < kSampleTe; ++c)
            text += Format(", %.0f", at(c, i));
        text += Format(",%.0f, %.0f", at(kSampleTe, minute), at(kSampleFe, minute));
        text += Format(",%.1f", at(kSampleBeta, log.betaEveryRow ? i : quarter));
        text += Format(",%.1f", at(kSampleJitter, log.jitterEveryRow ? i : quarter));
        text += Format(",%.1f, %.2f, %.2f\r", at(kSampleRef, i), at(kSampleRef + 1, i),
                       at(kSampleRef + 2, i));
        t += log.stepSeconds;
    }
    return text;
}

bool WriteSampleLog(const SampleLog& log) {
    fw::LockedFile file;
    const bool ok = file.Open(log.path, true) && file.Replace(SampleLogText(log));
    file.Close();
    if (!ok) fw::AfxMessageBox("Cannot Open file");
    return ok;
}

} // namespace rvk::logs
