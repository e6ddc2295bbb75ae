// The identification disc set read through the analyzer drive's commands: tables of contents,
// ATIP, CD-Text, catalogue number, volume descriptors in raw sectors, the root directory, the
// pregap and run-out sectors, each against discs.facts (whose volume facts isoinfo read from
// the images).
#include "AnalyzerDrive.h"
#include "CdAddress.h"
#include "DiscFacts.h"
#include "DiscLibrary.h"
#include "SectorEncoder.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

using namespace rvk::emulator;

namespace {

using Bytes = std::vector<uint8_t>;
using Facts = discfacts::Facts;

std::map<std::string, Facts> LoadFacts() {
    return discfacts::Load(std::string(RVK_TEST_DISCS_DIR) + "/discs.facts");
}

// Loads the list on the first call and keeps it for the tests that share it. A file that can't be
// opened gives an empty map, not an error.
const std::map<std::string, Facts>& AllFacts() {
    static const auto facts = LoadFacts();
    return facts;
}

// One item of the "tracks" fact. Start and length count sectors, and the start is a logical
// address, without the 150 frames of the MSF form.
struct Track {
    int number;
    std::string mode;
    int32_t start, length;
};

// Parses items of number:mode:start:length, so "2:audio:4500:300" is audio track 2 at 4500, 300
// sectors long. The word "none" gives an empty list, which callers that use front() must not meet.
std::vector<Track> TracksOf(const Facts& f) {
    std::vector<Track> tracks;
    if (f.at("tracks") == "none") return tracks;
    std::istringstream in(f.at("tracks"));
    std::string item;
    while (std::getline(in, item, ',')) {
        Track t{};
        char mode[16] = {};
        // The width of 15 leaves room for the terminator in the 16-byte buffer. A malformed item
        // fails the test but is still added, with zeros in the fields not read.
        EXPECT_EQ(
            std::sscanf(item.c_str(), "%d:%15[^:]:%d:%d", &t.number, mode, &t.start, &t.length), 4)
            << item;
        t.mode = mode;
        tracks.push_back(t);
    }
    return tracks;
}

// Splits a comma list, so "450,12900" gives 450 and 12900. An item that does not start with a
// number makes stoi throw.
std::vector<int32_t> Numbers(const std::string& list) {
    std::vector<int32_t> out;
    std::istringstream in(list);
    std::string item;
    while (std::getline(in, item, ','))
        out.push_back(std::stoi(item));
    return out;
}

// Reads the two decimal digits of a byte: 0x42 gives 2 + 4 * 10 = 42.
int Bcd(uint8_t b) {
    return (b & 15) + (b >> 4) * 10;
}
// Turns three BCD bytes, minute, second and frame, into a logical address. At 75 frames a second
// 00:02:00 is frame 150 and so address 0, and 00:06:00 is address 300.
int32_t BcdLba(const uint8_t* msf) {
    return (Bcd(msf[0]) * 60 + Bcd(msf[1])) * 75 + Bcd(msf[2]) - 150;
}

// Vendor and product are padded with spaces to the 8 and 16 characters of the INQUIRY fields.
DriveIdentity Identity() {
    DriveIdentity id;
    id.vendor = "VARNET  ";
    id.product = "RVK CD ANALYZER ";
    id.removable = true;
    return id;
}

// One disc in the analyzer drive, ready, with the commands the identification sends.
class DiscInDrive {
public:
    // The clock stands at 1000 and waiting does nothing, so no test depends on real time. When the
    // disc can't be loaded, disc stays null and the drive stays empty, so callers looping over the
    // set check disc first.
    explicit DiscInDrive(const std::string& name) {
        std::string error;
        disc = DiscLibrary::Find(std::string(RVK_TEST_DISCS_DIR) + "/" + name + ".disc", error);
        EXPECT_TRUE(disc) << error;
        drive.SetTiming([] { return uint64_t(1000); }, [](uint32_t) {});
        if (disc) drive.InsertDisc(disc, true);
    }
    ScsiResponse Run(Bytes cdb, Bytes out = {}) {
        ScsiCommand c;
        c.cdb = std::move(cdb);
        c.transferLength = 65536;
        // The direction follows from whether there are bytes to send, and must be read before the
        // next line moves them away.
        c.direction = out.empty() ? DataDirection::In : DataDirection::Out;
        c.dataOut = std::move(out);
        ScsiResponse r;
        drive.Execute(c, r);
        return r;
    }
    // Target status 2 is CHECK CONDITION, and the low half of sense byte 2 is then the sense key.
    // Any other status gives 0, so a 0 alone does not prove success. Key 5, illegal request, is
    // the refusal the tests look for.
    static int Key(const ScsiResponse& r) { return r.targetStatus == 2 ? r.sense[2] & 0x0F : 0; }
    // The allocation length goes out high byte first: 1203 becomes 0x04, 0xB3.
    ScsiResponse FullToc(int session, uint16_t allocation = 1203) {
        return Run({0x43, 0, 2, 0, 0, 0, uint8_t(session), uint8_t(allocation >> 8),
                    uint8_t(allocation), 0});
    }
    ScsiResponse Atip() { return Run({0x43, 0, 4, 0, 0, 0, 0, 0, 28, 0}); }
    ScsiResponse CdText(uint16_t allocation) {
        return Run({0x43, 0, 5, 0, 0, 0, 0, uint8_t(allocation >> 8), uint8_t(allocation), 0});
    }
    ScsiResponse Mcn() { return Run({0x42, 0, 0x40, 2, 0, 0, 0, 0, 24, 0}); }
    // Sends a MODE SELECT(6) with a 4-byte header and one 8-byte block descriptor, whose last
    // three bytes are the length: 2352 is 0x00, 0x09, 0x30. The setting stays for later reads, so
    // each check sets the length it needs. A failed assertion leaves only this function, not its
    // caller.
    void BlockLength(uint32_t length) {
        Bytes p = {0,
                   0,
                   0,
                   8,
                   0,
                   0,
                   0,
                   0,
                   0,
                   uint8_t(length >> 16),
                   uint8_t(length >> 8),
                   uint8_t(length)};
        ASSERT_EQ(Key(Run({0x15, 0x10, 0, 0, 12, 0}, p)), 0);
    }
    // READ(10) of one sector at the current block length; empty when it fails.
    Bytes Read(int32_t lba) {
        // Addresses before the first track are negative. The unsigned form carries them as two's
        // complement, so -8 is sent as FF FF FF F8.
        const uint32_t a = uint32_t(lba);
        ScsiResponse r = Run(
            {0x28, 0, uint8_t(a >> 24), uint8_t(a >> 16), uint8_t(a >> 8), uint8_t(a), 0, 0, 1, 0});
        return r.targetStatus == 0 ? r.dataIn : Bytes{};
    }

    std::shared_ptr<const CdDisc> disc;
    AnalyzerDrive drive{Identity()};
};

// The 11-byte entries of a full TOC reply.
std::vector<Bytes> Entries(const Bytes& toc) {
    std::vector<Bytes> out;
    // Entries start after the 4-byte header, and a tail shorter than 11 bytes is dropped. A reply
    // of 59 bytes gives 5 entries.
    for (size_t at = 4; at + 11 <= toc.size(); at += 11)
        out.emplace_back(toc.begin() + long(at), toc.begin() + long(at + 11));
    return out;
}

// Walks the sessions in order and asks for each one's table of contents alone. The index next
// carries over from session to session, so every track of the facts is compared once, in the
// session where its start falls.
void CheckToc(DiscInDrive& d, const Facts& f) {
    const auto tracks = TracksOf(f);
    const auto leadOuts = Numbers(f.at("leadouts"));
    const int sessions = std::stoi(f.at("sessions"));
    // The loop indexes the lead-outs by session, so the counts must agree before it starts.
    ASSERT_EQ(int(leadOuts.size()), sessions);
    size_t next = 0; // the first track of the session being read
    for (int s = 1; s <= sessions; ++s) {
        SCOPED_TRACE("session " + std::to_string(s));
        ScsiResponse r = d.FullToc(s);
        ASSERT_EQ(r.targetStatus, 0);
        const Bytes& toc = r.dataIn;
        ASSERT_GE(toc.size(), 4u + 3 * 11);
        // The length field does not count its own two bytes.
        EXPECT_EQ(size_t(toc[0] << 8 | toc[1]) + 2, toc.size());
        EXPECT_EQ(toc[2], 1);
        EXPECT_EQ(toc[3], sessions);
        auto e = Entries(toc);
        size_t last = next;
        // Moves last to the final track that starts before this session's lead-out. With starts 0,
        // 300 and 12450 and a lead-out at 600, it stops at the second track.
        while (last + 1 < tracks.size() && tracks[last + 1].start < leadOuts[size_t(s - 1)])
            ++last;
        // A0, A1, A2 first, then the session's tracks in BCD.
        EXPECT_EQ(e[0][3], 0xA0);
        EXPECT_EQ(Bcd(e[0][8]), tracks[next].number);
        EXPECT_EQ(std::to_string(e[0][9]), f.at("disc-type"));
        EXPECT_EQ(e[1][3], 0xA1);
        EXPECT_EQ(Bcd(e[1][8]), tracks[last].number);
        EXPECT_EQ(e[2][3], 0xA2);
        EXPECT_EQ(BcdLba(&e[2][8]), leadOuts[size_t(s - 1)]);
        for (size_t t = next; t <= last; ++t) {
            const Bytes& entry = e[3 + t - next];
            SCOPED_TRACE("track " + std::to_string(tracks[t].number));
            EXPECT_EQ(entry[0], s);
            // The facts can name another point value for track 2, in hexadecimal, for a disc whose
            // table of contents is wrong on purpose. The entry is then compared raw, not as BCD.
            if (tracks[t].number == 2 && f.at("point2") != "none")
                EXPECT_EQ(entry[3], std::stoi(f.at("point2"), nullptr, 16));
            else
                EXPECT_EQ(Bcd(entry[3]), tracks[t].number);
            EXPECT_EQ(BcdLba(&entry[8]), tracks[t].start);
            // Bit 0x04 of the control half marks a data track.
            EXPECT_EQ((entry[1] & 0x04) != 0, tracks[t].mode != "audio");
            // A track ends where the next one starts, or at the lead-out when it is the session's
            // last.
            const int32_t stop = t == last ? leadOuts[size_t(s - 1)] : tracks[t + 1].start;
            EXPECT_EQ(stop - tracks[t].start, tracks[t].length);
        }
        // The entry after the last track's: B0 on an open disc and before a later session.
        const size_t after = 3 + last - next + 1;
        const bool b0 = s < sessions || f.at("open") == "yes";
        // The size is tested first because a closed last session has no entry at this index. The
        // comparison works both ways: a B0 that should not be there fails too.
        ASSERT_EQ(after < e.size() && e[after][3] == 0xB0 && e[after][0] == s, b0);
        if (b0) {
            EXPECT_EQ(e[after][1] >> 4, 5);
        }
        next = last + 1;
    }
    // A track left over here starts beyond the lead-outs of all sessions.
    EXPECT_EQ(next, tracks.size());
    // Asking for one session more than the disc has must be refused.
    EXPECT_EQ(DiscInDrive::Key(d.FullToc(sessions + 1)), 5);
}

// The fact reads minute:second:frame/last, so "97:10:00/79" expects 97, 10 and 0 in bytes 8 to 10
// and 79 in byte 12. These are compared as plain binary numbers, not BCD.
void CheckAtip(DiscInDrive& d, const Facts& f) {
    ScsiResponse r = d.Atip();
    if (f.at("atip") == "none") {
        EXPECT_EQ(DiscInDrive::Key(r), 5);
        return;
    }
    int m, s, fr, last;
    ASSERT_EQ(std::sscanf(f.at("atip").c_str(), "%d:%d:%d/%d", &m, &s, &fr, &last), 4);
    ASSERT_EQ(r.dataIn.size(), 28u);
    EXPECT_EQ(r.dataIn[0] << 8 | r.dataIn[1], 26);
    EXPECT_EQ((r.dataIn[6] & 0x40) != 0, f.at("medium") == "cd-rw");
    EXPECT_EQ(r.dataIn[8], m);
    EXPECT_EQ(r.dataIn[9], s);
    EXPECT_EQ(r.dataIn[10], fr);
    EXPECT_EQ(r.dataIn[12], last);
}

// Bit 0x80 of byte 8 says whether a catalogue number is valid. Its 13 digits are read from bytes 9
// to 21 only when the facts name one.
void CheckMcn(DiscInDrive& d, const Facts& f) {
    ScsiResponse r = d.Mcn();
    ASSERT_EQ(r.dataIn.size(), 24u);
    if (f.at("mcn") == "none") {
        EXPECT_EQ(r.dataIn[8] & 0x80, 0);
    } else {
        EXPECT_EQ(r.dataIn[8] & 0x80, 0x80);
        EXPECT_EQ(std::string(r.dataIn.begin() + 9, r.dataIn.begin() + 22), f.at("mcn"));
    }
}

struct Pack {
    uint8_t type, track, sequence, block, position;
    std::string text;
};

// Each pack is 18 bytes: 4 of header, 12 of text, and a checksum over those 16 stored high byte
// first. A reply of only the header gives no packs.
std::vector<Pack> Packs(const Bytes& reply) {
    std::vector<Pack> packs;
    for (size_t at = 4; at + 18 <= reply.size(); at += 18) {
        const uint8_t* p = reply.data() + at;
        uint16_t crc = SectorEncoder::Crc16(p, 16);
        EXPECT_EQ(p[16] << 8 | p[17], crc) << "pack " << packs.size();
        // Byte 3 holds the block in bits 4 to 6 and the character position in the low half: 0x1A
        // is block 1, position 10. The text is built with its length so that zero bytes inside it
        // are kept.
        packs.push_back({p[0], p[1], p[2], uint8_t(p[3] >> 4 & 7), uint8_t(p[3] & 15),
                         std::string(reinterpret_cast<const char*>(p + 4), 12)});
    }
    return packs;
}

void CheckCdText(DiscInDrive& d, const Facts& f) {
    ScsiResponse r = d.CdText(0xFFFF);
    ASSERT_EQ(r.targetStatus, 0);
    ASSERT_GE(r.dataIn.size(), 4u);
    EXPECT_EQ(size_t(r.dataIn[0] << 8 | r.dataIn[1]) + 2, r.dataIn.size());
    auto packs = Packs(r.dataIn);
    std::set<int> blocks;
    for (size_t k = 0; k < packs.size(); ++k) {
        // The sequence is one byte, so this comparison holds for up to 256 packs, numbered 0 to
        // 255.
        EXPECT_EQ(packs[k].sequence, k); // one run over all blocks
        blocks.insert(packs[k].block);
        if (k > 0) {
            EXPECT_GE(packs[k].block, packs[k - 1].block);
        }
        if (packs[k].type == 0x87) {
            EXPECT_EQ(packs[k].position, 0);
            // The genre is two bytes, high byte first, so 0x00 0x14 reads as 20. The casts keep a
            // char above 0x7F from turning negative.
            EXPECT_EQ(std::to_string(uint8_t(packs[k].text[0]) << 8 | uint8_t(packs[k].text[1])),
                      f.at("genre"));
        }
    }
    EXPECT_EQ(int(blocks.size()), std::stoi(f.at("cdtext-blocks")));
    if (!blocks.empty()) {
        // The highest block number being one less than the count means that blocks run from 0
        // without a gap.
        EXPECT_EQ(*blocks.rbegin(), int(blocks.size()) - 1);
    }
    if (f.at("cdtext-packs") != "auto") {
        EXPECT_EQ(packs.size(), std::stoul(f.at("cdtext-packs")));
    }
}

// Cuts at the first zero byte, then drops the spaces that pad the field. Without a zero byte the
// whole field is kept.
std::string Trimmed(const uint8_t* at, size_t size) {
    std::string s(reinterpret_cast<const char*>(at), size);
    s = s.substr(0, s.find('\0'));
    while (!s.empty() && s.back() == ' ')
        s.pop_back();
    return s;
}

// Finds the volume of the last session through raw reads, compares its descriptors with the facts,
// then follows the root address to the directory. A disc without a descriptor must also have no
// volume name in its facts.
void CheckVolume(DiscInDrive& d, const Facts& f) {
    const auto tracks = TracksOf(f);
    const auto leadOuts = Numbers(f.at("leadouts"));
    if (f.at("descriptor") == "none") {
        EXPECT_EQ(f.at("volume"), "none");
        return;
    }
    // The last session's first track.
    int32_t first = tracks.front().start;
    // With several sessions, the first track beyond the last lead-out but one opens the last
    // session. With one session the disc's first track stands.
    for (const auto& t : tracks)
        if (leadOuts.size() > 1 && t.start > leadOuts[leadOuts.size() - 2]) {
            first = t.start;
            break;
        }
    d.BlockLength(2352);
    // Where the user data starts in a raw sector: 24 behind a mode 2 sub-header, 16 in mode 1.
    const size_t offset = size_t(std::stoi(f.at("descriptor")));
    Bytes pvd;
    bool boot = false, joliet = false;
    for (int32_t a = first + 16; a < first + 20; ++a) {
        Bytes raw = d.Read(a);
        ASSERT_EQ(raw.size(), 2352u) << a;
        EXPECT_EQ(raw[15], offset == 24 ? 2 : 1) << "mode byte at " << a;
        const uint8_t* v = raw.data() + offset;
        ASSERT_EQ(std::string(reinterpret_cast<const char*>(v + 1), 5), "CD001") << a;
        if (v[0] == 1) pvd.assign(v, v + 2048);
        // The 24 bytes are the 23 letters and the zero that follows them.
        if (v[0] == 0 && std::memcmp(v + 7, "EL TORITO SPECIFICATION", 24) == 0) boot = true;
        // Type 2 alone is not enough for Joliet. The escape sequence must be one of %/@, %/C and
        // %/E, its three levels.
        if (v[0] == 2 && v[88] == 0x25 && v[89] == 0x2F &&
            (v[90] == 0x40 || v[90] == 0x43 || v[90] == 0x45))
            joliet = true;
        if (v[0] == 255) break;
    }
    ASSERT_EQ(pvd.size(), 2048u);
    EXPECT_EQ(Trimmed(pvd.data() + 40, 32), f.at("volume"));
    EXPECT_EQ(boot, f.at("boot") == "yes");
    EXPECT_EQ(joliet, f.at("joliet") == "yes");
    Bytes zero = d.Read(tracks.front().start);
    ASSERT_EQ(zero.size(), 2352u);
    // The type name in the partition map's second entry: 16 bytes of sector header, 1024 to the
    // entry and 48 into it make 1088. It is looked for at the start of the disc, not of the last
    // session.
    EXPECT_EQ(std::memcmp(zero.data() + 1088, "Apple_HFS", 10) == 0, f.at("hfs") == "yes");

    // The root directory's files through 2048-byte reads.
    d.BlockLength(2048);
    // The root directory's record starts at byte 156 of the descriptor, and its address, low byte
    // first, 2 bytes in.
    const uint32_t root = uint32_t(pvd[158] | pvd[159] << 8 | pvd[160] << 16 | pvd[161] << 24);
    Bytes dir = d.Read(int32_t(root));
    ASSERT_EQ(dir.size(), 2048u);
    std::set<std::string> names;
    // Each record begins with its own length, which leads to the next, and a zero ends the list.
    // The name's length is at 32 and the name at 33.
    for (size_t at = 0; at < dir.size() && dir[at] != 0; at += dir[at])
        names.insert(std::string(reinterpret_cast<const char*>(&dir[at + 33]), dir[at + 32]));
    EXPECT_TRUE(names.count("README.TXT;1")) << "root extent " << root;
    for (const char* m : {"00000001.TMP;1", "00000002.TMP;1"})
        EXPECT_EQ(names.count(m) == 1, f.at("marker") + ";1" == m) << m;
}

// Tells packet and track-at-once recording by the marks they leave around the track. An audio
// first track is passed over, as its sectors have no header to read.
void CheckRecording(DiscInDrive& d, const Facts& f) {
    const auto tracks = TracksOf(f);
    const auto leadOuts = Numbers(f.at("leadouts"));
    if (tracks.front().mode == "audio") return;
    d.BlockLength(2352);
    // The track descriptor 8 sectors before the first track, and the sector before the lead-out.
    Bytes pregap = d.Read(tracks.front().start - 8);
    ASSERT_EQ(pregap.size(), 2352u);
    const bool tdi = std::memcmp(pregap.data() + 16, "TDI", 3) == 0;
    const std::string rec = f.at("recording");
    EXPECT_EQ(tdi, rec == "packet" || rec == "packet-variable");
    if (tdi) {
        EXPECT_EQ(pregap[25], rec == "packet" ? 0x91 : 0x90); // fixed, variable
    }
    const Track* lastOfSession = &tracks.front();
    // Ends on the last track that starts before the first lead-out, the one the sector read below
    // belongs to.
    for (const auto& t : tracks)
        if (t.start < leadOuts.front()) lastOfSession = &t;
    if (lastOfSession->mode == "audio") return; // no header to look at
    Bytes end = d.Read(leadOuts.front() - 1);
    ASSERT_EQ(end.size(), 2352u);
    // Both top bits of the mode byte mark a run-out block, so 0xE1 counts and a plain mode 1 does
    // not. Only track-at-once may leave one here.
    EXPECT_EQ((end[15] & 0xC0) == 0xC0, rec == "tao");
}

void CheckBlank(DiscInDrive& d, const Facts& f) {
    // No table of contents, an ATIP of 26 bytes, nothing to read.
    EXPECT_EQ(DiscInDrive::Key(d.FullToc(1)), 5);
    CheckAtip(d, f);
    EXPECT_EQ(DiscInDrive::Key(d.Mcn()), 5);
    EXPECT_EQ(DiscInDrive::Key(d.CdText(1024)), 5);
    d.BlockLength(2352);
    EXPECT_TRUE(d.Read(0).empty());
    // Sector 16, where a volume descriptor would be, must be refused with a sense key and not
    // merely come back empty.
    EXPECT_EQ(DiscInDrive::Key(d.Run({0x28, 0, 0, 0, 0, 0x10, 0, 0, 1, 0})), 5);
}

} // namespace

TEST(DiscSet, HoldsEveryKindOfDisc) {
    const auto& all = AllFacts();
    // This also catches a facts file that can't be read. The loop over all discs would pass on an
    // empty list.
    ASSERT_GE(all.size(), 29u) << "discs.facts in " RVK_TEST_DISCS_DIR;
    for (const char* name : {"id-audio-cdtext",   "id-audio-cdtext2",
                             "id-iso-plain",      "id-iso-joliet",
                             "id-iso-rockridge",  "id-iso-boot",
                             "id-iso-hfs",        "id-xa",
                             "id-mixed",          "id-mixed-negative",
                             "id-enhanced",       "id-audio-2sessions",
                             "id-data-2sessions", "id-open",
                             "id-blank-cdr",      "id-rec-tao",
                             "id-rec-packet",     "id-rec-packet-variable",
                             "id-safedisc1",      "id-safedisc2",
                             "id-bad-point",      "id-cdtext-large"})
        EXPECT_TRUE(all.count(name)) << name;
    // What isoinfo read from the images is what the discs were made to be.
    EXPECT_EQ(all.at("id-iso-joliet").at("joliet"), "yes");
    EXPECT_EQ(all.at("id-iso-rockridge").at("rockridge"), "yes");
    EXPECT_EQ(all.at("id-iso-rockridge").at("joliet"), "no");
    EXPECT_EQ(all.at("id-iso-boot").at("boot"), "yes");
    EXPECT_EQ(all.at("id-iso-hfs").at("hfs"), "yes");
    EXPECT_EQ(all.at("id-iso-plain").at("volume"), "PLAIN_ISO");
    EXPECT_EQ(all.at("id-safedisc1").at("marker"), "00000001.TMP");
    EXPECT_EQ(all.at("id-safedisc2").at("marker"), "00000002.TMP");
    EXPECT_EQ(all.at("id-data-2sessions").at("volume"), "MULTI_S2");
}

// Every disc through the drive, against its facts line.
TEST(DiscSet, EveryDiscAnswersAsItsFactsSay) {
    for (const auto& [name, f] : AllFacts()) {
        SCOPED_TRACE(name);
        DiscInDrive d(name);
        // Stops the whole test, because the checks below can't run without a disc.
        ASSERT_TRUE(d.disc);
        if (f.at("blank") == "yes") {
            CheckBlank(d, f);
            continue;
        }
        CheckToc(d, f);
        CheckAtip(d, f);
        CheckMcn(d, f);
        CheckCdText(d, f);
        CheckVolume(d, f);
        // Sets the block length back to 2352 itself, since the volume check leaves the drive at
        // 2048.
        CheckRecording(d, f);
    }
}

TEST(DiscSet, OpenSingleSessionTocEndsInB0) {
    DiscInDrive d("id-open");
    // Track 1 at 00:02:00, lead-out 450 frames (00:06:00); the next program area at
    // 300 + 6750 + 4500 + 150 + 150 frames = 02:38:00, the last lead-out 79:59:74.
    const Bytes expected = {
        0x00, 0x39, 0x01, 0x01, // 5 x 11 + 2, sessions 1..1
        0x01, 0x14, 0x00, 0xA0, 0,    0,    0,    0,    0x01, 0x00, 0x00, //
        0x01, 0x14, 0x00, 0xA1, 0,    0,    0,    0,    0x01, 0x00, 0x00, //
        0x01, 0x14, 0x00, 0xA2, 0,    0,    0,    0,    0x00, 0x06, 0x00, //
        0x01, 0x14, 0x00, 0x01, 0,    0,    0,    0,    0x00, 0x02, 0x00, //
        0x01, 0x54, 0x00, 0xB0, 0x02, 0x38, 0x00, 0x01, 0x79, 0x59, 0x74,
    };
    // The whole reply is compared, with no B0 left out: its first byte pair 0x01, 0x54 is session
    // 1 with 5 in the upper half, where the other entries have 1.
    EXPECT_EQ(d.FullToc(1).dataIn, expected);
}

TEST(DiscSet, EnhancedDiscSecondSessionIsXaWithItsVolumeAtItsStart) {
    DiscInDrive d("id-enhanced");
    auto e = Entries(d.FullToc(2).dataIn);
    ASSERT_EQ(e.size(), 4u); // A0 A1 A2 and track 3; no B0 on a closed disc
    EXPECT_EQ(e[0], (Bytes{0x02, 0x14, 0, 0xA0, 0, 0, 0, 0, 0x03, 0x03, 0}));
    EXPECT_EQ(e[3][3], 0x03);
    // Session 2's first track, from the multi-session form of READ TOC.
    ScsiResponse r = d.Run({0x43, 0, 1, 0, 0, 0, 0, 0, 12, 0});
    ASSERT_EQ(r.dataIn.size(), 12u);
    const int32_t start =
        int32_t(r.dataIn[8] << 24 | r.dataIn[9] << 16 | r.dataIn[10] << 8 | r.dataIn[11]);
    EXPECT_EQ(start, 12450);
    d.BlockLength(2352);
    Bytes raw = d.Read(start + 16);
    ASSERT_EQ(raw.size(), 2352u);
    EXPECT_EQ(raw[15], 2);
    // The user data starts at 24 in this mode 2 sector, and the identifier is one byte into the
    // descriptor, after its type.
    EXPECT_EQ(std::string(reinterpret_cast<char*>(raw.data() + 25), 5), "CD001");
    EXPECT_EQ(raw[18] & 0x08, 0x08); // sub-header: a data sector of form 1
}

TEST(DiscSet, TwoCdTextBlocksCarryTheirOwnTexts) {
    DiscInDrive d("id-audio-cdtext2");
    auto packs = Packs(d.CdText(0xFFFF).dataIn);
    // Titles per block: the album's then each track's, each ended by a zero byte.
    std::map<int, std::string> titles;
    // A title can run over the end of a pack, so the pieces are joined per block in reply order
    // before being split.
    for (const auto& p : packs)
        if (p.type == 0x80) titles[p.block] += p.text;
    auto split = [](const std::string& s) {
        std::vector<std::string> out(1);
        // Stops once a fourth part is opened, which happens at the zero ending the third title.
        // Cutting to three then drops that part and with it the padding zeros.
        for (size_t i = 0; i < s.size() && out.size() <= 3; ++i)
            if (s[i])
                out.back() += s[i];
            else
                out.emplace_back();
        out.resize(3);
        return out;
    };
    EXPECT_EQ(split(titles[0]), (std::vector<std::string>{"Two Tongues", "Morning", "Evening"}));
    EXPECT_EQ(split(titles[1]), (std::vector<std::string>{"Zwei Zungen", "Morgen", "Abend"}));
    // A reply cut to what was asked keeps the full length in its header.
    ScsiResponse cut = d.CdText(40);
    ASSERT_EQ(cut.dataIn.size(), 40u);
    // The cut reply holds the header and two packs, 4 + 2 * 18 = 40 bytes, while its length field
    // still counts every pack plus the header's other two bytes.
    EXPECT_EQ(size_t(cut.dataIn[0] << 8 | cut.dataIn[1]), packs.size() * 18 + 2);
}

TEST(DiscSet, LargeCdTextIsLongerThanTheIdentificationBuffer) {
    DiscInDrive d("id-cdtext-large");
    ScsiResponse whole = d.CdText(0xFFFF);
    // 256 packs are the most a one-byte sequence number can tell apart. They make 4612 bytes, with
    // 4610 in the length field, and asking for 1203 must give just that many.
    EXPECT_EQ(whole.dataIn.size(), 4u + 256 * 18);
    EXPECT_EQ(whole.dataIn[0] << 8 | whole.dataIn[1], 256 * 18 + 2);
    EXPECT_EQ(d.CdText(1203).dataIn.size(), 1203u);
}
