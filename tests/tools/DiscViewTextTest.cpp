// The disc views' texts: the table of contents of each disc kind in both units, the CD-Text rows,
// export and pages, the paging, and the volume descriptors against isoinfo's reading of images
// genisoimage made.
#include <gtest/gtest.h>

#include "ChildProcess.h"

#include <array>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "CdTextLayout.h"
#include "TocText.h"
#include "VolumeDescriptorText.h"

using namespace rvk::discview;

namespace {

// Owns everything a TocInput is built from. The track table lives on the heap and tracks refers to
// it there, so the reference still holds after a Disc is moved; the unique_ptr rules out copies,
// which would otherwise share one table.
struct Disc {
    DiscInfoBlock info;
    SessionEntry sessions[kTableSessions];
    struct Rows {
        TrackTableRows rows;
    };
    std::unique_ptr<Rows> table = std::make_unique<Rows>();
    TrackTableRows& tracks = table->rows;
    DvdLayout layout;
    bool dvd = false;

    // The session index counts from 0, while the track index is the track number itself.
    TrackEntry& Track(int session, int track) { return tracks[session][track]; }
    // Fills one track's entry. Session is stored counting from 1, and the ISRC goes to row 0
    // whatever the session, which is where the texts are expected to find it. strncpy takes at
    // most 12 characters, the length of an ISRC, and pads a shorter text with zeros.
    void Set(int session, int track, uint32_t start, uint32_t length, uint8_t control,
             const char* isrc = "") {
        TrackEntry& e = Track(session, track);
        e.Start = start;
        e.Length = length;
        e.Control = control;
        e.Session = uint8_t(session + 1);
        std::strncpy(Track(0, track).Isrc, isrc, 12);
    }
    TocInput Input() const { return {info, sessions, tracks, dvd, layout}; }
};

// One session of three audio tracks: no flags with an ISRC, both flags with "None", copy
// permitted with no code read.
Disc AudioDisc() {
    // The tracks join without gaps: 150 + 13655 = 13805, + 750 = 14555, + 1000 = 15555, which is
    // both the lead-out's start and the sector count. Control 0, 3 and 2 give the flag columns
    // No/No, Yes/Yes and Yes/No.
    Disc d;
    d.info.DiscPresent = 1;
    d.info.SessionCount = d.info.Sessions = 1;
    d.info.TrackCount = 3;
    d.info.SectorCount = 15555;
    d.sessions[0].FirstTrack = 1;
    d.sessions[0].LastTrack = 3;
    d.Set(0, 1, 150, 13655, 0, "USABC9912345");
    d.Set(0, 2, 13805, 750, 3, "None");
    d.Set(0, 3, 14555, 1000, 2);
    d.Track(0, kLeadOutEntry).Start = 15555;
    return d;
}

// A data session, then an audio session whose code the search kept in row 0; open.
Disc TwoSessionDisc() {
    // Control 4 makes track 1 a data track. The second session's entry is in row 1 but Set puts
    // its code in row 0, so a reader that looked for the code in row 1 would print nothing. Each
    // session has its own lead-out entry, at 0 + 1000 and 12000 + 2000.
    Disc d;
    d.info.DiscPresent = 1;
    d.info.SessionCount = d.info.Sessions = 2;
    d.info.TrackCount = 2;
    d.info.SessionIncomplete = 1;
    d.sessions[0].FirstTrack = d.sessions[0].LastTrack = 1;
    d.sessions[1].FirstTrack = d.sessions[1].LastTrack = 2;
    d.Set(0, 1, 0, 1000, 4, "None");
    d.Set(1, 2, 12000, 2000, 0, "GBXYZ0100001");
    d.Track(0, kLeadOutEntry).Start = 1000;
    d.Track(1, kLeadOutEntry).Start = 14000;
    return d;
}

// The layout's 2086911 is the last sector of the first layer, so that layer is listed with 2086912
// sectors. On parallel paths the second layer counts from 0 again, and its last sector 999 gives a
// length of 1000.
Disc DvdDisc(bool twoLayers, bool opposite) {
    Disc d;
    d.dvd = true;
    d.info.DiscPresent = 1;
    d.info.SessionCount = d.info.Sessions = 1;
    d.info.SectorCount = twoLayers ? 4000000 : 2295104;
    d.Track(0, 1).Session = 1;
    d.sessions[0] = {2295104, 0, 2295104, 1, 1, 1};
    d.layout = {twoLayers, opposite, 0, 2086911, 999};
    return d;
}

} // namespace

// Compares whole texts, tabs and line ends included. A count is padded with spaces to 8
// characters; in MSF a value is split at 75 sectors a second, so 13655 is 182 seconds and 5
// sectors, 03:02:05. No 150 is added first: sector 150 itself reads 00:02:00. The parallel DVD
// case asks for MSF and still gets counts.
TEST(TocText, EachDiscKindInBothUnits) {
    const struct {
        const char* name;
        Disc disc;
        bool msf;
        const char* text;
    } cases[] = {
        {"audio in MSF", AudioDisc(), true,
         "\t01\t01\t00:02:00\t03:02:05\taudio\tNo\tNo\tUS-ABC-99-12345\r\n"
         "\t01\t02\t03:04:05\t00:10:00\taudio\tYes\tYes\tNone\r\n"
         "\t01\t03\t03:14:05\t00:13:25\taudio\tYes\tNo\t\r\n"
         "Leadout:\t03:27:30\r\n\n\r\n\r\n"},
        {"audio in sectors", AudioDisc(), false,
         "\t01\t01\t150     \t13655   \taudio\tNo\tNo\tUS-ABC-99-12345\r\n"
         "\t01\t02\t13805   \t750     \taudio\tYes\tYes\tNone\r\n"
         "\t01\t03\t14555   \t1000    \taudio\tYes\tNo\t\r\n"
         "Leadout:\t15555\r\n\r\n"},
        {"two sessions, the second's code from row 0, open", TwoSessionDisc(), false,
         "\t01\t01\t0       \t1000    \tdata\tNo\tNo\tNone\r\n"
         "Leadout:\t1000\r\n\r\n"
         "\t02\t02\t12000   \t2000    \taudio\tNo\tNo\tGB-XYZ-01-00001\r\n"
         "Leadout:\t14000\r\n\r\n"
         "\r\nLast Session Is Incomplete"},
        {"DVD, one layer", DvdDisc(false, false), false,
         "\t01\t01\t0       \t2295104 \tdata\r\nLeadOut:\t2295104\r\n\r\n"},
        {"DVD, two layers on opposite paths", DvdDisc(true, true), false,
         "\t01\t01\t0       \t2086912 \tdata\t\r\nMiddleZone:\r\n"
         "\t01\t02\t2086912 \t1913089 \tdata\t\r\nLeadOut:\t4000000\r\n"},
        {"DVD, two layers on parallel paths", DvdDisc(true, false), true,
         "\t01\t01\t0       \t2086912 \tdata\t\r\nLeadOutL0:\t2086912\r\n"
         "\t01\t02\t0       \t1000    \tdata\t\r\nLeadOutL1:\t1000\r\n"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(BuildTocText(c.disc.Input(), c.msf), c.text) << c.name;
}

TEST(TocText, FieldsAndPrintedRows) {
    const Disc audio = AudioDisc();
    // The length is the 15555 sectors of the disc: 207 seconds and 30 sectors, or 03:27:30.
    const TocFields msf = BuildTocFields(audio.Input(), true);
    EXPECT_EQ(msf.sessions, "1");
    EXPECT_EQ(msf.tracks, "3");
    EXPECT_EQ(msf.length, "03:27:30");
    EXPECT_EQ(BuildTocFields(audio.Input(), false).length, "15555");
    // A DVD's length is a count in either unit.
    EXPECT_EQ(BuildTocFields(DvdDisc(false, false).Input(), true).length, "2295104");

    // One row for each track and one for each session's lead-out, here 3 + 1. In MSF the length is
    // part of left; in sectors, as checked below for the two-session disc, it has a field of its
    // own.
    const auto rows = BuildTocRows(audio.Input(), true);
    ASSERT_EQ(rows.size(), 4u);
    EXPECT_EQ(rows[0].left, "01   01\t00:02:00\t\t03:02:05\t\t");
    EXPECT_EQ(rows[0].type, "audio\t\tNo\t\t\tNo\t\tUS-ABC-99-12345");
    EXPECT_EQ(rows[1].type, "audio\t\tYes\t\t\tYes\t\tNone");
    EXPECT_EQ(rows[3].left, "Leadout:\t03:27:30");
    const auto sectors = BuildTocRows(TwoSessionDisc().Input(), false);
    // Two sessions of one track and one lead-out each. Unlike in the text of the whole table, the
    // lead-out's number is padded to 8 characters here.
    ASSERT_EQ(sectors.size(), 4u);
    EXPECT_EQ(sectors[0].left, "01   01\t0       ");
    EXPECT_EQ(sectors[0].length, "1000    ");
    EXPECT_EQ(sectors[0].type, "data\t\t\tNo\t\t\tNo\t\tNone");
    EXPECT_EQ(sectors[1].left, "Leadout:\t1000    ");
    EXPECT_EQ(sectors[2].type, "audio\t\tNo\t\t\tNo\t\tGB-XYZ-01-00001");
    const auto dvd = BuildTocRows(DvdDisc(false, false).Input(), false);
    ASSERT_EQ(dvd.size(), 2u);
    // A DVD row carries start, length and type all in left.
    EXPECT_EQ(dvd[0].left, "01\t01\t0       \t\t2295104 \t\t\tdata");
    EXPECT_EQ(dvd[1].left, "LeadOut:\t2295104");
}

TEST(TocText, IsrcsAndTheTableBounds) {
    // A code is split into groups of 2, 3, 2 and 5 characters; "None" and an empty text pass
    // through unchanged.
    EXPECT_EQ(IsrcText("USABC9912345"), "US-ABC-99-12345");
    EXPECT_EQ(IsrcText("None"), "None");
    EXPECT_EQ(IsrcText(""), "");
    // Tracks past 99 and sessions past the table are never read.
    Disc d = AudioDisc();
    // Both values lie: the table has no track 200 and far fewer than 255 sessions, so the text is
    // right only if the loops stop at the table's own bounds.
    d.sessions[0].LastTrack = 200;
    d.info.SessionCount = 255;
    const std::string text = BuildTocText(d.Input(), false);
    // Track 99 was never set, so its session number is still 0 and prints as 00. Its row shows
    // that the listing goes up to 99, and the next check that it ends there.
    EXPECT_NE(text.find("\t00\t99\t"), std::string::npos);
    EXPECT_EQ(text.find("\t100\t"), std::string::npos);
}

namespace {

// The six texts stand in column order: title, artist, genre, composer, songwriter, arranger. In
// each array entry 0 belongs to the album and entry t to track t. Input hands out the arrays'
// addresses, so this object must outlive what Input returns.
struct CdTextDisc {
    CdTextArray fields[6];
    Disc disc;
    CdTextInput Input() const {
        return {{&fields[0], &fields[1], &fields[2], &fields[3], &fields[4], &fields[5]},
                disc.info,
                disc.sessions,
                disc.tracks};
    }
};

// 99 tracks in two sessions (1-50, 51-99); texts for the album and some tracks.
std::unique_ptr<CdTextDisc> FullDisc() {
    auto d = std::make_unique<CdTextDisc>();
    d->disc.info.DiscPresent = 1;
    d->disc.info.TrackCount = 99;
    d->disc.info.SessionCount = 2;
    d->disc.sessions[0].FirstTrack = 1;
    d->disc.sessions[0].LastTrack = 50;
    d->disc.sessions[1].FirstTrack = 51;
    d->disc.sessions[1].LastTrack = 99;
    for (int t = 1; t <= 99; ++t)
        d->disc.Track(t <= 50 ? 0 : 1, t).Session = t <= 50 ? 1 : 2;
    // Quotes and an apostrophe, to show that the export rows carry the text as it is, without
    // escaping.
    d->fields[0][0] = "Album's \"Title\"";
    d->fields[1][0] = "Album Artist";
    d->fields[0][1] = "One";
    d->fields[1][1] = "P1";
    // A single Latin-1 byte, which the list, export and printed rows are all expected to pass on
    // unconverted.
    d->fields[3][1] = "Composer \xE9";
    // Index 98 is the last of an array's 99 entries, so this text proves the final entry is still
    // read.
    d->fields[0][98] = "Ninety-eight";
    d->fields[0][2] = "Two\r\nlines";
    return d;
}

} // namespace

TEST(CdTextLayout, ListExportAndPrintedTracks) {
    const auto d = FullDisc();
    // Rows hold tracks only, so rows[t - 1] is track t, and the album's texts do not appear. The
    // first column is the plain track number, without a leading zero.
    const auto rows = CdTextListRows(d->Input());
    ASSERT_EQ(rows.size(), 99u);
    EXPECT_EQ(rows[0], (std::array<std::string, 7>{"1", "One", "P1", "", "Composer \xE9", "", ""}));
    EXPECT_EQ(rows[97][1], "Ninety-eight");
    // Track 99 lies past the document's 99 entries: empty, never read past them.
    EXPECT_EQ(rows[98], (std::array<std::string, 7>{"99", "", "", "", "", "", ""}));
    EXPECT_EQ(CdTextPrintedLines(d->Input()), 99 + 2 + 1 + 1 + 1);

    const auto exported = CdTextExportRows(d->Input());
    // The second session's tracks 51 to 99 are not exported, which leaves 1 + 50 rows. The album
    // row has just three cells, against seven in a track's row.
    ASSERT_EQ(exported.size(), 51u); // the album, then session 0's tracks
    EXPECT_EQ(exported[0],
              (std::vector<std::string>{"Album", "Album's \"Title\"", "Album Artist"}));
    EXPECT_EQ(exported[1],
              (std::vector<std::string>{"1", "One", "P1", "", "Composer \xE9", "", ""}));
    EXPECT_EQ(exported[50][0], "50");
    EXPECT_EQ(CdTextExportHeader(),
              (std::vector<std::string>{"Trk", "Title", "Artist", "Genre", "Composer", "Songwriter",
                                        "Aranger"}));

    // Every session's tracks once, in order; empty texts beyond title and artist left out;
    // a text's CR LF breaks its line.
    const auto printed = CdTextPrintedTracks(d->Input());
    ASSERT_EQ(printed.size(), 99u);
    EXPECT_EQ(printed[0].label, "01   01");
    EXPECT_EQ(printed[0].lines,
              (std::vector<std::string>{"Title: One", "Artist: P1", "Composer: Composer \xE9"}));
    // An artist line is printed even when the artist is empty; the other empty texts get no line.
    EXPECT_EQ(printed[1].lines, (std::vector<std::string>{"Title: Two", "lines", "Artist: "}));
    EXPECT_EQ(printed[50].label, "02   51");
    EXPECT_EQ(printed[98].label, "02   99");
    // Track 99 has no texts at all, so just its title and artist lines remain.
    EXPECT_EQ(printed[98].lines.size(), 2u);
}

// Each case gives the items' heights, the height the header takes on every page and the page's
// limit; the result is the index of the first item on each page. In the first, 20 + 26 * 1.5 = 59
// fits and a 27th row would reach 60.5. In the second, 10 + 2 * 3.5 = 17 fits and a third track
// would reach 20.5. An empty list still gives one page, starting at 0.
TEST(CdTextLayout, PagingAndTexts) {
    const struct {
        std::vector<double> heights;
        double top, limit;
        std::vector<size_t> starts;
    } cases[] = {
        // Rows 1.5 lines apart that must fit: 26 under a 20-line header on 60 lines.
        {std::vector<double>(45, 1.5), 20, 60, {0, 26}},
        // Tracks of several lines: the one that would pass the page's end starts the next.
        {std::vector<double>(7, 3.5), 10, 20, {0, 2, 4, 6}},
        // A header taller than the page still prints one item a page.
        {{1, 1}, 100, 10, {0, 1}},
        {{}, 5, 10, {0}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(PageStarts(c.heights, c.top, c.limit), c.starts);
    // CR LF and a lone LF both end a line, and neither is kept.
    EXPECT_EQ(SplitLines("a\r\nb\nc"), (std::vector<std::string>{"a", "b", "c"}));
    // Bytes from 0x80 up become two: 0xE9 gives 0xC3 (0xC0 plus its top two bits) and 0xA9 (0x80
    // plus the low six).
    EXPECT_EQ(Latin1ToUtf8("caf\xE9 \xAF"), "caf\xC3\xA9 \xC2\xAF");
}

// --- Volume descriptors against isoinfo ----------------------------------------------------------

namespace {

// A shell command's output (stdout and stderr).
std::string Output(const std::string& command) {
    return rvk::test::RunChild({"/bin/sh", "-c", command}).output;
}

// The value after the first occurrence of label, past its tabs and up to the CR LF. An empty value
// gives an empty string, because the search for CR LF starts right on it. A label that is not
// there gives a marker text, so the failed comparison names it.
std::string Field(const std::string& text, const std::string& label) {
    const size_t at = text.find(label);
    if (at == std::string::npos) return "<missing " + label + ">";
    const size_t from = text.find_first_not_of('\t', at + label.size());
    return text.substr(from, text.find("\r\n", from) - from);
}

// Identifiers in a descriptor are padded with spaces to their full width, which has to go before
// two readings can be compared.
std::string Trimmed(std::string s) {
    while (!s.empty() && s.back() == ' ')
        s.pop_back();
    return s;
}

// Gives each test its own genisoimage image and keeps its sectors 16 and 17 in pvd and svd. Patch
// writes to the image file and loads both again, so BuildDescriptorText and isoinfo work from the
// same bytes.
class Descriptors : public ::testing::Test {
protected:
    void SetUp() override {
        // Process id and test name keep tests that run at the same time out of each other's
        // folders.
        dir = std::filesystem::temp_directory_path() /
              ("rvk-vd-" + std::to_string(::getpid()) + "-" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(dir / "tree/sub");
        std::ofstream(dir / "tree/sub/file.txt") << "x";
        image = (dir / "t.iso").string();
        // The -J option adds the Joliet descriptor that Load reads as svd. The final echo puts
        // genisoimage's exit status on the last line of the output, which the check below looks
        // at.
        const std::string made =
            Output("genisoimage -quiet -V 'DISC VOLUME' -sysid 'SYS ID' -publisher 'A PUBLISHER' "
                   "-p 'THE PREPARER' -A 'AN APPLICATION' -volset 'THE SET' -J -o '" +
                   image + "' '" + (dir / "tree").string() + "' 2>&1; echo $?");
        ASSERT_EQ(made.substr(made.size() - 2), "0\n") << made;
        Load();
    }
    void TearDown() override { std::filesystem::remove_all(dir); }
    void Load() {
        std::ifstream in(image, std::ios::binary);
        // A volume's descriptors start after 16 sectors of 2048 bytes, at byte 32768, and follow
        // one another, so the second read gets sector 17.
        in.seekg(16 * 2048);
        in.read(reinterpret_cast<char*>(pvd), 2048);
        in.read(reinterpret_cast<char*>(svd), 2048);
    }
    void Patch(size_t sector, size_t at, std::initializer_list<uint8_t> bytes) {
        // Opened for reading as well as writing, because output mode alone would truncate the
        // image.
        std::fstream f(image, std::ios::binary | std::ios::in | std::ios::out);
        f.seekp(std::streamoff(sector * 2048 + at));
        for (uint8_t b : bytes)
            f.put(char(b));
        // Closing flushes the bytes to the file; without it Load could read the old ones.
        f.close();
        Load();
    }
    std::string IsoInfo() { return Output("isoinfo -debug -d -i '" + image + "' 2>/dev/null"); }

    std::filesystem::path dir;
    std::string image;
    uint8_t pvd[2048] = {}, svd[2048] = {};
};

} // namespace

TEST_F(Descriptors, PrimaryFieldsAreIsoinfosReading) {
    const std::string text = BuildDescriptorText(pvd, false);
    const std::string info = IsoInfo();
    // The same lookup for isoinfo's output, where spaces follow the label and a newline ends the
    // value.
    auto iso = [&](const std::string& label) {
        const size_t at = info.find(label);
        if (at == std::string::npos) return "<missing " + label + ">";
        const size_t from = info.find_first_not_of(' ', at + label.size());
        return Trimmed(info.substr(from, info.find('\n', from) - from));
    };
    // rfind with position 0 can match only at the very start, so this tests a prefix.
    EXPECT_EQ(text.rfind("Primary Volume Descriptor:\r\n\r\nIdentifier:\t\t\tCD001\r\n"
                         "Version:\t\t\t01\r\n",
                         0),
              0u);
    // Our label on the left, isoinfo's for the same field on the right.
    const std::pair<const char*, const char*> same[] = {
        {"System Identifier:", "System id:"},
        {"Volume Identifier:", "Volume id:"},
        {"Volume Set Identifier:", "Volume set id:"},
        {"Publisher Identifier:", "Publisher id:"},
        {"Data Preparer Identifier:", "Data preparer id:"},
        {"Application Identifier:", "Application id:"},
        {"Volume Size:", "Volume size is:"},
        {"Volume Set Size:", "Volume set size is:"},
        {"Volume Sequence Number:", "Volume set sequence number is:"},
        {"Logical Block Size:", "Logical block size is:"},
        {"Path Table Size:", "Path table size is:"},
        {"L Path Table Location:", "L Path table start:"},
        {"Optional L Path Table Location:", "L Path opt table start:"},
        {"M Path Table Location:", "M Path table start:"},
        {"Optional M Path Table Location:", "M Path opt table start:"},
        {"File Structure Version:", "File structure version:"},
    };
    for (auto [ours, theirs] : same)
        EXPECT_EQ(Trimmed(Field(text, ours)), iso(theirs)) << ours;
    // The root record: isoinfo's extent and size; the creation date's text fields.
    std::istringstream root(iso("Root directory extent:"));
    // isoinfo puts both numbers on one line with a word between them, which is read and dropped.
    std::string extent, sizeWord, size;
    root >> extent >> sizeWord >> size;
    // The tab is part of the label: without it the search would stop at a path table's
    // "Location:", which follows a space.
    EXPECT_EQ(Field(text, "\tLocation:"), extent);
    EXPECT_EQ(Field(text, "\tData Length:"), size);
    std::istringstream created(iso("Creation Date:"));
    std::string y, mo, d, hms;
    // isoinfo gives year, month, day, then the time; ours puts the time first and then
    // month/day/year. The first 8 characters of the time are hh:mm:ss without the fraction.
    created >> y >> mo >> d >> hms;
    EXPECT_EQ(Field(text, "Volume Creation Date & Time:"),
              hms.substr(0, 8) + "  " + mo + "/" + d + "/" + y);
    EXPECT_EQ(Field(text, "\tFile Identifier Length:"), "1");
    // The root directory's identifier is one zero byte, hence the length of 1 above.
    EXPECT_EQ(Field(text, "\tFile Identifier:"), "0h");
    EXPECT_EQ(text.find("Pad:"), std::string::npos); // an odd length has no pad
    EXPECT_EQ(text.find("Volume Flags:"), std::string::npos);
    EXPECT_EQ(Field(text, "\t\tDirectory:"), "1");
    EXPECT_EQ(Field(text, "\t\tExistence:"), "0");
}

TEST_F(Descriptors, SupplementaryAndPatchedBytes) {
    // Joliet: its identifiers as 8-bit text, ending at the first zero byte (of "D" in UCS-2).
    ASSERT_EQ(svd[0], 2);
    // The flag must match the descriptor passed: it selects the heading and the fields a primary
    // descriptor lacks, Volume Flags and Escape Sequences.
    std::string text = BuildDescriptorText(svd, true);
    EXPECT_EQ(text.rfind("Secondary Volume Descriptor:\r\n", 0), 0u);
    EXPECT_EQ(Field(text, "Volume Identifier:"), "");
    EXPECT_EQ(Field(text, "Volume Flags:"), "00h");
    EXPECT_EQ(Field(text, "Escape Sequences:"), "25 2F 45 ");

    // Flags 0x81, an M path table at 00 00 00 13, volume sequence number 0, an even LEN_FI
    // (its pad byte lies past the 34-byte root record: the volume set's "H").
    Patch(17, 7, {0x81});
    // The M path table's location is stored high byte first, so these bytes are 0x13, or 19; read
    // low byte first they would give a huge number.
    Patch(16, 148, {0x00, 0x00, 0x00, 0x13});
    // The number is stored twice, low byte first and then high byte first, so all four bytes are
    // cleared to keep the halves equal. isoinfo prints the 0, while our text leaves the value
    // blank.
    Patch(16, 124, {0x00, 0x00, 0x00, 0x00});
    // The root record starts at byte 156 and its identifier at 156 + 33 = 189. With a length of 2
    // the pad is byte 191, the second of the volume set identifier that starts at 190: the "H" of
    // "THE SET", 72.
    Patch(16, 156 + 32, {2});
    const std::string info = IsoInfo();
    EXPECT_NE(info.find("M Path table start:     19"), std::string::npos) << info;
    EXPECT_NE(info.find("Volume set sequence number is: 0"), std::string::npos) << info;
    // pvd was loaded again by the last Patch, so this text shows all the changes to sector 16.
    text = BuildDescriptorText(pvd, false);
    EXPECT_NE(text.find("M Path Table Location:\t\t19\r\n"), std::string::npos);
    EXPECT_NE(text.find("Volume Sequence Number:\t\r\n"), std::string::npos);
    EXPECT_NE(text.find("\tFile Identifier Length:\t2\r\n\tFile Identifier:\t\t0h\r\n"
                        "\tPad:\t\t72\r\n"),
              std::string::npos);
    EXPECT_NE(BuildDescriptorText(svd, true).find("Volume Flags:\t\t81h\r\n"), std::string::npos);

    // The printed pages: page 1 to the pad, page 2 from the volume set, dates on two lines.
    const auto page1 = DescriptorPage(pvd, false, 1);
    const auto page2 = DescriptorPage(pvd, false, 2);
    EXPECT_EQ(page1.front(), "Identifier:\tCD001");
    // The page ends with a pad line because of the even identifier length patched in above.
    EXPECT_EQ(page1.back(), "\tPad:\t\t72");
    // The printed page keeps the padding that Trimmed removes elsewhere: 7 + 120 = 127 characters.
    EXPECT_EQ(page2.front(), "Volume Set Identifier:\tTHE SET" + std::string(120, ' '));
    EXPECT_EQ(page2.back(), "File Structure Version:\t1");
    // Seven identifiers from the volume set to the bibliographic file, four dates of two lines
    // each, and the file structure version.
    EXPECT_EQ(page2.size(), 7u + 8u + 1u);
}
