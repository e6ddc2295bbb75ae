/*
 * Drives the settings object through real profile files in a temporary folder that each test gets
 * for itself. A test puts raw text into an ini file or starts with none, loads it into a
 * MainFrameSettings, checks the values in memory, saves, and reads the text back. Each helper
 * opens a fresh Profile, so a value passes from step to step through the file and not through a
 * cached object. The password travels apart from the settings, in a fixture member that loads and
 * saves both update. Saving can also alter the settings object it is given, so the order of checks
 * around a save matters.
 */
#include "MainFrameSettings.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include <sys/stat.h>

#include "framework/Profile.h"

namespace fs = std::filesystem;
using rvk::framework::Profile;
using namespace rvk::shell;
using namespace rvk::measure;
using Cost = SettingsPassword::Cost;

namespace {

// The DVD analog single charts are read from the sections that the CD analog records write,
// so after a save and a load they hold those records' values.
MainFrameSettings AfterReload(MainFrameSettings s) {
    // Pairs the two blocks by offset, so the DVD analog charts must stand in the same order as the
    // CD analog ones and must run to the end of the enumeration. A chart added to one block alone
    // would shift the pairs.
    for (size_t i = 0; i < ChartCount - ChartDvdREF; ++i)
        s.SingleCharts[ChartDvdREF + i] = s.SingleCharts[ChartREF + i];
    return s;
}

// Holds the folder and the password that the helpers share. The password outlives a single Load,
// so a test can load, save and load again and follow what happens to it.
class SettingsTest : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp writes the generated name over the X characters, so this must be a writable
        // array and not a pointer to a literal.
        char tmpl[] = "/tmp/rvk-settings-XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir = tmpl;
    }
    void TearDown() override { fs::remove_all(dir); }

    // Replaces the fixture's password as a side effect, so some tests call this and drop the
    // returned settings. It also drops the notice LoadSettings returns; a test that needs the
    // notice calls LoadSettings itself.
    MainFrameSettings Load(const std::string& title = "RVK", int instance = 1) {
        Profile p(title, dir);
        MainFrameSettings s;
        s.LoadSettings(p, instance, password);
        return s;
    }
    // Takes the settings by non-const reference because a save corrects chart ranges in memory.
    // The password can change as well: a plain one is replaced by its protected form.
    void Save(MainFrameSettings& s, const std::string& title = "RVK") {
        Profile p(title, dir);
        ASSERT_TRUE(s.SaveSettings(p, password, Cost::Fast));
    }
    std::string Get(const std::string& section, const std::string& key,
                    const std::string& title = "RVK") {
        // The marker tells an absent key from a key stored with empty text; both would otherwise
        // read as an empty string.
        return Profile(title, dir).GetProfileString(section, key, "<missing>");
    }
    void Put(const std::string& section, const std::string& key, const std::string& value,
             const std::string& title = "RVK") {
        Profile p(title, dir);
        p.WriteProfileString(section, key, value);
        // Flushing here puts the value on disk before the next helper opens its own Profile on the
        // same file.
        ASSERT_TRUE(p.Flush());
    }
    // Gives an empty string when the file does not exist, because a stream that failed to open
    // passes nothing on. An empty result therefore means either no file or an empty one.
    std::string FileText(const std::string& title = "RVK") {
        std::ifstream in(dir + "/" + title + ".ini");
        std::stringstream ss;
        ss << in.rdbuf();
        return ss.str();
    }

    std::string dir;
    std::string password;
};

TEST_F(SettingsTest, AnEmptyProfileLoadsEveryDefault) {
    MainFrameSettings s = Load();
    EXPECT_EQ(FileText(), ""); // nothing is written at load time

    // Matched by position with the expected values below, so an entry added to one array needs its
    // partner at the same place in the other.
    const int options[] = {s.CDSpeed,
                           s.DVDSpeed,
                           s.RVKPort,
                           s.LoaderPort,
                           s.AutoX,
                           s.Append,
                           s.Automation,
                           s.WriteMode,
                           s.PostGapTest,
                           s.DoSignatureTest,
                           s.EnterUser,
                           s.CSVType,
                           s.AutoSavePrompt,
                           s.AutoPrintEnable,
                           s.AutoPrintSummary,
                           s.AutoPrintAllCharts,
                           s.AutoPrintErrorView,
                           s.AutoPrintAnalogView,
                           s.Shake,
                           s.NoReject,
                           s.MaxPages,
                           s.DVDTests,
                           s.CDTests,
                           s.QS,
                           s.BlankTest};
    const int expected[] = {4, 4, 1, 0, 1, 0, 0, 1, 1, 0, 0, 1, 1,
                            0, 0, 0, 0, 0, 0, 0, 1, 1, 0, 0, 0};
    // The index in the message is the only clue to the failing option: "option 20" is MaxPages,
    // counting from 0.
    for (size_t i = 0; i < std::size(options); ++i)
        EXPECT_EQ(options[i], expected[i]) << "option " << i;
    EXPECT_EQ(s.MasterDriveReadCd, 1);
    EXPECT_EQ(s.ChartChannels[0], 1);
    EXPECT_EQ(s.ChartChannels[13], 0);
    EXPECT_EQ(s.RVKSerialNo, "");
    EXPECT_EQ(password, "");
    EXPECT_EQ(s.UserLabels[0], "Label 1");
    EXPECT_EQ(s.UserLabels[9], "Label 10");
    EXPECT_EQ(s.UserValues[9], "");
    EXPECT_EQ(s.UserPrint[4], 0);

    // Limits sit one step past their plain value: upper limits above it, lower limits below it.
    // The step is 0.1 for one-decimal limits, 0.01 for two-decimal ones and 1 for integers, so a
    // plain 50.0 is held as 50.1, 0.60 as 0.59, 100 as 101 and -10.0 as -10.1.
    const AlarmLimits& a = s.AlarmLimits;
    EXPECT_EQ(a.AVBLER, 50.1f);
    EXPECT_EQ(a.AVE22, 0.1f);
    EXPECT_EQ(a.PKBLER, 101);
    EXPECT_EQ(a.PKE12, 401);
    EXPECT_EQ(a.PK10E12, 100.1f);
    EXPECT_EQ(a.TOTE22, 1);
    EXPECT_EQ(a.PKPOE, 801);
    EXPECT_EQ(a.TOTPOE, 51);
    EXPECT_EQ(a.MINI11, 0.59f);
    EXPECT_EQ(a.MINDI3, 0.14f);
    EXPECT_EQ(a.MINREFD9, 17.9f);
    EXPECT_EQ(a.MINBETACD, -10.1f);
    EXPECT_EQ(a.MAXBETA, 15.1f);
    EXPECT_STREQ(a.GRADE, "D");
    EXPECT_STREQ(a.DVDGRADE, "D");

    for (const CalibrationPair& c : s.Calibration.pairs)
        EXPECT_EQ(c, (CalibrationPair{0.0f, 1.0f}));

    // The index goes into each failure message, since the same four checks run for several charts.
    struct Row {
        size_t i;
        float xmax, ymax, ytik;
        int ysmtik;
    };
    const Row mainRows[] = {{ChartBLER, 80, 100, 20, 4},   {ChartE32, 80, 20, 5, 4},
                            {ChartI14, 80, 1.0f, 0.2f, 4}, {ChartJITTER, 80, 60, 20, 4},
                            {ChartPOFB, 5, 10, 2, 1},      {ChartDvdJITTER, 80, 20, 5, 4}};
    for (const Row& r : mainRows) {
        const ChartAxes& c = s.MainCharts[r.i];
        EXPECT_EQ(c.xmax, r.xmax) << r.i;
        EXPECT_EQ(c.ymax, r.ymax) << r.i;
        EXPECT_EQ(c.ytik, r.ytik) << r.i;
        EXPECT_EQ(c.ysmtik, r.ysmtik) << r.i;
    }
    // CD and DVD jitter have different defaults here, 100 with ticks of 20 against 20 with ticks
    // of 5, although both records are read from one section of the file.
    const Row singleRows[] = {{ChartE32, 80, 100, 20, 4},   {ChartREF, 5, 100, 20, 4},
                              {ChartJITTER, 5, 100, 20, 4}, {ChartPOFB, 5, 100, 20, 4},
                              {ChartDvdREF, 5, 100, 20, 4}, {ChartDvdJITTER, 5, 20, 5, 4}};
    for (const Row& r : singleRows) {
        const ChartAxes& c = s.SingleCharts[r.i];
        EXPECT_EQ(c.xmax, r.xmax) << r.i;
        EXPECT_EQ(c.ymax, r.ymax) << r.i;
        EXPECT_EQ(c.ytik, r.ytik) << r.i;
        EXPECT_EQ(c.ysmtik, r.ysmtik) << r.i;
    }
    // The single beta charts cross their axis at -10. The main one starts at -10 too but keeps its
    // intercept at 0, and main-frame intercepts are not written to the file.
    EXPECT_EQ(s.SingleCharts[ChartBETA].yintcpt, -10.0f);
    EXPECT_EQ(s.SingleCharts[ChartDvdBETA].yintcpt, -10.0f);
    EXPECT_EQ(s.MainCharts[ChartBETA].yintcpt, 0.0f);
    EXPECT_EQ(s.MainCharts[ChartBETA].ymin, -10.0f);
    // Charts drawn without a main frame take the same records.
    EXPECT_EQ(MainFrameSettings::DefaultMainCharts(), s.MainCharts);
}

// Starts from defaults, so each expected text is a default turned back into its plain form: AVBLER
// is 50.1 in memory and "50.0" in the file.
TEST_F(SettingsTest, TheFirstSaveWritesThePlainStoredForms) {
    MainFrameSettings s = Load();
    Save(s);
    struct Row {
        const char* section;
        const char* key;
        const char* text;
    };
    // The number of decimals depends on the record: two for the single charts of the analog group
    // (5.00), one for other chart axes (80.0), three for calibration (1.000).
    const Row rows[] = {
        {"ALARMS", "AVBLER", "50.0"},
        {"ALARMS", "AVE22", "0.0"},
        {"ALARMS", "MINI11", "0.60"},
        {"ALARMS", "MINDI3", "0.15"},
        {"ALARMS", "MINREFCD", "60.0"},
        {"ALARMS", "MINBETACD", "-10.0"},
        {"ALARMS", "PKBLER", "100"},
        {"ALARMS", "TOTE22", "0"},
        {"ALARMS", "10PKE12", "100.0"},
        {"ALARMS", "TOTPOE", "50"},
        {"ALARMS", "PKJITTER", "50.0"},
        {"ALARMS", "GRADE", "D"},
        {"MAIN_CHARTS_BLER", "xmax", "80.0"},
        {"MAIN_CHARTS_I14", "ytik", "0.2"},
        {"MAIN_CHARTS_POFB", "ysmtik", "1"},
        {"SINGLE_CHARTS_REF", "xmax", "5.00"},
        {"SINGLE_CHARTS_BETA", "yintcpt", "-10.00"},
        {"SINGLE_CHARTS_PIB", "xintcpt", "0.0"},
        {"OPTIONS", "RVKPort", "1"},
        {"OPTIONS", "AnalogTests", "0"},
        {"OPTIONS", "QS", "0"},
        {"USER", "LABEL9", "Label 10"},
        {"USER", "PRINT0", "0"},
        {"REF", "CDgain", "1.000"},
        {"I14", "DVDoffset", "0.000"},
    };
    for (const Row& r : rows)
        EXPECT_EQ(Get(r.section, r.key), r.text) << r.section << "/" << r.key;

    // Not stored: the main frame's intercepts, the DVD analog main records, the never-written keys.
    const Row absent[] = {{"MAIN_CHARTS_BLER", "xintcpt", ""},
                          {"DRIVE", "RVKSerialNo", ""},
                          {"I11", "DVDGain", ""},
                          {"I14", "CDoffset", ""},
                          {"SETTINGS", "Window Placement", ""},
                          {"OPTIONS", "PASSWORD", ""}};
    // The placement and the password are absent because both are empty after a load from an empty
    // profile, and a save writes no key for either in that case.
    for (const Row& r : absent)
        EXPECT_EQ(Get(r.section, r.key), "<missing>") << r.section << "/" << r.key;
    const std::string text = FileText();
    // Compares raw text because key lookup ignores case. REF spells its key CDgain and the BETA
    // section below spells it CDGain, a difference Get could not show.
    EXPECT_NE(text.find("[REF]\nCDoffset=0.000\nCDgain=1.000\nDVDoffset=0.000\nDVDgain=1.000\n"),
              std::string::npos);
    EXPECT_NE(text.find("[BETA]\nCDoffset=0.000\nCDGain=1.000\nDVDoffset=0.000\nDVDgain=1.000\n"),
              std::string::npos);

    // A reload differs from what was saved in the DVD analog single charts. DVD jitter, for one,
    // was saved while holding a ymax of 20 and returns with the 100 written for CD jitter.
    EXPECT_EQ(Load(), AfterReload(s));
}

// Every key of the profile with a value unlike its default: a save must bring each one back.
TEST_F(SettingsTest, EveryKeyMakesTheRoundTrip) {
    {
        Profile p("RVK", dir);
        int n = 0;
        // The shared counter makes each generated value distinct, so two keys swapped by a load or
        // save would show. The 22 options below use it first; the second limit, AVE11, gets n = 24
        // and so 3 + 1.25 * 24 = "33.0". The steps of 1.25 stay distinct after rounding to one
        // decimal.
        auto num = [&](const char* fmt) {
            char b[32];
            std::snprintf(b, sizeof b, fmt, 3.0 + 1.25 * ++n);
            return std::string(b);
        };
        const char* options[] = {"CDSpeed",
                                 "DVDSpeed",
                                 "AutoX",
                                 "Append",
                                 "Automation",
                                 "WriteMode",
                                 "PostGapTest",
                                 "DoSignatureTest",
                                 "EnterUser",
                                 "CSVType",
                                 "AutoSavePrompt",
                                 "AutoPrintEnable",
                                 "AutoPrintSummary",
                                 "AutoPrintAllCharts",
                                 "AutoPrintErrorView",
                                 "AutoPrintAnalogView",
                                 "Shake",
                                 "NoReject",
                                 "MaxPages",
                                 "DVDTests",
                                 "CDTests",
                                 "AnalogTests"};
        // Gives CDTests 31 and AnalogTests 32. Loading takes the second for CDTests, and a save
        // writes that one value to both keys, so the round trip still holds.
        for (const char* k : options)
            p.WriteProfileInt("OPTIONS", k, 10 + ++n);
        // The ports stay out of the counter because loading clamps them to 4; a larger value would
        // come back changed.
        p.WriteProfileInt("OPTIONS", "RVKPort", 3);
        p.WriteProfileInt("OPTIONS", "LoaderPort", 2);
        p.WriteProfileString("DRIVE", "RVKSerialNo", "ABC123-9");
        for (int i = 0; i < 10; ++i) {
            p.WriteProfileString("USER", "LABEL" + std::to_string(i), "Name " + std::to_string(i));
            // The line break inside the value checks that text spanning lines survives a file
            // format built on lines.
            p.WriteProfileString("USER", "VALUE" + std::to_string(i), "v\r\n" + std::to_string(i));
            p.WriteProfileInt("USER", "PRINT" + std::to_string(i), i % 2);
        }
        const char* f1[] = {"AVBLER",  "AVE11",     "AVE21",      "AVE31",    "AVE12",
                            "AVE22",   "AVE32",     "10PKBLER",   "10PKE11",  "10PKE21",
                            "10PKE31", "10PKE12",   "10PKE22",    "10PKE32",  "AVPIB",
                            "AVPIE",   "AVPIF",     "AVPOB",      "AVPOE",    "AVPOF",
                            "AVUNCR",  "MINREFCD",  "MINREFD5",   "MINREFD9", "PKFE",
                            "PKTE",    "MINBETACD", "MINBETADVD", "MAXBETA",  "PKJITTER"};
        // Each group is written with the decimals a save uses for it, so no digits are lost and
        // the comparison after the second load can be exact.
        for (const char* k : f1)
            p.WriteProfileString("ALARMS", k, num("%.1f"));
        for (const char* k : {"MINI11", "MINI14", "MINCI3", "MINDI3", "MINDLI3"})
            p.WriteProfileString("ALARMS", k, num("%.2f"));
        const char* ints[] = {"PKBLER", "PKE11",  "PKE21",  "PKE31",  "PKE12",  "PKE22",
                              "PKE32",  "TOTE22", "TOTE32", "PKPIB",  "PKPIE",  "PKPIF",
                              "PKPOB",  "PKPOE",  "PKPOF",  "PKUNCR", "TOTPIB", "TOTPIE",
                              "TOTPIF", "TOTPOB", "TOTPOE", "TOTPOF", "TOTUNCR"};
        for (const char* k : ints)
            p.WriteProfileInt("ALARMS", k, 1000 + ++n);
        p.WriteProfileString("ALARMS", "GRADE", "B");
        // The order must match the chart enumeration, because the loop picks the number format by
        // index and later checks compare the first 21 records by index.
        const char* charts[] = {"BLER", "E11", "E21", "E31",  "E12", "E22", "E32",
                                "REF",  "I14", "I3",  "BETA", "FE",  "TE",  "JITTER",
                                "PIB",  "PIE", "PIF", "POB",  "POE", "POF", "POFB"};
        for (int i = 0; i < 21; ++i) {
            std::string m = std::string("MAIN_CHARTS_") + charts[i],
                        sg = std::string("SINGLE_CHARTS_") + charts[i];
            for (const char* k : {"xmin", "ymin", "xmax", "ymax", "xtik", "ytik"})
                p.WriteProfileString(m, k, num("%.1f"));
            // Indexes 7 to 13, REF to JITTER, are the analog charts, whose single-chart axes are
            // stored with two decimals.
            const char* f = (i >= 7 && i <= 13) ? "%.2f" : "%.1f";
            for (const char* k :
                 {"xmin", "ymin", "xmax", "ymax", "xtik", "ytik", "xintcpt", "yintcpt"})
                p.WriteProfileString(sg, k, num(f));
            for (const char* k : {"xsmtik", "ysmtik"}) {
                p.WriteProfileInt(m, k, ++n);
                p.WriteProfileInt(sg, k, ++n);
            }
        }
        // Writes four keys to each section, more than a save does: I11 has no saved DVD gain and
        // I14 no saved CD offset. If a load took such a key, the calibration comparison below
        // would fail, as the value could not come back.
        for (const char* sec : {"REF", "I11", "I14", "I3", "BETA", "JITTER", "FE", "TE"})
            for (const char* k : {"CDoffset", "CDGain", "DVDoffset", "DVDGain"})
                p.WriteProfileString(sec, k, num("%.3f"));
        ASSERT_TRUE(p.Flush());
    }
    MainFrameSettings first = Load();
    MainFrameSettings defaults;
    {
        // Defaults come from loading a profile with no file. The separate password string keeps
        // this load from overwriting the fixture's.
        Profile empty("empty", dir);
        std::string pw;
        defaults.LoadSettings(empty, 1, pw);
    }
    // Spot checks that the values were taken, not defaulted.
    EXPECT_EQ(first.RVKPort, 3);
    EXPECT_EQ(first.RVKSerialNo, "ABC123-9");
    EXPECT_EQ(first.UserValues[3], "v\r\n3");
    EXPECT_STREQ(first.AlarmLimits.GRADE, "B");
    EXPECT_NE(first.AlarmLimits, defaults.AlarmLimits);
    for (size_t i = 0; i < CalibrationCount; ++i)
        EXPECT_NE(first.Calibration[i], defaults.Calibration[i]) << i;
    // Covers the DVD analog charts too, since they take the non-default values of the CD sections.
    // The main charts below stop at 21 because their DVD analog records are not stored.
    for (size_t i = 0; i < ChartCount; ++i)
        EXPECT_NE(first.SingleCharts[i], defaults.SingleCharts[i]) << i;
    for (size_t i = 0; i < 21; ++i)
        EXPECT_NE(first.MainCharts[i], defaults.MainCharts[i]) << i;

    // Save into a fresh tree: only what the save writes can come back.
    first.WindowPlacement.assign(44, 7);
    {
        Profile fresh("RVK2", dir);
        std::string pw;
        // The password is empty here, so the new file gets no PASSWORD key.
        ASSERT_TRUE(first.SaveSettings(fresh, pw, Cost::Fast));
    }
    MainFrameSettings second = Load("RVK2", 2);
    // LoadSettings leaves the placement empty; it has to be fetched through its own reader before
    // the two objects can be equal.
    second.WindowPlacement = MainFrameSettings::ReadWindowPlacement(Profile("RVK2", dir));
    // The groups are compared one by one before the whole object, so a failure names the group
    // that differs.
    EXPECT_EQ(second.AlarmLimits, first.AlarmLimits);
    EXPECT_EQ(second.Calibration, first.Calibration);
    EXPECT_EQ(second.MainCharts, first.MainCharts);
    EXPECT_EQ(second.SingleCharts, first.SingleCharts);
    EXPECT_EQ(second.UserLabels, first.UserLabels);
    EXPECT_EQ(second.UserValues, first.UserValues);
    EXPECT_EQ(second.UserPrint, first.UserPrint);
    second.RVKSerialNo = first.RVKSerialNo; // read, never written
    EXPECT_EQ(second, first);
}

TEST_F(SettingsTest, LimitsAreHeldInComparisonFormAndSavedPlain) {
    struct Row {
        const char* key;
        const char* stored;
        float held;
        const char* saved;
    };
    // Reading skips leading blanks and stops at the first character that is not part of a number,
    // so "  12.5abc" is 12.5. Text with no number, empty text and "nan" end as a plain 0, held as
    // 0.1. Exponents count: "1e3" is 1000, held as 999.99.
    const Row floats[] = {
        {"AVBLER", "50", 50.1f, "50.0"},
        {"MINI11", "0.60", 0.59f, "0.60"},
        {"MINREFCD", "60", 59.9f, "60.0"},
        {"MINBETADVD", "-5", -5.1f, "-5.0"},
        {"PKFE", "  12.5abc", 12.6f, "12.5"},
        {"AVE11", "abc", 0.1f, "0.0"},
        {"AVE21", "", 0.1f, "0.0"},
        {"AVE31", "nan", 0.1f, "0.0"},
        {"MINDLI3", "1e3", 999.99f, "1000.00"},
    };
    for (const Row& r : floats)
        Put("ALARMS", r.key, r.stored);
    struct IntRow {
        const char* key;
        const char* stored;
        int held;
        const char* saved;
    };
    // Bad integers fall back to the default, whereas bad decimals above end as 0. At the top of
    // the range the save must return the stored number: simply taking 1 from the held INT_MAX
    // would write 2147483646.
    const IntRow ints[] = {
        {"PKBLER", "100", 101, "100"},
        {"TOTE22", "2147483647", INT_MAX, "2147483647"}, // saturates, no overflow
        {"TOTE32", "4294967295", 1, "0"},                // -1 as a double word: the default
        {"PKE11", "-1", 51, "50"},                       // negative: the default
        {"PKE21", "lots", 51, "50"},                     // unparsable: the default
        {"TOTPIB", "0", 1, "0"},
    };
    for (const IntRow& r : ints)
        Put("ALARMS", r.key, r.stored);

    MainFrameSettings s = Load();
    const AlarmLimits& a = s.AlarmLimits;
    // Maps key text to the members of this one settings object, so it must stay alive while the
    // pointers are used. A table row without an entry here makes at() throw, which fails the test
    // instead of skipping the row.
    const std::map<std::string, const float*> floatMembers = {
        {"AVBLER", &a.AVBLER},         {"MINI11", &a.MINI11}, {"MINREFCD", &a.MINREFCD},
        {"MINBETADVD", &a.MINBETADVD}, {"PKFE", &a.PKFE},     {"AVE11", &a.AVE11},
        {"AVE21", &a.AVE21},           {"AVE31", &a.AVE31},   {"MINDLI3", &a.MINDLI3}};
    const std::map<std::string, const std::int32_t*> intMembers = {
        {"PKBLER", &a.PKBLER}, {"TOTE22", &a.TOTE22}, {"TOTE32", &a.TOTE32},
        {"PKE11", &a.PKE11},   {"PKE21", &a.PKE21},   {"TOTPIB", &a.TOTPIB}};
    auto floatMember = [&](const char* k) { return *floatMembers.at(k); };
    auto intMember = [&](const char* k) { return *intMembers.at(k); };
    for (const Row& r : floats)
        EXPECT_EQ(floatMember(r.key), r.held) << r.key;
    for (const IntRow& r : ints)
        EXPECT_EQ(intMember(r.key), r.held) << r.key;
    Save(s);
    for (const Row& r : floats)
        EXPECT_EQ(Get("ALARMS", r.key), r.saved) << r.key;
    for (const IntRow& r : ints)
        EXPECT_EQ(Get("ALARMS", r.key), r.saved) << r.key;
    // Loading what was just saved must give the same held values; otherwise limits would drift by
    // a step with each run of the program.
    EXPECT_EQ(Load().AlarmLimits, s.AlarmLimits);
}

TEST_F(SettingsTest, OneGradeKeyFeedsBothLetters) {
    struct Row {
        const char* stored;
        char letter;
    };
    // An empty stored grade means no letter and does not bring back the default D. Longer text is
    // cut to its first character, "Bxyz" to B.
    for (const Row& r : {Row{"C", 'C'}, Row{"", 0}, Row{"Bxyz", 'B'}}) {
        Put("ALARMS", "GRADE", r.stored);
        MainFrameSettings s = Load();
        EXPECT_EQ(s.AlarmLimits.GRADE[0], r.letter) << r.stored;
        EXPECT_EQ(s.AlarmLimits.DVDGRADE[0], r.letter) << r.stored;
        EXPECT_EQ(s.AlarmLimits.GRADE[1], 0);
        s.AlarmLimits.DVDGRADE[0] = 'A'; // the save writes the CD letter
        Save(s);
        // Builds an empty string for no letter, and not a string holding one zero character. Get
        // would return its marker if the key had been dropped, so this also checks that an empty
        // grade is written.
        EXPECT_EQ(Get("ALARMS", "GRADE"), std::string(r.letter ? 1 : 0, r.letter)) << r.stored;
    }
}

TEST_F(SettingsTest, PortsAreClampedAndRVK2DefaultsToTheSecondPort) {
    // No file exists yet, so the instance number alone decides the default port.
    EXPECT_EQ(Load("RVK2", 2).RVKPort, 2);
    EXPECT_EQ(Load("RVK", 1).RVKPort, 1);
    struct Row {
        int stored;
        int rvk;
        int loader;
    };
    // The analyzer port is held within 1 to 4 and the loader port within 0 to 4. A stored 0 thus
    // becomes 1 for the first but stays 0 for the second, and 9 becomes 4 for both.
    for (const Row& r : {Row{0, 1, 0}, Row{9, 4, 4}, Row{-1, 1, 0}, Row{7, 4, 4}, Row{3, 3, 3}}) {
        Put("OPTIONS", "RVKPort", std::to_string(r.stored));
        Put("OPTIONS", "LoaderPort", std::to_string(r.stored));
        MainFrameSettings s = Load();
        EXPECT_EQ(s.RVKPort, r.rvk) << r.stored;
        EXPECT_EQ(s.LoaderPort, r.loader) << r.stored;
    }
    // A stored port wins over the default taken from the instance number.
    Put("OPTIONS", "RVKPort", "1", "RVK2");
    EXPECT_EQ(Load("RVK2", 2).RVKPort, 1);
}

TEST_F(SettingsTest, AnalogTestsWinsOverCDTestsAndBothAreSavedAlike) {
    Put("OPTIONS", "CDTests", "1");
    Put("OPTIONS", "AnalogTests", "2");
    Put("OPTIONS", "QS", "1");
    MainFrameSettings s = Load();
    EXPECT_EQ(s.CDTests, 2);
    EXPECT_EQ(s.QS, 0); // written, not read
    s.QS = 1;
    Save(s);
    EXPECT_EQ(Get("OPTIONS", "CDTests"), "2");
    EXPECT_EQ(Get("OPTIONS", "AnalogTests"), "2");
    EXPECT_EQ(Get("OPTIONS", "QS"), "1");
}

TEST_F(SettingsTest, ChartRangesAreFixedAtLoadAndSave) {
    Put("MAIN_CHARTS_PIB", "xmax", "0.0");
    Put("MAIN_CHARTS_BLER", "xmax", "2.0");
    Put("MAIN_CHARTS_REF", "xmax", "0.05");
    Put("SINGLE_CHARTS_BLER", "xmax", "3.0");
    Put("SINGLE_CHARTS_E11", "xmax", "6.0");
    Put("SINGLE_CHARTS_REF", "xmax", "0.05");
    MainFrameSettings s = Load();
    EXPECT_EQ(s.MainCharts[ChartPIB].xmax, 5.0f);
    EXPECT_EQ(s.MainCharts[ChartREF].xmax, 5.0f);
    EXPECT_EQ(s.MainCharts[ChartBLER].xmax, 2.0f); // CD error rates are fixed at save only
    EXPECT_EQ(s.SingleCharts[ChartREF].xmax, 0.05f);
    EXPECT_EQ(s.SingleCharts[ChartDvdREF].xmax, 0.05f);
    // Set after loading, because a load would already have replaced a stored 0. This exercises the
    // correction made by the save itself.
    s.MainCharts[ChartPOFB].xmax = 0.0f;
    Save(s);
    EXPECT_EQ(s.MainCharts[ChartBLER].xmax, 80.0f); // in memory as well
    EXPECT_EQ(s.SingleCharts[ChartBLER].xmax, 5.0f);
    EXPECT_EQ(s.SingleCharts[ChartREF].xmax, 5.0f);
    EXPECT_EQ(s.SingleCharts[ChartDvdREF].xmax, 0.05f); // never written, never fixed
    EXPECT_EQ(Get("MAIN_CHARTS_BLER", "xmax"), "80.0");
    EXPECT_EQ(Get("MAIN_CHARTS_POFB", "xmax"), "5.0");
    EXPECT_EQ(Get("SINGLE_CHARTS_BLER", "xmax"), "5.0");
    // A range of 6.0 passes through unchanged, which shows that the save replaces short ranges and
    // does not reset each chart.
    EXPECT_EQ(Get("SINGLE_CHARTS_E11", "xmax"), "6.0");
    EXPECT_EQ(Get("SINGLE_CHARTS_REF", "xmax"), "5.00");
}

TEST_F(SettingsTest, TheDvdAnalogSingleChartsShareTheCdSections) {
    Put("SINGLE_CHARTS_JITTER", "ymax", "77");
    Put("SINGLE_CHARTS_I14", "ytik", "0.5");
    MainFrameSettings s = Load();
    EXPECT_EQ(s.SingleCharts[ChartJITTER].ymax, 77.0f);
    EXPECT_EQ(s.SingleCharts[ChartDvdJITTER].ymax, 77.0f);
    EXPECT_EQ(s.SingleCharts[ChartDvdI14].ytik, 0.5f);
    EXPECT_EQ(s.SingleCharts[ChartDvdJITTER].ytik, 5.0f); // its own default where missing
    EXPECT_EQ(s.SingleCharts[ChartJITTER].ytik, 20.0f);
    // This change is meant to be lost: the save writes the CD record to the shared section, so 77
    // must remain in the file.
    s.SingleCharts[ChartDvdJITTER].ymax = 1.0f;
    Save(s);
    EXPECT_EQ(Get("SINGLE_CHARTS_JITTER", "ymax"), "77.00");
}

TEST_F(SettingsTest, AHandMadeFileInOtherLettersLoads) {
    // The unnamed stream closes at the end of this statement, so the text is on disk before the
    // load below.
    std::ofstream(dir + "/RVK.ini") << "[options]\ncdspeed=2\nRVKPORT = 3\nanalogtests=1\n"
                                       "[Alarms]\navbler=40\n10pke12 = 77.5\ngrade=a\ntote22=5\n"
                                       "[main_charts_pib]\nXMAX=0.0\nYmax=150\n"
                                       "[Ref]\ncdGAIN=1.5\ndvdOFFSET=-0.25\n"
                                       "[user]\nlabel0=Customer\nprint0=1\n"
                                       "[drive]\nrvkserialno=XY7788\n";
    MainFrameSettings s = Load();
    EXPECT_EQ(s.CDSpeed, 2);
    EXPECT_EQ(s.RVKPort, 3);
    EXPECT_EQ(s.CDTests, 1);
    EXPECT_EQ(s.AlarmLimits.AVBLER, 40.1f);
    EXPECT_EQ(s.AlarmLimits.PK10E12, 77.6f);
    // Key names are matched without regard to case, but a value keeps its own: the grade stays a
    // small a.
    EXPECT_EQ(s.AlarmLimits.GRADE[0], 'a');
    EXPECT_EQ(s.AlarmLimits.TOTE22, 6);
    EXPECT_EQ(s.MainCharts[ChartPIB].xmax, 5.0f);
    EXPECT_EQ(s.MainCharts[ChartPIB].ymax, 150.0f);
    EXPECT_EQ(s.Calibration[CalCdREF].gain, 1.5f);
    EXPECT_EQ(s.Calibration[CalDvdREF].offset, -0.25f);
    EXPECT_EQ(s.UserLabels[0], "Customer");
    EXPECT_EQ(s.UserPrint[0], 1);
    EXPECT_EQ(s.RVKSerialNo, "XY7788");

    s.Calibration[CalCdREF].gain = 2.0f;
    Save(s);
    // The save's "CDgain" reaches the hand-written "cdGAIN": one key, the new value.
    const std::string text = FileText();
    const size_t ref = text.find("[Ref]\n");
    ASSERT_NE(ref, std::string::npos);
    // Cuts the text from this header up to the line break before the next one. Comparing the whole
    // section also catches a duplicate key, which a lookup by name would hide.
    const std::string section = text.substr(ref, text.find("\n[", ref) - ref);
    // Keys already in the file keep their spelling and place and get new values; keys that were
    // missing are added after them in the program's spelling.
    EXPECT_EQ(section, "[Ref]\ncdGAIN=2.000\ndvdOFFSET=-0.250\nCDoffset=0.000\nDVDgain=1.000\n");
    EXPECT_EQ(Load(), AfterReload(s));
}

TEST_F(SettingsTest, TheTwoProgramsKeepSeparateTrees) {
    MainFrameSettings one = Load("RVK", 1);
    MainFrameSettings two = Load("RVK2", 2);
    Save(two, "RVK2");
    // The whole text is kept for comparison, so any write to the second program's file shows, not
    // just a change to the one limit edited below.
    const std::string before = FileText("RVK2");
    one.AlarmLimits.PKBLER = 51;
    Save(one, "RVK");
    EXPECT_EQ(Get("ALARMS", "PKBLER", "RVK"), "50");
    EXPECT_EQ(Get("ALARMS", "PKBLER", "RVK2"), "100");
    EXPECT_EQ(FileText("RVK2"), before);
    EXPECT_EQ(Load("RVK2", 2).AlarmLimits.PKBLER, 101);
}

TEST_F(SettingsTest, APlainPasswordIsAcceptedAndSavedProtected) {
    Put("OPTIONS", "PASSWORD", "Secret7");
    MainFrameSettings s = Load();
    // A plain password stays plain in memory after a load; the conversion happens at the save.
    ASSERT_EQ(password, "Secret7");
    EXPECT_TRUE(SettingsPassword::Verify(password, "Secret7"));
    EXPECT_FALSE(SettingsPassword::Verify(password, "secret7"));
    Save(s);
    EXPECT_TRUE(SettingsPassword::IsProtected(password)); // in memory too
    EXPECT_EQ(FileText().find("Secret7"), std::string::npos);
    const std::string stored = Get("OPTIONS", "PASSWORD");
    EXPECT_EQ(stored, password);
    // Loaded for its effect on the password member, which now comes from the protected text in the
    // file.
    Load();
    EXPECT_TRUE(SettingsPassword::Verify(password, "Secret7"));
    EXPECT_FALSE(SettingsPassword::Verify(password, "SECRET7"));
    Save(s);
    EXPECT_EQ(Get("OPTIONS", "PASSWORD"), stored); // a protected value is kept, not rehashed
}

TEST_F(SettingsTest, WithNoPasswordInMemoryTheSaveLeavesAnInstalledOneAlone) {
    MainFrameSettings s = Load();
    ASSERT_EQ(password, "");
    const std::string installed = SettingsPassword::Protect("Later", Cost::Fast);
    // Written after the load, so the file has a password while memory has none. An empty password
    // in memory must not be saved as a removal.
    Put("OPTIONS", "PASSWORD", installed); // set while the program ran
    Save(s);
    EXPECT_EQ(Get("OPTIONS", "PASSWORD"), installed);
    EXPECT_EQ(password, "");
}

TEST_F(SettingsTest, APasswordThatCannotBeTrustedIsIgnoredAndTheOperatorTold) {
    const std::string digest = SettingsPassword::Protect("Secret7", Cost::Fast);
    std::string hostile = digest;
    // Raises a cost figure in an otherwise valid digest. The search must find the text: replace
    // throws when given the position of a failed search.
    hostile.replace(hostile.find("m=8,t=1"), 7, "m=8,t=200");
    const std::string path = dir + "/RVK.ini";
    // An empty reason marks the case in which the password is accepted and no notice appears.
    struct Case {
        const char* name;
        std::string stored;
        mode_t mode;
        std::string why;
        std::string savedAfter; // the file's PASSWORD after a save
    };
    // The two refusals end differently in the file. The entry from a file others could write to is
    // emptied by the save, while the one that costs too much is left as it stands.
    const Case cases[] = {
        {"writable by others", digest, 0666, "other users can change it", ""},
        {"dearer than the program's own", hostile, 0600,
         "checking it would take more work than RVK allows", hostile},
        {"sound", digest, 0600, "", digest},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Put("OPTIONS", "PASSWORD", c.stored);
        // The mode is set after the write, since a save leaves the file at 0600, and before the
        // Profile below opens it.
        ASSERT_EQ(chmod(path.c_str(), c.mode), 0);
        Profile p("RVK", dir);
        MainFrameSettings s;
        const std::string notice = s.LoadSettings(p, 1, password);
        if (c.why.empty()) {
            EXPECT_EQ(notice, "");
            EXPECT_EQ(password, c.stored);
        } else {
            EXPECT_EQ(notice, "The settings password in " + path + " is ignored: " + c.why +
                                  ".\nSet one with the command: rvk-setpassword RVK");
            EXPECT_EQ(password, "");
        }
        ASSERT_TRUE(s.SaveSettings(p, password, Cost::Fast));
        EXPECT_EQ(Get("OPTIONS", "PASSWORD"), c.savedAfter);
        // Saving narrows the file to its owner, so even the case that began at 0666 ends at 0600.
        EXPECT_EQ(fs::status(path).permissions(), fs::perms::owner_read | fs::perms::owner_write);
    }
}

TEST_F(SettingsTest, AProfileThatCannotBeReadIsToldAndNeverSaved) {
    // A folder in place of the file makes reading fail for any user; removed read permission would
    // not stop root.
    fs::create_directory(dir + "/RVK.ini");
    Profile p("RVK", dir);
    MainFrameSettings s;
    EXPECT_EQ(s.LoadSettings(p, 1, password),
              "The settings file " + dir +
                  "/RVK.ini cannot be read: it is a folder.\nRVK runs on the default settings "
                  "and does not save them.");
    EXPECT_EQ(s.CDSpeed, 4);
    // The save must report failure and leave the folder in place, so defaults used as a stopgap do
    // not replace settings that could not be read.
    EXPECT_FALSE(s.SaveSettings(p, password, Cost::Fast));
    EXPECT_TRUE(fs::is_directory(dir + "/RVK.ini"));
}

TEST_F(SettingsTest, TheWindowPlacementIsReadOnlyWhenWhole) {
    MainFrameSettings s = Load();
    // Bytes 0 to 43 all differ, so a lost, repeated or reordered byte breaks the comparison.
    for (int i = 0; i < 44; ++i)
        s.WindowPlacement.push_back(static_cast<std::uint8_t>(i));
    Save(s);
    EXPECT_EQ(MainFrameSettings::ReadWindowPlacement(Profile("RVK", dir)), s.WindowPlacement);
    // Two well-formed bytes are too few. The reader must return nothing, not a partial placement.
    Put("SETTINGS", "Window Placement", "hex:0102");
    EXPECT_TRUE(MainFrameSettings::ReadWindowPlacement(Profile("RVK", dir)).empty());
}

} // namespace
