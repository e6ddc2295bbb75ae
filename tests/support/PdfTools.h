#pragma once
// Reading our printouts with poppler-utils (pdfinfo, pdftotext, pdfimages, pdftoppm).
#include <string>
#include <vector>

namespace rvk::test {

struct PdfInfo {
    int pages = 0;
    double width = 0; // points, of the first page
    double height = 0;
    bool ok = false;
};
PdfInfo ReadPdfInfo(const std::string& path);

// The text of one page (1-based), or of all pages with page 0, in reading layout.
std::string PdfText(const std::string& path, int page = 0);

struct PdfWord {
    std::string text;
    double xMin = 0, yMin = 0, xMax = 0, yMax = 0; // points from the top left
    int page = 0;
};
std::vector<PdfWord> PdfWords(const std::string& path);

struct PdfImage {
    int page = 0;
    int width = 0;
    int height = 0;
    int xPpi = 0;
    int yPpi = 0;
};
std::vector<PdfImage> PdfImages(const std::string& path);

// Page (1-based) rendered at dpi into a PNG file beside prefix; the file's path, empty on failure.
std::string PdfPagePng(const std::string& path, int page, int dpi, const std::string& prefix);

// The PDF files in the folder, sorted by name.
std::vector<std::string> PdfFilesIn(const std::string& folder);

} // namespace rvk::test
