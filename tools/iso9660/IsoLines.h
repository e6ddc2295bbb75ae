#pragma once
// The format check's result lines. A Level 1 check of a large disc lists a line for nearly
// every name, so a line is kept as its text and where it lies until someone reads it, and
// made into a string then, once.
#include <cstdint>
#include <string>
#include <vector>

namespace rvk::tools {

class IsoLines {
public:
    using value_type = std::string;
    using const_iterator = std::vector<std::string>::const_iterator;
    using iterator = const_iterator;

    // A fixed line; text outlives the list (a literal).
    void Add(const char* text) { m_entries.push_back({text, 0, 0, false}); }
    // A violation's line: format ends in " at Sector %d, Byte %Xh", filled with the two.
    void Add(const char* format, uint32_t sector, uint32_t position) {
        m_entries.push_back({format, sector, position, true});
    }

    size_t size() const { return m_entries.size(); }
    bool empty() const { return m_entries.empty(); }
    const std::vector<std::string>& Text() const;
    const_iterator begin() const { return Text().begin(); }
    const_iterator end() const { return Text().end(); }
    const std::string& operator[](size_t i) const { return Text()[i]; }
    const std::string& back() const { return Text().back(); }

    friend bool operator==(const IsoLines& a, const std::vector<std::string>& b) {
        return a.Text() == b;
    }
    friend bool operator==(const IsoLines& a, const IsoLines& b) { return a.Text() == b.Text(); }

private:
    struct Entry {
        const char* Text;
        uint32_t Sector;
        uint32_t Position;
        bool Located;
    };
    std::vector<Entry> m_entries;
    mutable std::vector<std::string> m_text; // the first lines made so far
};

} // namespace rvk::tools
