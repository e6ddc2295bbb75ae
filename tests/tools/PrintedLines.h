#pragma once
// The sector viewers' printouts read back: each dump line stands once in the PDF's text, in
// order, whatever spacing pdftotext puts between the columns.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "PdfTools.h"

namespace rvk::test {

inline std::string SqueezedSpaces(const std::string& text) {
    std::string s;
    for (char c : text) {
        if (c == ' ' || c == '\t') {
            if (!s.empty() && s.back() != ' ' && s.back() != '\n') s += ' ';
            continue;
        }
        if (c == '\n' && !s.empty() && s.back() == ' ') s.pop_back();
        s += c;
    }
    return s;
}

inline void ExpectEachLineOnceInOrder(const std::string& pdf,
                                      const std::vector<std::string>& lines) {
    const std::string text = SqueezedSpaces(PdfText(pdf));
    size_t at = 0;
    for (const std::string& line : lines) {
        const std::string wanted = SqueezedSpaces(line);
        const size_t found = text.find(wanted, at);
        ASSERT_NE(found, std::string::npos) << "missing or out of order: " << line;
        EXPECT_EQ(text.find(wanted, found + 1), std::string::npos) << "twice: " << line;
        at = found + wanted.size();
    }
}

} // namespace rvk::test
