/*
 * Reads PDF files by running the poppler command-line tools through RunChild and parsing what they
 * print. Run gives an empty string when a tool fails, so the parsers built on it then find no
 * lines and return their defaults or empty lists. PdfPagePng calls RunChild directly, because its
 * result is a file and not the output.
 */
#include "PdfTools.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <sstream>

#include "ChildProcess.h"

namespace rvk::test {

namespace {

// poppler-utils from Debian, by full path (the child is exec'd without a search).
std::string Run(std::vector<std::string> args) {
    args[0] = "/usr/bin/" + args[0];
    ChildResult result = RunChild(args);
    return result.code == 0 ? result.output : std::string();
}

// &amp; is replaced last, so that "&amp;lt;" becomes the literal "&lt;" and not "<". Each search
// resumes one past the replacement, so a character just produced is not read again as the start of
// an entity.
std::string Unescape(std::string s) {
    const std::pair<const char*, const char*> entities[] = {
        {"&lt;", "<"}, {"&gt;", ">"}, {"&quot;", "\""}, {"&apos;", "'"}, {"&amp;", "&"}};
    for (auto [from, to] : entities)
        for (size_t at = s.find(from); at != std::string::npos; at = s.find(from, at + 1))
            s.replace(at, std::strlen(from), to);
    return s;
}

// The 2 skips the equals sign and opening quote, and atof stops at the closing quote: xMin="72.5"
// gives 72.5. A missing attribute gives 0.
double Attribute(const std::string& line, const std::string& name) {
    size_t at = line.find(name + "=\"");
    return at == std::string::npos ? 0 : std::atof(line.c_str() + at + name.size() + 2);
}

} // namespace

PdfInfo ReadPdfInfo(const std::string& path) {
    PdfInfo info;
    std::istringstream in(Run({"pdfinfo", path}));
    for (std::string line; std::getline(in, line);) {
        // Only the page count sets ok; a page size alone leaves it false.
        if (line.rfind("Pages:", 0) == 0) {
            info.pages = std::atoi(line.c_str() + 6);
            info.ok = true;
        } else if (line.rfind("Page size:", 0) == 0) {
            std::sscanf(line.c_str() + 10, " %lf x %lf", &info.width, &info.height);
        }
    }
    return info;
}

std::string PdfText(const std::string& path, int page) {
    std::vector<std::string> args{"pdftotext", "-layout"};
    if (page > 0) {
        // The same number as first and last page limits the output to that page.
        args.insert(args.end(), {"-f", std::to_string(page), "-l", std::to_string(page)});
    }
    // The dash sends the text to standard output, where RunChild collects it.
    args.insert(args.end(), {path, "-"});
    return Run(args);
}

std::vector<PdfWord> PdfWords(const std::string& path) {
    std::vector<PdfWord> words;
    std::istringstream in(Run({"pdftotext", "-bbox", path, "-"}));
    int page = 0;
    for (std::string line; std::getline(in, line);) {
        // Word elements carry no page number, so it is counted from the page elements that precede
        // them.
        if (line.find("<page ") != std::string::npos) ++page;
        size_t open = line.find("<word ");
        if (open == std::string::npos) continue;
        size_t start = line.find('>', open);
        size_t end = line.find("</word>", start);
        if (start == std::string::npos || end == std::string::npos) continue;
        PdfWord word;
        word.text = Unescape(line.substr(start + 1, end - start - 1));
        word.xMin = Attribute(line, "xMin");
        word.yMin = Attribute(line, "yMin");
        word.xMax = Attribute(line, "xMax");
        word.yMax = Attribute(line, "yMax");
        word.page = page;
        words.push_back(word);
    }
    return words;
}

std::vector<PdfImage> PdfImages(const std::string& path) {
    std::vector<PdfImage> images;
    std::istringstream in(Run({"pdfimages", "-list", path}));
    std::string line;
    std::getline(in, line); // heading
    std::getline(in, line); // rule
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        PdfImage image;
        std::string num, type, color, comp, bpc, enc, interp, object, id;
        // Columns are taken by position, so the unused ones must be read too; object and id are
        // two separate fields.
        fields >> image.page >> num >> type >> image.width >> image.height >> color >> comp >>
            bpc >> enc >> interp >> object >> id >> image.xPpi >> image.yPpi;
        // Other kinds of row, such as soft masks, are left out.
        if (type == "image") images.push_back(image);
    }
    return images;
}

std::string PdfPagePng(const std::string& path, int page, int dpi, const std::string& prefix) {
    const std::string n = std::to_string(page);
    ChildResult result = RunChild({"/usr/bin/pdftoppm", "-png", "-singlefile", "-r",
                                   std::to_string(dpi), "-f", n, "-l", n, path, prefix});
    // With -singlefile the tool adds no page number to the name, so the path is known in advance.
    return result.code == 0 ? prefix + ".png" : std::string();
}

std::vector<std::string> PdfFilesIn(const std::string& folder) {
    std::vector<std::string> files;
    std::error_code ec;
    // With the error code, a folder that cannot be opened gives an empty list and no exception.
    for (const auto& entry : std::filesystem::directory_iterator(folder, ec))
        if (entry.path().extension() == ".pdf") files.push_back(entry.path().string());
    // Directory order is unspecified; sorting makes results repeatable.
    std::sort(files.begin(), files.end());
    return files;
}

} // namespace rvk::test
