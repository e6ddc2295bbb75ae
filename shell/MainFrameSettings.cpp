/*
 * Moves the operator settings between a MainFrameSettings object and a profile, section by
 * section, mostly by walking tables that pair a key with a member and a default. Loading turns
 * text into numbers without regard to the user's locale, replaces some out-of-range values and
 * shifts alarm limits into their comparison form; saving shifts them back and prints them with
 * fixed decimals. The chart defaults are built once and shared by loading and by
 * DefaultMainCharts. The password is handled apart from the tables, because it may be dropped at
 * load and is replaced by its protected form at save.
 */
#include "MainFrameSettings.h"

#include <cfloat>
#include <climits>
#include <clocale>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include <locale.h>

#include "framework/Profile.h"

namespace rvk::shell {
using namespace rvk::measure;
namespace {

using rvk::framework::Profile;

// Numbers in the profile are C-locale text whatever the user's locale.
locale_t CLocale() {
    // Created on the first call and kept until the program ends, so callers must not free it.
    static locale_t loc = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(0));
    return loc;
}

// The standard text-to-number conversion: leading blanks skipped, the longest numeric prefix
// taken, no number gives 0. A hand-edited "nan" or "inf" also gives 0, so no limit or axis
// becomes a value that every comparison misses.
double ParseDouble(const std::string& text) {
    // Text beyond the range of a double, such as 1e999, comes back as infinity and so also gives
    // 0. 1e300 is still finite and is left for ToFloat to limit.
    double d = strtod_l(text.c_str(), nullptr, CLocale());
    return std::isfinite(d) ? d : 0.0;
}

// Converting a double outside the float range is undefined in C++, so it is cut to the nearest end
// first: 1e300 becomes FLT_MAX.
float ToFloat(double d) {
    if (d > FLT_MAX) return FLT_MAX;
    if (d < -FLT_MAX) return -FLT_MAX;
    return static_cast<float>(d);
}

// snprintf takes no locale argument, so the calling thread's locale is switched around it and must
// be put back before returning. The longest text used here, a double with three decimals, needs at
// most 314 characters, so the buffer does not cut it.
std::string Format(const char* format, double value) {
    char buf[512];
    locale_t old = uselocale(CLocale());
    std::snprintf(buf, sizeof buf, format, value);
    uselocale(old);
    return buf;
}

// Shortest text that reads back as the same float: the default of a missing key.
std::string DefaultText(float value) {
    return Format("%.9g", value);
}

// The default travels as text through the same parser as a stored value and comes back unchanged:
// 0.2f becomes "0.200000003" and reads as 0.2f again. Stored text that is no number gives 0, not
// def.
float ReadFloat(const Profile& p, const std::string& section, const char* key, float def) {
    return ToFloat(ParseDouble(p.GetProfileString(section, key, DefaultText(def))));
}

// The single-precision constants, added in double precision.
const double kTenth = static_cast<double>(0.1f);
// ToComparison and ToPlain must use the same two constants, or a limit would drift a little at
// each load and save.
const double kHundredth = static_cast<double>(0.01f);

// ---- alarm limits ------------------------------------------------------------------------

using Form = LimitForm;

// The default is text so that it takes the same path as a stored value. The form decides both the
// shift applied at load and the decimals written at save.
struct FloatLimit {
    const char* key;
    float AlarmLimits::*member;
    const char* def;
    Form form;
};

// The default is the plain count, before 1 is added. It stands in for a missing key and for a
// negative stored count.
struct IntLimit {
    const char* key;
    std::int32_t AlarmLimits::*member;
    int def;
};

using A = AlarmLimits;

// LoadAlarms and SaveAlarms both walk this table, so a new limit needs only a row here and its
// member. Keys that begin with a digit have differently spelled members, since a C++ name cannot
// start with one.
const FloatLimit kFloatLimits[] = {
    {"AVBLER", &A::AVBLER, "50", Form::Max},
    {"AVE11", &A::AVE11, "50", Form::Max},
    {"AVE21", &A::AVE21, "25", Form::Max},
    {"AVE31", &A::AVE31, "25", Form::Max},
    {"AVE12", &A::AVE12, "25", Form::Max},
    {"AVE22", &A::AVE22, "0", Form::Max},
    {"AVE32", &A::AVE32, "0", Form::Max},
    {"10PKBLER", &A::PK10BLER, "50", Form::Max},
    {"10PKE11", &A::PK10E11, "50", Form::Max},
    {"10PKE21", &A::PK10E21, "25", Form::Max},
    {"10PKE31", &A::PK10E31, "25", Form::Max},
    {"10PKE12", &A::PK10E12, "100", Form::Max},
    {"10PKE22", &A::PK10E22, "0", Form::Max},
    {"10PKE32", &A::PK10E32, "0", Form::Max},
    {"AVPIB", &A::AVPIB, "50", Form::Max},
    {"AVPIE", &A::AVPIE, "50", Form::Max},
    {"AVPIF", &A::AVPIF, "25", Form::Max},
    {"AVPOB", &A::AVPOB, "25", Form::Max},
    {"AVPOE", &A::AVPOE, "25", Form::Max},
    {"AVPOF", &A::AVPOF, "0", Form::Max},
    {"AVUNCR", &A::AVUNCR, "0", Form::Max},
    {"MINREFCD", &A::MINREFCD, "60", Form::Min01},
    {"MINREFD5", &A::MINREFD5, "45", Form::Min01},
    {"MINREFD9", &A::MINREFD9, "18", Form::Min01},
    {"MINI11", &A::MINI11, "0.60", Form::Min001},
    {"MINI14", &A::MINI14, "0.60", Form::Min001},
    {"MINCI3", &A::MINCI3, "0.30", Form::Min001},
    {"MINDI3", &A::MINDI3, "0.15", Form::Min001},
    {"MINDLI3", &A::MINDLI3, "0.20", Form::Min001},
    {"PKFE", &A::PKFE, "200", Form::Max},
    {"PKTE", &A::PKTE, "200", Form::Max},
    {"MINBETACD", &A::MINBETACD, "-10", Form::Min01},
    {"MINBETADVD", &A::MINBETADVD, "-5", Form::Min01},
    {"MAXBETA", &A::MAXBETA, "15", Form::Max},
    {"PKJITTER", &A::PKJITTER, "50", Form::Max},
};

// Defaults are plain counts: PKBLER's 100 is held in memory as 101.
const IntLimit kIntLimits[] = {
    {"PKBLER", &A::PKBLER, 100}, {"PKE11", &A::PKE11, 50},    {"PKE21", &A::PKE21, 50},
    {"PKE31", &A::PKE31, 50},    {"PKE12", &A::PKE12, 400},   {"PKE22", &A::PKE22, 0},
    {"PKE32", &A::PKE32, 0},     {"TOTE22", &A::TOTE22, 0},   {"TOTE32", &A::TOTE32, 0},
    {"PKPIB", &A::PKPIB, 100},   {"PKPIE", &A::PKPIE, 100},   {"PKPIF", &A::PKPIF, 50},
    {"PKPOB", &A::PKPOB, 400},   {"PKPOE", &A::PKPOE, 800},   {"PKPOF", &A::PKPOF, 0},
    {"PKUNCR", &A::PKUNCR, 0},   {"TOTPIB", &A::TOTPIB, 50},  {"TOTPIE", &A::TOTPIE, 50},
    {"TOTPIF", &A::TOTPIF, 25},  {"TOTPOB", &A::TOTPOB, 25},  {"TOTPOE", &A::TOTPOE, 50},
    {"TOTPOF", &A::TOTPOF, 0},   {"TOTUNCR", &A::TOTUNCR, 0},
};

// A negative count (or 4294967295, which reads as -1) is no limit anyone meant: it takes the
// key's default. The + 1 saturates, so the largest count stays the largest limit.
std::int32_t IntToComparison(int stored, int def) {
    // With a default of 100, a stored -5 becomes 100 and then 101, while a stored 50 becomes 51.
    // INT_MAX is returned as it is because adding 1 would overflow.
    if (stored < 0) stored = def;
    return stored == INT_MAX ? INT_MAX : stored + 1;
}

// Undoes IntToComparison for the save. INT_MAX stays put because it may stand for a saturated
// limit, so a stored 2147483646 is written back as 2147483647. INT_MIN stays put because
// subtracting 1 would overflow.
int IntToPlain(std::int32_t comparison) {
    if (comparison == INT_MAX || comparison == INT_MIN) return comparison;
    return comparison - 1;
}

} // namespace

float ToComparison(double plain, LimitForm form) {
    switch (form) {
    case LimitForm::Max:
        return ToFloat(plain + kTenth);
    case LimitForm::Min01:
        return ToFloat(plain - kTenth);
    case LimitForm::Min001:
        return ToFloat(plain - kHundredth);
    }
    // Reached only with a value that is none of the three enumerators.
    return 0;
}

// The result carries the float's rounding error: a plain 50 is held as about 50.0999985 and comes
// back as about 49.999997. It stays a double here, and the fixed decimals of the save round it to
// "50.0".
double ToPlain(float comparison, LimitForm form) {
    switch (form) {
    case LimitForm::Max:
        return static_cast<double>(comparison) - kTenth;
    case LimitForm::Min01:
        return static_cast<double>(comparison) + kTenth;
    case LimitForm::Min001:
        return static_cast<double>(comparison) + kHundredth;
    }
    return 0;
}

// Narrowed to float so that PageComparison can compare it exactly with the float a page holds.
float PagePlain(float comparison, LimitForm form) {
    return ToFloat(ToPlain(comparison, form));
}

// The exact comparison is intended: an unedited page value is the very float PagePlain produced.
// Converting it again could land on a neighbouring float and make an untouched limit look changed.
// shownFrom must therefore be the limit the page was filled from.
float PageComparison(float plain, float shownFrom, LimitForm form) {
    return plain == PagePlain(shownFrom, form) ? shownFrom : ToComparison(plain, form);
}

namespace {

void LoadAlarms(const Profile& p, AlarmLimits& a) {
    const std::string sec = "ALARMS";
    // A key whose text is no number counts as a plain 0 before the shift, so a maximum becomes 0.1
    // rather than its default.
    for (const FloatLimit& l : kFloatLimits)
        a.*l.member = ToComparison(ParseDouble(p.GetProfileString(sec, l.key, l.def)), l.form);
    for (const IntLimit& l : kIntLimits)
        a.*l.member = IntToComparison(p.GetProfileInt(sec, l.key, l.def), l.def);
    // One key feeds both grade letters.
    std::string grade = p.GetProfileString(sec, "GRADE", "D");
    // Only the first character counts. Empty text stores 0, which leaves the grade an empty
    // string.
    a.GRADE[0] = grade.empty() ? 0 : grade[0];
    a.GRADE[1] = 0;
    grade = p.GetProfileString(sec, "GRADE", "D");
    a.DVDGRADE[0] = grade.empty() ? 0 : grade[0];
    a.DVDGRADE[1] = 0;
}

void SaveAlarms(Profile& p, const AlarmLimits& a) {
    const std::string sec = "ALARMS";
    // The decimals match the size of the shift: 0.59 held in memory is written as "0.60" with two,
    // 50.1 as "50.0" with one. Finer digits of a limit are lost in the file.
    for (const FloatLimit& l : kFloatLimits)
        p.WriteProfileString(
            sec, l.key,
            Format(l.form == Form::Min001 ? "%.2f" : "%.1f", ToPlain(a.*l.member, l.form)));
    for (const IntLimit& l : kIntLimits)
        p.WriteProfileInt(sec, l.key, IntToPlain(a.*l.member));
    // A grade of 0 gives a string of length zero, which loads as 0 again. DVDGRADE has no key of
    // its own, as loading fills both from this one.
    p.WriteProfileString(sec, "GRADE", std::string(a.GRADE[0] ? 1 : 0, a.GRADE[0]));
}

// ---- charts ------------------------------------------------------------------------------

constexpr const char* kChartNames[ChartCount] = {
    "BLER", "E11", "E21", "E31",    "E12",  "E22", "E32", "REF",    "I14", "I3",
    "BETA", "FE",  "TE",  "JITTER", "PIB",  "PIE", "PIF", "POB",    "POE", "POF",
    "POFB", "REF", "I14", "I3",     "BETA", "FE",  "TE",  "JITTER",
};

constexpr std::size_t kStoredCharts = 21;   // records 0-20 have sections of their own
constexpr std::size_t kDvdAnalogFirst = 21; // 21-27 mirror the sections of 7-13
// Names 21-27 repeat names 7-13, so MainSection(21) and MainSection(7) are the same section. Loops
// that write must stop at kStoredCharts, or the later record would overwrite the earlier one.
constexpr std::size_t kAnalogFirst = 7;

// yintcpt comes last, so a chart that sets it must also spell out xsmtik and ysmtik, as the single
// BETA chart does.
ChartAxes Axes(float xmin, float ymin, float xmax, float ymax, float xtik, float ytik,
               int xsmtik = 4, int ysmtik = 4, float yintcpt = 0) {
    ChartAxes c;
    c.xmin = xmin;
    c.ymin = ymin;
    c.xmax = xmax;
    c.ymax = ymax;
    c.xtik = xtik;
    c.ytik = ytik;
    c.xintcpt = 0;
    c.yintcpt = yintcpt;
    c.xsmtik = xsmtik;
    c.ysmtik = ysmtik;
    return c;
}

struct ChartDefaults {
    MainCharts main;
    SingleCharts single;
};

// Built on the first call and unchanged afterwards, so callers may keep the reference.
const ChartDefaults& Defaults() {
    static const ChartDefaults d = [] {
        ChartDefaults r;
        const ChartAxes cd = Axes(0, 0, 80, 100, 10, 20);
        // Relies on the enumerators from ChartBLER to ChartE22 being consecutive. ChartE32 is set
        // apart because its main chart has a smaller y range.
        for (std::size_t i = ChartBLER; i <= ChartE22; ++i)
            r.main[i] = r.single[i] = cd;
        r.main[ChartE32] = Axes(0, 0, 80, 20, 10, 5);
        r.single[ChartE32] = cd;
        r.main[ChartREF] = Axes(0, 0, 80, 100, 1, 20);
        r.single[ChartREF] = Axes(0, 0, 5, 100, 1, 20);
        r.main[ChartI14] = r.main[ChartI3] = Axes(0, 0, 80, 1.0f, 1, 0.2f);
        r.single[ChartI14] = r.single[ChartI3] = Axes(0, 0, 5, 1.0f, 1, 0.2f);
        r.main[ChartBETA] = Axes(0, -10, 80, 20, 1, 5);
        r.single[ChartBETA] = Axes(0, -10, 5, 20, 1, 5, 4, 4, -10);
        r.main[ChartFE] = r.main[ChartTE] = Axes(0, 0, 80, 300, 1, 75);
        r.single[ChartFE] = r.single[ChartTE] = Axes(0, 0, 5, 300, 1, 75);
        r.main[ChartJITTER] = Axes(0, 0, 80, 60, 1, 20);
        r.single[ChartJITTER] = Axes(0, 0, 5, 100, 1, 20);
        const ChartAxes wide = Axes(0, 0, 5, 100, 1, 20);
        r.main[ChartPIB] = r.main[ChartPIE] = r.single[ChartPIB] = r.single[ChartPIE] = wide;
        r.main[ChartPIF] = Axes(0, 0, 5, 20, 1, 5);
        r.single[ChartPIF] = wide;
        r.main[ChartPOB] = r.main[ChartPOE] = r.single[ChartPOB] = r.single[ChartPOE] =
            Axes(0, 0, 5, 200, 1, 50);
        r.main[ChartPOF] = Axes(0, 0, 5, 20, 1, 5);
        r.single[ChartPOF] = wide;
        r.main[ChartPOFB] = Axes(0, 0, 5, 10, 1, 2, 4, 1);
        r.single[ChartPOFB] = wide;
        // The DVD analog charts start as the CD analog ones, except that jitter uses the
        // narrower range. The main records are not stored; the DVD analog view fills them.
        for (std::size_t i = 0; i < ChartCount - kDvdAnalogFirst; ++i) {
            // Must follow the assignments to records 7-13, which it copies: 21 takes 7 and 27
            // takes 13.
            r.main[kDvdAnalogFirst + i] = r.main[kAnalogFirst + i];
            r.single[kDvdAnalogFirst + i] = r.single[kAnalogFirst + i];
        }
        // Replaces the copied jitter ranges, 60 in the main chart and 100 in the single one, with
        // 20 for both. The x axis stays as copied.
        r.main[ChartDvdJITTER].ymax = r.single[ChartDvdJITTER].ymax = 20;
        r.main[ChartDvdJITTER].ytik = r.single[ChartDvdJITTER].ytik = 5;
        return r;
    }();
    return d;
}

std::string MainSection(std::size_t i) {
    return std::string("MAIN_CHARTS_") + kChartNames[i];
}
std::string SingleSection(std::size_t i) {
    return std::string("SINGLE_CHARTS_") + kChartNames[i];
}

void LoadMainChart(const Profile& p, std::size_t i, ChartAxes& c, const ChartAxes& def) {
    const std::string sec = MainSection(i);
    c = def; // the intercepts are neither loaded nor saved
    c.xmin = ReadFloat(p, sec, "xmin", def.xmin);
    c.ymin = ReadFloat(p, sec, "ymin", def.ymin);
    c.xmax = ReadFloat(p, sec, "xmax", def.xmax);
    // From chart 7 on, an xmax of 0, which unreadable text also gives, would leave almost no x
    // range, so 5 is used. Charts 0-6 keep what was read until SaveMainChart checks them.
    if (i >= kAnalogFirst && c.xmax < 0.1f) c.xmax = 5.0f;
    c.ymax = ReadFloat(p, sec, "ymax", def.ymax);
    c.xtik = ReadFloat(p, sec, "xtik", def.xtik);
    c.ytik = ReadFloat(p, sec, "ytik", def.ytik);
    c.xsmtik = p.GetProfileInt(sec, "xsmtik", def.xsmtik);
    c.ysmtik = p.GetProfileInt(sec, "ysmtik", def.ysmtik);
}

// Takes the section name instead of an index because charts 21-27 read the sections of 7-13 with
// defaults of their own. Unlike the main charts, it reads the intercepts and leaves xmax as
// stored.
void LoadSingleChart(const Profile& p, const std::string& sec, ChartAxes& c, const ChartAxes& def) {
    c.xmin = ReadFloat(p, sec, "xmin", def.xmin);
    c.ymin = ReadFloat(p, sec, "ymin", def.ymin);
    c.xmax = ReadFloat(p, sec, "xmax", def.xmax);
    c.ymax = ReadFloat(p, sec, "ymax", def.ymax);
    c.xtik = ReadFloat(p, sec, "xtik", def.xtik);
    c.ytik = ReadFloat(p, sec, "ytik", def.ytik);
    c.xintcpt = ReadFloat(p, sec, "xintcpt", def.xintcpt);
    c.yintcpt = ReadFloat(p, sec, "yintcpt", def.yintcpt);
    c.xsmtik = p.GetProfileInt(sec, "xsmtik", def.xsmtik);
    c.ysmtik = p.GetProfileInt(sec, "ysmtik", def.ysmtik);
}

// The record is not const: a corrected xmax also changes the chart in memory, so memory and file
// agree on it. In charts 0-6 an xmax of 4.9 becomes 80 while 5.0 stays; in later ones only values
// below 0.1 are replaced, by 5.
void SaveMainChart(Profile& p, std::size_t i, ChartAxes& c) {
    if (i < kAnalogFirst) {
        if (c.xmax < 5.0f) c.xmax = 80.0f;
    } else if (c.xmax < 0.1f) {
        c.xmax = 5.0f;
    }
    const std::string sec = MainSection(i);
    p.WriteProfileString(sec, "xmin", Format("%.1f", c.xmin));
    p.WriteProfileString(sec, "ymin", Format("%.1f", c.ymin));
    p.WriteProfileString(sec, "xmax", Format("%.1f", c.xmax));
    p.WriteProfileString(sec, "ymax", Format("%.1f", c.ymax));
    p.WriteProfileString(sec, "xtik", Format("%.1f", c.xtik));
    p.WriteProfileString(sec, "ytik", Format("%.1f", c.ytik));
    p.WriteProfileInt(sec, "xsmtik", c.xsmtik);
    p.WriteProfileInt(sec, "ysmtik", c.ysmtik);
}

// Differs from SaveMainChart in charts 0-6, where an xmax below 5 is raised to 5 instead of 80.
void SaveSingleChart(Profile& p, std::size_t i, ChartAxes& c) {
    if (i < kAnalogFirst) {
        if (c.xmax < 5.0f) c.xmax = 5.0f;
    } else if (c.xmax < 0.1f) {
        c.xmax = 5.0f;
    }
    // Charts 7-13 include ranges as small as 0 to 1, so they get two decimals: a ytik of 0.25
    // survives here but would lose a digit with one.
    const char* f = (i >= kAnalogFirst && i < ChartPIB) ? "%.2f" : "%.1f";
    const std::string sec = SingleSection(i);
    p.WriteProfileString(sec, "xmin", Format(f, c.xmin));
    p.WriteProfileString(sec, "ymin", Format(f, c.ymin));
    p.WriteProfileString(sec, "xmax", Format(f, c.xmax));
    p.WriteProfileString(sec, "ymax", Format(f, c.ymax));
    p.WriteProfileString(sec, "xtik", Format(f, c.xtik));
    p.WriteProfileString(sec, "ytik", Format(f, c.ytik));
    p.WriteProfileString(sec, "xintcpt", Format(f, c.xintcpt));
    p.WriteProfileString(sec, "yintcpt", Format(f, c.yintcpt));
    p.WriteProfileInt(sec, "xsmtik", c.xsmtik);
    p.WriteProfileInt(sec, "ysmtik", c.ysmtik);
}

// ---- calibration -------------------------------------------------------------------------

constexpr int kNone = -1;

// Ties one profile section to its CD and DVD records. An index of kNone means the section has no
// such record, and the matching gain key is then null.
struct CalSection {
    const char* name;
    int cd;
    int dvd;
    const char* cdGainKey; // the spelling the save uses
    const char* dvdGainKey;
};

const CalSection kCalSections[] = {
    {"REF", CalCdREF, CalDvdREF, "CDgain", "DVDgain"},
    {"I11", CalCdI11, kNone, "CDgain", nullptr},
    {"I14", kNone, CalDvdI14, nullptr, "DVDgain"},
    {"I3", CalCdI3, CalDvdI3, "CDgain", "DVDgain"},
    {"BETA", CalCdBETA, CalDvdBETA, "CDGain", "DVDgain"},
    {"JITTER", CalCdJITTER, CalDvdJITTER, "CDGain", "DVDGain"},
    {"FE", CalCdFE, CalDvdFE, "CDGain", "DVDGain"},
    {"TE", CalCdTE, CalDvdTE, "CDGain", "DVDGain"},
};

// The kNone tests guard the indexing, since -1 is no valid index into cal. A missing offset loads
// as 0 and a missing gain as 1.
void LoadCalibration(const Profile& p, Calibration& cal) {
    for (const CalSection& s : kCalSections) {
        if (s.cd != kNone) {
            cal[s.cd].offset = ToFloat(ParseDouble(p.GetProfileString(s.name, "CDoffset", "0")));
            cal[s.cd].gain = ToFloat(ParseDouble(p.GetProfileString(s.name, "CDGain", "1")));
        }
        if (s.dvd != kNone) {
            cal[s.dvd].offset = ToFloat(ParseDouble(p.GetProfileString(s.name, "DVDoffset", "0")));
            cal[s.dvd].gain = ToFloat(ParseDouble(p.GetProfileString(s.name, "DVDGain", "1")));
        }
    }
}

// Three decimals are kept, so a gain of 1.23456 is written as 1.235 and has that value after the
// next load.
void SaveCalibration(Profile& p, const Calibration& cal) {
    for (const CalSection& s : kCalSections) {
        if (s.cd != kNone) {
            p.WriteProfileString(s.name, "CDoffset", Format("%.3f", cal[s.cd].offset));
            p.WriteProfileString(s.name, s.cdGainKey, Format("%.3f", cal[s.cd].gain));
        }
        if (s.dvd != kNone) {
            p.WriteProfileString(s.name, "DVDoffset", Format("%.3f", cal[s.dvd].offset));
            p.WriteProfileString(s.name, s.dvdGainKey, Format("%.3f", cal[s.dvd].gain));
        }
    }
}

// ---- options -----------------------------------------------------------------------------

struct Option {
    const char* key;
    // A pointer to member, so one loop can read or write each option through this->*member.
    int MainFrameSettings::*member;
    int def;
};

using M = MainFrameSettings;

// Table order is load and save order; RVKPort's default depends on the instance.
const Option kOptions[] = {
    {"CDSpeed", &M::CDSpeed, 4},
    {"DVDSpeed", &M::DVDSpeed, 4},
    {"RVKPort", &M::RVKPort, 1},
    {"LoaderPort", &M::LoaderPort, 0},
    {"AutoX", &M::AutoX, 1},
    {"Append", &M::Append, 0},
    {"Automation", &M::Automation, 0},
    {"WriteMode", &M::WriteMode, 1},
    {"PostGapTest", &M::PostGapTest, 1},
    {"DoSignatureTest", &M::DoSignatureTest, 0},
    {"EnterUser", &M::EnterUser, 0},
    {"CSVType", &M::CSVType, 1},
    {"AutoSavePrompt", &M::AutoSavePrompt, 1},
    {"AutoPrintEnable", &M::AutoPrintEnable, 0},
    {"AutoPrintSummary", &M::AutoPrintSummary, 0},
    {"AutoPrintAllCharts", &M::AutoPrintAllCharts, 0},
    {"AutoPrintErrorView", &M::AutoPrintErrorView, 0},
    {"AutoPrintAnalogView", &M::AutoPrintAnalogView, 0},
    {"Shake", &M::Shake, 0},
    {"NoReject", &M::NoReject, 0},
    {"MaxPages", &M::MaxPages, 1},
    {"DVDTests", &M::DVDTests, 1},
    {"CDTests", &M::CDTests, 0},
    {"AnalogTests", &M::CDTests, 0}, // the second key of CDTests: read last, so it wins
};

// A stored password is taken only from the user's own file that no one else can change, and
// only when checking a text against it costs no more than the program's own digests. Else it
// is dropped and the returned notice says why.
std::string DropUntrustedPassword(const Profile& profile, std::string& password) {
    // The order matters: without a password there is nothing to report, and the cost is looked at
    // only when the file itself raises no problem. The notice therefore names just one reason.
    // Clearing the caller's string keeps the dropped text out of memory use and out of the next
    // save.
    if (password.empty()) return {};
    std::string why = profile.TrustProblem();
    if (why.empty() && SettingsPassword::TooCostly(password))
        why = "checking it would take more work than " + profile.Title() + " allows";
    if (why.empty()) return {};
    password.clear();
    return "The settings password in " + profile.FilePath() + " is ignored: " + why + ".\n" +
           SettingsPassword::HowToSet(profile.Title());
}

} // namespace

std::string MainFrameSettings::LoadSettings(Profile& profile, int instanceNumber,
                                            std::string& password) {
    const Profile& p = profile;

    RVKSerialNo = p.GetProfileString("DRIVE", "RVKSerialNo", "");

    for (const Option& o : kOptions) {
        int def = o.def;
        // Changes only the default: a port stored in the profile is still the one used.
        if (o.member == &M::RVKPort && instanceNumber == 2) def = 2;
        this->*o.member = p.GetProfileInt("OPTIONS", o.key, def);
        // Runs straight after the read, so a stored 9 becomes 4 and a stored 0 becomes 1.
        // LoaderPort below also accepts 0.
        if (o.member == &M::RVKPort) RVKPort = RVKPort < 1 ? 1 : RVKPort > 4 ? 4 : RVKPort;
        if (o.member == &M::LoaderPort)
            LoaderPort = LoaderPort < 0 ? 0 : LoaderPort > 4 ? 4 : LoaderPort;
    }
    password = p.GetProfileString("OPTIONS", "PASSWORD", "");
    const std::string notice = DropUntrustedPassword(profile, password);

    // Keys count from 0 but the default texts from 1: LABEL0 defaults to "Label 1".
    for (int i = 0; i < kUserFieldCount; ++i)
        UserLabels[i] = p.GetProfileString("USER", "LABEL" + std::to_string(i),
                                           "Label " + std::to_string(i + 1));
    for (int i = 0; i < kUserFieldCount; ++i)
        UserPrint[i] = p.GetProfileInt("USER", "PRINT" + std::to_string(i), 0);
    for (int i = 0; i < kUserFieldCount; ++i)
        UserValues[i] = p.GetProfileString("USER", "VALUE" + std::to_string(i), "");

    LoadAlarms(p, AlarmLimits);

    const ChartDefaults& d = Defaults();
    for (std::size_t i = 0; i < kStoredCharts; ++i)
        LoadMainChart(p, i, MainCharts[i], d.main[i]);
    // These main records have no section to read, so each load resets them to the defaults.
    for (std::size_t i = kStoredCharts; i < ChartCount; ++i)
        MainCharts[i] = d.main[i];

    for (std::size_t i = 0; i < kStoredCharts; ++i)
        LoadSingleChart(p, SingleSection(i), SingleCharts[i], d.single[i]);
    // Chart 21 reads the section of chart 7, and 27 that of 13. The defaults stay their own: with
    // no ymax stored, chart 27 gets 20 while chart 13 gets 100.
    for (std::size_t i = kDvdAnalogFirst; i < ChartCount; ++i)
        LoadSingleChart(p, SingleSection(i - kDvdAnalogFirst + kAnalogFirst), SingleCharts[i],
                        d.single[i]);

    LoadCalibration(p, Calibration);
    // Tested last so that the whole model is filled even when the profile could not be opened.
    // This message takes the place of any password notice.
    if (!profile.OpenError().empty())
        return profile.OpenError() + "\n" + profile.Title() +
               " runs on the default settings and does not save them.";
    return notice;
}

const MainCharts& MainFrameSettings::DefaultMainCharts() {
    return Defaults().main;
}

bool MainFrameSettings::SaveSettings(Profile& profile, std::string& password,
                                     SettingsPassword::Cost cost) {
    // CDTests is written under both of its keys, so they agree after a save and it does not matter
    // which one the next load reads last.
    for (const Option& o : kOptions)
        profile.WriteProfileInt("OPTIONS", o.key, this->*o.member);
    profile.WriteProfileInt("OPTIONS", "QS", QS);
    // Never in the clear: an old plain password is protected here, in memory as well. When
    // hashing fails the stored value is left as it is rather than lost or written plain. With
    // no password in memory nothing is written, so a password that the installation command
    // set while the program ran is not wiped by the program's next save.
    if (!password.empty()) {
        // On success the stored form replaces the caller's text, so later saves pass that form in
        // rather than the plain password.
        std::string stored = SettingsPassword::StoredForm(password, cost);
        if (!stored.empty()) {
            password = stored;
            profile.WriteProfileString("OPTIONS", "PASSWORD", stored);
        }
    } else if (!profile.TrustProblem().empty() &&
               !profile.GetProfileString("OPTIONS", "PASSWORD").empty()) {
        // The ignored password of a file that is not the user's own is not saved as theirs.
        profile.WriteProfileString("OPTIONS", "PASSWORD", "");
    }

    for (int i = 0; i < kUserFieldCount; ++i)
        profile.WriteProfileString("USER", "LABEL" + std::to_string(i), UserLabels[i]);
    for (int i = 0; i < kUserFieldCount; ++i)
        profile.WriteProfileInt("USER", "PRINT" + std::to_string(i), UserPrint[i]);
    for (int i = 0; i < kUserFieldCount; ++i)
        profile.WriteProfileString("USER", "VALUE" + std::to_string(i), UserValues[i]);

    SaveAlarms(profile, AlarmLimits);
    // May correct an xmax in MainCharts as it writes, so the model can differ after a save.
    for (std::size_t i = 0; i < kStoredCharts; ++i)
        SaveMainChart(profile, i, MainCharts[i]);
    // Stops before the DVD analog records, whose sections belong to charts 7-13. Changes to those
    // records are not stored.
    for (std::size_t i = 0; i < kStoredCharts; ++i)
        SaveSingleChart(profile, i, SingleCharts[i]);
    SaveCalibration(profile, Calibration);
    // An empty placement leaves the record already in the profile alone.
    if (!WindowPlacement.empty())
        profile.WriteProfileBinary("SETTINGS", "Window Placement", WindowPlacement);
    // On failure the password in memory is left as it is, since the re-read below is meant for the
    // state after a completed save.
    if (!profile.Flush()) return false;
    // The save kept a password that the installation command set meanwhile (the program did
    // not change its own): from now on that one is in force, and the next save keeps it too.
    // With none in memory none is taken up before the next start.
    if (!password.empty()) {
        // Must come after Flush, which is where changes made on disk meanwhile are taken in. An
        // empty or too costly value is not adopted, and the password in memory stays in force.
        std::string now = profile.GetProfileString("OPTIONS", "PASSWORD");
        if (!now.empty() && !SettingsPassword::TooCostly(now)) password = std::move(now);
    }
    return true;
}

// The size must be exactly 44 bytes: a shorter or longer record counts as none. Clearing also
// discards whatever a failed read may have left in the vector.
std::vector<std::uint8_t> MainFrameSettings::ReadWindowPlacement(const Profile& profile) {
    std::vector<std::uint8_t> bytes;
    if (!profile.GetProfileBinary("SETTINGS", "Window Placement", bytes) ||
        bytes.size() != kWindowPlacementSize)
        bytes.clear();
    return bytes;
}

} // namespace rvk::shell
