#include "VolumeDescriptorText.h"

#include <cstring>

#include "framework/TextFormat.h"

using rvk::framework::Format;

namespace rvk::discview {

namespace {

uint32_t Le32(const uint8_t* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}
uint32_t Be32(const uint8_t* p) {
    return uint32_t(p[3]) | uint32_t(p[2]) << 8 | uint32_t(p[1]) << 16 | uint32_t(p[0]) << 24;
}
unsigned Le16(const uint8_t* p) {
    return unsigned(p[0]) | unsigned(p[1]) << 8;
}
// "%.Ns" of the bytes at p: up to n bytes, ending at the first zero.
std::string Text(const uint8_t* p, size_t n) {
    const char* c = reinterpret_cast<const char*>(p);
    return std::string(c, strnlen(c, n));
}

struct Lines {
    std::vector<DescriptorLine> out;
    int page = 1;
    // A field whose screen form is label + value + "\r\n" and whose printed form has the
    // printed label.
    void Add(const std::string& screenLabel, const std::string& printedLabel,
             const std::string& value) {
        out.push_back({screenLabel + value + "\r\n", printedLabel + value, page});
    }
    void Same(const std::string& label, const std::string& value) { Add(label, label, value); }
};

} // namespace

std::vector<DescriptorLine> DescriptorLines(const uint8_t* d, bool supplementary) {
    Lines l;
    l.out.push_back({"\r\n", {}, 0}); // the empty line under the title, on screen only
    l.Add("Identifier:\t\t\t", "Identifier:\t", Text(d + 1, 5));
    l.Add("Version:\t\t\t", "Version:\t", Format("%.2d", d[6]));
    if (supplementary) l.Add("Volume Flags:\t\t", "Volume Flags:\t", Format("%.2Xh", d[7]));
    l.Add("System Identifier:\t\t", "System Identifier:\t", Text(d + 8, 32));
    l.Add("Volume Identifier:\t\t", "Volume Identifier:\t", Text(d + 40, 32));
    l.Add("Volume Size:\t\t", "Volume Size:\t", Format("%lu", (unsigned long)Le32(d + 80)));
    if (supplementary) {
        std::string bytes;
        for (int i = 88; i < 120; ++i)
            if (d[i] != 0 && d[i] != ' ') bytes += Format("%.2X ", d[i]);
        l.Same("Escape Sequences:\t", bytes);
    }
    l.Add("Volume Set Size:\t\t", "Volume Set Size:\t", Format("%u", Le16(d + 120)));
    l.Same("Volume Sequence Number:\t", Format("%.u", Le16(d + 124)));
    l.Add("Logical Block Size:\t\t", "Logical Block Size:\t", Format("%u", Le16(d + 128)));
    l.Add("Path Table Size:\t\t", "Path Table Size:\t", Format("%u", Le32(d + 132)));
    l.Add("L Path Table Location:\t\t", "L Path Table Location:\t", Format("%u", Le32(d + 140)));
    l.Same("Optional L Path Table Location:\t", Format("%u", Le32(d + 144)));
    l.Add("M Path Table Location:\t\t", "M Path Table Location:\t", Format("%u", Be32(d + 148)));
    l.Same("Optional M Path Table Location:\t", Format("%u", Be32(d + 152)));

    const uint8_t* r = d + 156;
    l.Same("Root Directory Record:", "");
    l.Same("\tRecord Length:\t\t", Format("%d", r[0]));
    l.Same("\tExtended Attribute Length:\t", Format("%d", r[1]));
    l.Add("\tLocation:\t\t\t", "\tLocation:\t\t", Format("%u", Le32(r + 2)));
    l.Same("\tData Length:\t\t", Format("%u", Le32(r + 10)));
    l.Same("\tRecording Date & Time:\t", Format("%.2d:%.2d:%.2d  %.2d/%.2d/%.4d", r[21], r[22],
                                                r[23], r[19], r[20], r[18] + 1900));
    l.Same("\tFile Flags:", "");
    const char* flags[] = {"\t\tExistence:\t", "\t\tDirectory:\t\t", "\t\tAssociated File:\t",
                           "\t\tRecord:\t\t",  "\t\tProtection:\t",  "\t\tMulti-Extent:\t"};
    const char* printedFlags[] = {"\t\tExistence:\t", "\t\tDirectory:\t",  "\t\tAssociated File:\t",
                                  "\t\tRecord:\t",    "\t\tProtection:\t", "\t\tMulti-Extent:\t"};
    const int bits[] = {0, 1, 2, 3, 4, 7};
    for (int i = 0; i < 6; ++i)
        l.Add(flags[i], printedFlags[i], Format("%d", (r[25] >> bits[i]) & 1));
    l.Same("\tFile Unit Size:\t\t", Format("%d", r[26]));
    l.Same("\tInterleave Gap Size:\t", Format("%d", r[27]));
    l.Same("\tVolume Sequence Number:\t", Format("%d", Le16(r + 28)));
    const int length = r[32];
    l.Same("\tFile Identifier Length:\t", Format("%d", length));
    l.Same("\tFile Identifier:\t\t", Format("%Xh", r[33]));
    if (length % 2 == 0) l.Same("\tPad:\t\t", Format("%d", r[33 + length]));

    l.page = 2;
    l.Add("\r\nVolume Set Identifier:\t", "Volume Set Identifier:\t", Text(d + 190, 127));
    l.Add("Publisher Identifier:\t\t", "Publisher Identifier:\t", Text(d + 318, 127));
    l.Same("Data Preparer Identifier:\t", Text(d + 446, 127));
    l.Same("Application Identifier:\t", Text(d + 574, 127));
    l.Add("Copyright File Identifier:\t\t", "Copyright File Identifier:\t", Text(d + 702, 36));
    l.Add("Abstract File Identifier:\t\t", "Abstract File Identifier:\t", Text(d + 739, 36));
    l.Add("Bibliographic File Identifier:\t\t", "Bibliographic File Identifier:\t",
          Text(d + 776, 36));
    const struct {
        const char* screen;
        const char* printed;
        int at;
    } dates[] = {{"Volume Creation Date & Time:\t\t", "Volume Creation Date & Time:\t", 813},
                 {"Volume Modification Date & Time:\t", "Volume Modification Date & Time:\t", 830},
                 {"Volume Expiration Date & Time:\t", "Volume Expiration Date & Time:\t", 847},
                 {"Volume Effective Date & Time:\t", "Volume Effective Date & Time:\t", 864}};
    for (const auto& date : dates) {
        const uint8_t* t = d + date.at;
        const std::string time =
            Text(t + 8, 2) + ":" + Text(t + 10, 2) + ":" + Text(t + 12, 2) + "  ";
        const std::string day = Text(t + 4, 2) + "/" + Text(t + 6, 2) + "/" + Text(t, 4);
        l.out.push_back({date.screen + time + day + "\r\n",
                         std::string(date.printed) + time + "\n\t" + day, 2});
    }
    l.Add("File Structure Version:\t\t", "File Structure Version:\t", Format("%u", d[881]));
    return l.out;
}

std::string BuildDescriptorText(const uint8_t* d, bool supplementary) {
    std::string text =
        supplementary ? "Secondary Volume Descriptor:\r\n" : "Primary Volume Descriptor:\r\n";
    for (const DescriptorLine& line : DescriptorLines(d, supplementary))
        text += line.screen;
    return text;
}

std::vector<std::string> DescriptorPage(const uint8_t* d, bool supplementary, int page) {
    std::vector<std::string> lines;
    for (const DescriptorLine& line : DescriptorLines(d, supplementary)) {
        if (line.page != page) continue;
        size_t from = 0;
        for (size_t at; (at = line.printed.find('\n', from)) != std::string::npos; from = at + 1)
            lines.push_back(line.printed.substr(from, at - from));
        lines.push_back(line.printed.substr(from));
    }
    return lines;
}

} // namespace rvk::discview
