/*
 * Turns a BIFF workbook stream into sheets of text cells and back again, copying whatever was not
 * changed from the old bytes. Reading keeps the whole stream in m_stream, and cells, ROW records
 * and sheet bounds are held as offsets into it, so m_stream must stay as it was read until writing
 * is done. Globals are read before sheets, which need their string table and positions. Writing
 * goes in the order of its dependencies: changed sheets first, as they hand out new string
 * indexes, then the globals with the string table, then the joined stream, whose final sheet
 * positions are patched into the globals last.
 */
#include "odbc/Workbook.h"

#include <iconv.h>
#include <strings.h>

#include <algorithm>
#include <charconv>
#include <cstring>
#include <map>
#include <unordered_map>

namespace rvk::odbc {

namespace {

// Record ids. A record is a two-byte id, a two-byte body length and the body, low byte first,
// which is why 4 is added or subtracted wherever a header is crossed.
enum : uint16_t {
    kFormula = 0x0006,
    kEof = 0x000A,
    kFilePass = 0x002F,
    kFont = 0x0031,
    kContinue = 0x003C,
    kWindow1 = 0x003D,
    kCodePage = 0x0042,
    kBoundSheet = 0x0085,
    kMulRk = 0x00BD,
    kMulBlank = 0x00BE,
    kRString = 0x00D6,
    kDbCell = 0x00D7,
    kXf = 0x00E0,
    kSst = 0x00FC,
    kLabelSst = 0x00FD,
    kExtSst = 0x00FF,
    kSupBook = 0x01AE,
    kDimensions = 0x0200,
    kBlank = 0x0201,
    kNumber = 0x0203,
    kLabel = 0x0204,
    kBoolErr = 0x0205,
    kString = 0x0207,
    kRow = 0x0208,
    kIndex = 0x020B,
    kArray = 0x0221,
    kTable = 0x0236,
    kWindow2 = 0x023E,
    kRk = 0x027E,
    kStyle = 0x0293,
    kShrFmla = 0x04BC,
    kBof = 0x0809,
};

// The largest record body BIFF8 allows. SstWriter starts another body when this one is full.
constexpr size_t kMaxBody = 8224;

// The bytes go through uint8_t because char may be signed: 0xFF would otherwise widen to -1 and
// set the upper bits. The caller must know that two bytes are there.
uint16_t U16(const char* p) {
    return uint16_t(uint8_t(p[0]) | (uint8_t(p[1]) << 8));
}
uint32_t U32(const char* p) {
    return uint32_t(U16(p)) | (uint32_t(U16(p + 2)) << 16);
}
void Put16(std::string& out, uint16_t v) {
    out += char(v & 0xFF);
    out += char(v >> 8);
}
void Put32(std::string& out, uint32_t v) {
    Put16(out, uint16_t(v));
    Put16(out, uint16_t(v >> 16));
}
void Set16(std::string& out, size_t at, uint16_t v) {
    out[at] = char(v & 0xFF);
    out[at + 1] = char(v >> 8);
}
void Set32(std::string& out, size_t at, uint32_t v) {
    Set16(out, at, uint16_t(v));
    Set16(out, at + 2, uint16_t(v >> 16));
}
// The length field has 16 bits, so a body must stay below 65536 bytes. The string table is split
// by SstWriter before it gets here.
void Record(std::string& out, uint16_t id, const std::string& body) {
    Put16(out, id);
    Put16(out, uint16_t(body.size()));
    out += body;
}

// ReadSheet passes over records that are not listed here, and Write ends its search for an INDEX
// at the first one that is. STRING, ARRAY, TABLE and SHRFMLA count too, since they follow a
// formula and must go or stay with it.
bool IsCellRecord(uint16_t id) {
    switch (id) {
    case kFormula:
    case kMulRk:
    case kMulBlank:
    case kRString:
    case kLabelSst:
    case kBlank:
    case kNumber:
    case kLabel:
    case kBoolErr:
    case kString:
    case kArray:
    case kTable:
    case kRk:
    case kShrFmla:
        return true;
    default:
        return false;
    }
}
// Records of the cell table a rewrite replaces.
bool IsTableRecord(uint16_t id) {
    // ROW, INDEX and DBCELL describe where rows and cells lie, so they go out of date with the
    // cells. The new table has fresh DIMENSIONS and ROW records and does without the other two.
    return IsCellRecord(id) || id == kDimensions || id == kRow || id == kIndex || id == kDbCell;
}

// to_chars without a precision gives the shortest text that reads back as the same double,
// whatever the locale: 0.1 becomes "0.1". The longest such text fits well within the buffer.
std::string Shortest(double value) {
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return std::string(buffer, result.ptr);
}

// Bit 1 picks a 30-bit signed integer over the top 30 bits of a double, and bit 0 asks for a
// division by 100. For 0xC0E7 both are set: shifting right by 2 gives 12345, and the result is
// 123.45.
double RkValue(uint32_t rk) {
    double value;
    if (rk & 2) {
        // The cast to signed comes before the shift so that negative numbers keep their sign:
        // 0xFFFFFFFE gives -1.
        value = double(int32_t(rk) >> 2);
    } else {
        const uint64_t bits = uint64_t(rk & 0xFFFFFFFCu) << 32;
        std::memcpy(&value, &bits, sizeof value);
    }
    return (rk & 1) ? value / 100 : value;
}

// The code for #N/A has no case of its own and shares the default with codes not listed.
std::string ErrorText(uint8_t code) {
    switch (code) {
    case 0x00:
        return "#NULL!";
    case 0x07:
        return "#DIV/0!";
    case 0x0F:
        return "#VALUE!";
    case 0x17:
        return "#REF!";
    case 0x1D:
        return "#NAME?";
    case 0x24:
        return "#NUM!";
    default:
        return "#N/A";
    }
}

// A record walk over part of the stream.
struct Walker {
    // A reference, so the string must outlive the walk. Copying a Walker copies only the position,
    // which lets callers look ahead over CONTINUE records without moving the main walk.
    const std::string& s;
    // After Next this is already past the record, so callers find its header at at - length - 4.
    size_t at;
    size_t end;
    uint16_t id = 0;
    size_t length = 0;
    size_t body = 0;

    // False at the end; error set when a record runs past the stream.
    bool Next(std::string& error) {
        // Ending exactly at end is a normal stop with error untouched. One to three bytes left
        // over cannot hold a header and are reported, so callers must test error to tell the two
        // apart.
        if (at + 4 > end) {
            if (at < end) error = "a record runs past its stream";
            return false;
        }
        id = U16(s.data() + at);
        length = U16(s.data() + at + 2);
        body = at + 4;
        if (body + length > s.size()) {
            error = "a record runs past its stream";
            return false;
        }
        at = body + length;
        return true;
    }
};

// Characters of a string that may go on in CONTINUE records (each then starting with a
// fresh flags byte).
struct PieceReader {
    // One entry for each record body, pointing into the stream without owning it. The stream must
    // not change while the reader is in use.
    std::vector<std::pair<const char*, size_t>> pieces;
    size_t piece = 0, at = 0;

    // Crosses from one piece to the next without expecting a flags byte, as string headers,
    // formatting runs and phonetic data do; Chars is for text. A null out skips the bytes.
    bool Bytes(size_t n, std::string* out) {
        while (n > 0) {
            if (piece >= pieces.size()) return false;
            const size_t left = pieces[piece].second - at;
            const size_t take = std::min(left, n);
            if (out) out->append(pieces[piece].first + at, take);
            at += take;
            n -= take;
            // The step to the next piece waits until more bytes are wanted. A read that ends
            // exactly at a boundary thus leaves at on it, where Chars notices it and takes the
            // fresh flags byte; stepping early would make that byte look like a character.
            if (at == pieces[piece].second && n > 0) {
                ++piece;
                at = 0;
            }
        }
        return true;
    }
    bool Byte(uint8_t& v) {
        std::string b;
        if (!Bytes(1, &b)) return false;
        v = uint8_t(b[0]);
        return true;
    }
    bool U16v(uint16_t& v) {
        std::string b;
        if (!Bytes(2, &b)) return false;
        v = U16(b.data());
        return true;
    }
    bool U32v(uint32_t& v) {
        std::string b;
        if (!Bytes(4, &b)) return false;
        v = U32(b.data());
        return true;
    }
    // The width can change in mid-string. If "abcd" starts as single bytes and its record ends
    // after "ab", a following flags byte of 1 makes "c" and "d" two bytes each. False means the
    // pieces ran out before count characters were read.
    bool Chars(size_t count, bool high, std::u16string& out) {
        while (count > 0) {
            if (piece >= pieces.size()) return false;
            if (at == pieces[piece].second) {
                if (++piece >= pieces.size()) return false;
                at = 0;
                uint8_t flags;
                if (!Byte(flags)) return false;
                high = flags & 1;
                // Back to the loop's tests, because the new piece may hold nothing beyond its
                // flags byte.
                continue;
            }
            const size_t unit = high ? 2 : 1;
            // A two-byte character is not split between records, so a single byte left over is
            // damage.
            if (at + unit > pieces[piece].second) return false;
            const char* p = pieces[piece].first + at;
            out += high ? char16_t(U16(p)) : char16_t(uint8_t(*p));
            at += unit;
            --count;
        }
        return true;
    }
};

// A BIFF8 unicode string with a 16-bit count; rich and phonetic data kept.
bool ReadXlString(PieceReader& in, std::u16string& chars, std::string* runs, std::string* ext) {
    uint16_t count;
    uint8_t flags;
    if (!in.U16v(count) || !in.Byte(flags)) return false;
    uint16_t runCount = 0;
    uint32_t extSize = 0;
    // Both sizes stand before the characters, in this order, and the data they describe comes
    // after the characters in the same order. A formatting run takes four bytes. runs and ext may
    // be null when the caller needs just the text.
    if ((flags & 0x08) && !in.U16v(runCount)) return false;
    if ((flags & 0x04) && !in.U32v(extSize)) return false;
    if (!in.Chars(count, flags & 1, chars)) return false;
    if (!in.Bytes(size_t(runCount) * 4, runs)) return false;
    return in.Bytes(extSize, ext);
}

// For strings that must lie within one record: a count larger than the record makes the read fail,
// as there is no further piece. The reader points into s.
PieceReader OnePiece(const std::string& s, size_t at, size_t length) {
    PieceReader r;
    r.pieces.push_back({s.data() + at, length});
    return r;
}

// The SST as written: records split at the body limit, a string's characters going on in a
// CONTINUE with its own flags byte; where each string starts, for EXTSST.
class SstWriter {
public:
    // The first body becomes the SST record and later ones its CONTINUE records. It exists from
    // the start so that Header has somewhere to write.
    std::vector<std::string> bodies{std::string()};
    std::vector<std::pair<size_t, size_t>> starts; // body index, offset in it

    // Must come before the first String, since the counts are appended and readers expect them in
    // the first eight bytes.
    void Header(uint32_t total, uint32_t unique) {
        Put32(bodies[0], total);
        Put32(bodies[0], unique);
    }
    void String(const std::u16string& chars, const std::string& runs, const std::string& ext) {
        // One character above 0xFF makes the whole string two bytes wide, and the same width is
        // repeated in the flags byte of its continuations.
        const bool high =
            std::any_of(chars.begin(), chars.end(), [](char16_t c) { return c > 0xFF; });
        std::string head;
        Put16(head, uint16_t(chars.size()));
        head += char((high ? 1 : 0) | (runs.empty() ? 0 : 8) | (ext.empty() ? 0 : 4));
        if (!runs.empty()) Put16(head, uint16_t(runs.size() / 4));
        if (!ext.empty()) Put32(head, uint32_t(ext.size()));
        const size_t unit = high ? 2 : 1;
        // The header and the first character stay together.
        if (Room() < head.size() + (chars.empty() ? 0 : unit)) bodies.emplace_back();
        // Noted after a new body may have been started, so that it is the place of this string's
        // header and not the end of the previous body.
        starts.push_back({bodies.size() - 1, bodies.back().size()});
        bodies.back() += head;
        for (char16_t c : chars) {
            // A wide character with one byte of room left goes whole into the next body, so a body
            // may end one byte short of the limit.
            if (Room() < unit) {
                bodies.emplace_back();
                bodies.back() += char(high ? 1 : 0);
            }
            if (high)
                Put16(bodies.back(), uint16_t(c));
            else
                bodies.back() += char(c);
        }
        Raw(runs);
        Raw(ext);
    }

private:
    size_t Room() const { return kMaxBody - bodies.back().size(); }
    // Fills each body to the limit and goes on in the next without a flags byte, which is how
    // PieceReader::Bytes reads it back.
    void Raw(const std::string& bytes) {
        for (size_t at = 0; at < bytes.size();) {
            if (Room() == 0) bodies.emplace_back();
            const size_t take = std::min(Room(), bytes.size() - at);
            bodies.back().append(bytes, at, take);
            at += take;
        }
    }
};

std::string BiffString8(const std::u16string& chars) {
    // A short (8-bit count) unicode string, as sheet and font names are.
    std::string out;
    // The count is a single byte, so the caller must keep names to 255 UTF-16 units.
    out += char(chars.size());
    // The flags byte says two bytes for each character, whatever the text, so no test of the
    // characters is needed.
    out += char(1);
    for (char16_t c : chars)
        Put16(out, uint16_t(c));
    return out;
}

// Gives a whole record, header included. The calls here pass 0x0005 for the globals and 0x0010 for
// a worksheet; 0x0600 is the version ReadGlobals takes as BIFF8.
std::string Bof(uint16_t type) {
    std::string body;
    Put16(body, 0x0600);
    Put16(body, type);
    Put16(body, 0x0DBB);
    Put16(body, 0x07CC);
    Put32(body, 0);
    Put32(body, 0x06);
    std::string out;
    Record(out, kBof, body);
    return out;
}

// first is true just for the sheet that opens a workbook which had none; other added sheets get
// the plain flags.
std::string Window2(bool first) {
    std::string body;
    Put16(body, first ? 0x06B6 : 0x00B6);
    Put16(body, 0);
    Put16(body, 0);
    Put32(body, 0x40);
    Put16(body, 0);
    Put16(body, 0);
    Put32(body, 0);
    std::string out;
    Record(out, kWindow2, body);
    return out;
}

} // namespace

// Never fails: a byte that does not begin a valid sequence is taken alone as Latin-1 and decoding
// resumes at the next byte. So C3 A9 gives U+00E9 through (3 << 6) | 0x29, and a lone E9 gives
// U+00E9 as well.
std::u16string Utf16(const std::string& text) {
    std::u16string out;
    const auto* s = reinterpret_cast<const unsigned char*>(text.data());
    const size_t n = text.size();
    for (size_t i = 0; i < n;) {
        const unsigned char c = s[i];
        uint32_t cp = c;
        size_t len = 1;
        if (c >= 0xC2 && c <= 0xDF) {
            len = 2;
            cp = c & 0x1F;
        } else if (c >= 0xE0 && c <= 0xEF) {
            len = 3;
            cp = c & 0x0F;
        } else if (c >= 0xF0 && c <= 0xF4) {
            len = 4;
            cp = c & 0x07;
        }
        // Lead bytes 0x80 to 0xC1 and above 0xF4 matched no branch and still have len 1, so the
        // ASCII test turns them down. Longer sequences must fit in what is left of the text.
        bool good = len == 1 ? c < 0x80 : i + len <= n;
        for (size_t k = 1; good && k < len; ++k) {
            if ((s[i + k] & 0xC0) != 0x80) good = false;
            cp = (cp << 6) | (s[i + k] & 0x3F);
        }
        if (good && len > 1) {
            // The smallest value for each length rejects overlong forms: E0 80 80 decodes to 0,
            // below 0x800. Surrogates and values above 0x10FFFF are rejected too.
            static const uint32_t kMin[5] = {0, 0, 0x80, 0x800, 0x10000};
            good = cp >= kMin[len] && cp <= 0x10FFFF && (cp < 0xD800 || cp > 0xDFFF);
        }
        if (!good) {
            out += char16_t(c); // Latin-1
            ++i;
            continue;
        }
        if (cp >= 0x10000) {
            // A surrogate pair: U+1F600 less 0x10000 is 0xF600, whose upper bits 0x3D give D83D
            // and whose lower ten bits 0x200 give DE00.
            cp -= 0x10000;
            out += char16_t(0xD800 + (cp >> 10));
            out += char16_t(0xDC00 + (cp & 0x3FF));
        } else {
            out += char16_t(cp);
        }
        i += len;
    }
    return out;
}

// A surrogate without its partner becomes U+FFFD, so converting back with Utf16 does not restore
// it. Write takes old strings from m_sst for this reason and not from their UTF-8 text.
std::string Utf8(const std::u16string& text) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        uint32_t cp = text[i];
        if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
            text[i + 1] <= 0xDFFF) {
            // The increment inside the expression consumes the low half of the pair, so the loop
            // does not see it again.
            cp = 0x10000 + ((cp - 0xD800) << 10) + (text[++i] - 0xDC00);
        } else if (cp >= 0xD800 && cp <= 0xDFFF) {
            cp = 0xFFFD;
        }
        if (cp < 0x80) {
            out += char(cp);
        } else if (cp < 0x800) {
            out += char(0xC0 | (cp >> 6));
            out += char(0x80 | (cp & 0x3F));
        } else if (cp < 0x10000) {
            out += char(0xE0 | (cp >> 12));
            out += char(0x80 | ((cp >> 6) & 0x3F));
            out += char(0x80 | (cp & 0x3F));
        } else {
            out += char(0xF0 | (cp >> 18));
            out += char(0x80 | ((cp >> 12) & 0x3F));
            out += char(0x80 | ((cp >> 6) & 0x3F));
            out += char(0x80 | (cp & 0x3F));
        }
    }
    return out;
}

// Searches from the bottom for a used cell in columns first to last and returns the row below it,
// counted from 0. With used cells in rows 0 to 4 and firstRow 1 the answer is 5; with none at or
// below firstRow it is firstRow itself.
uint32_t WorkbookSheet::NextRow(uint32_t firstRow, uint16_t first, uint16_t last) const {
    // r is one more than the row looked at, so the unsigned counter can stop without going below
    // zero.
    for (size_t r = rows.size(); r > firstRow; --r) {
        const std::vector<WorkbookCell>& row = rows[r - 1];
        for (size_t c = first; c <= last && c < row.size(); ++c)
            if (row[c].Used()) return uint32_t(r);
    }
    return firstRow;
}

// Null stands for a cell outside the stored rows, one never filled and one dropped. The pointer
// leads into the sheet's own vectors, so a later SetCell that makes them grow can invalidate it.
const WorkbookCell* WorkbookSheet::Cell(uint32_t row, uint16_t column) const {
    if (row >= rows.size() || column >= rows[row].size()) return nullptr;
    const WorkbookCell& cell = rows[row][column];
    return cell.origin == WorkbookCell::kNone || cell.dropped ? nullptr : &cell;
}

std::string Workbook::Text8(const char* bytes, size_t n) const {
    // BIFF5/7 text in the workbook's code page.
    std::string name = m_codepage == 1200    ? "UTF-16LE"
                       : m_codepage == 10000 ? "MACINTOSH"
                       : m_codepage == 367   ? "ASCII"
                                             : "CP" + std::to_string(m_codepage);
    iconv_t cd = iconv_open("UTF-8", name.c_str());
    std::string out;
    if (cd != iconv_t(-1)) {
        std::string in(bytes, n);
        // Four bytes for each input byte leave room for the UTF-8 form. iconv lowers ol as it
        // writes, so the size less ol is the length used. If the conversion fails part of the way,
        // its output is thrown away and the whole text is taken as Latin-1, never a mix of both.
        out.resize(n * 4 + 4);
        char* ip = in.data();
        char* op = out.data();
        size_t il = n, ol = out.size();
        const size_t r = iconv(cd, &ip, &il, &op, &ol);
        iconv_close(cd);
        if (r != size_t(-1)) {
            out.resize(out.size() - ol);
            return out;
        }
    }
    std::u16string latin;
    for (size_t i = 0; i < n; ++i)
        latin += char16_t(uint8_t(bytes[i]));
    return Utf8(latin);
}

// Builds the globals of a workbook without sheets, so that Write can treat it like one that was
// read. It has no BOUNDSHEET and no SST; Write puts both in ahead of the EOF record.
void Workbook::New() {
    *this = Workbook();
    m_biff8 = true;
    m_codepage = 1200;
    std::string& s = m_stream;
    s = Bof(0x0005);
    std::string body;
    Put16(body, 1200);
    Record(s, kCodePage, body);
    body.clear();
    for (uint16_t v : {0x0000, 0x0000, 0x3000, 0x2000, 0x0038, 0x0000, 0x0000, 0x0001, 0x0258})
        Put16(body, v);
    Record(s, kWindow1, body);
    for (int i = 0; i < 4; ++i) {
        body.clear();
        for (uint16_t v : {200, 0, 0x7FFF, 400, 0})
            Put16(body, uint16_t(v));
        Put32(body, 0);
        body += BiffString8(u"Arial");
        Record(s, kFont, body);
    }
    static const uint8_t kStyleXf[20] = {0, 0, 0, 0, 0xF5, 0xFF, 0x20, 0, 0,    0,
                                         0, 0, 0, 0, 0,    0,    0,    0, 0xC0, 0x20};
    static const uint8_t kCellXf[20] = {0, 0, 0, 0, 0x01, 0x00, 0x20, 0, 0,    0,
                                        0, 0, 0, 0, 0,    0,    0,    0, 0xC0, 0x20};
    // Fifteen style formats, then one cell format at index 15, the index Write gives to new cells
    // when there are at least sixteen.
    for (int i = 0; i < 16; ++i)
        Record(s, kXf, std::string(reinterpret_cast<const char*>(i < 15 ? kStyleXf : kCellXf), 20));
    // Set by hand because this stream does not pass through ReadGlobals, which counts XF records
    // otherwise.
    m_xfCount = 16;
    // The length is given because the text begins with a zero byte, at which the plain constructor
    // would stop.
    Record(s, kStyle, std::string("\x00\x80\x00\xFF", 4));
    Record(s, kEof, "");
    m_globalsEnd = uint32_t(s.size());
}

// Case is ignored as strcasecmp does it, and the first match wins. Charts and macro sheets are not
// in m_sheets, so their names are not found.
int Workbook::FindSheet(const std::string& name) const {
    for (size_t i = 0; i < m_sheets.size(); ++i)
        if (strcasecmp(m_sheets[i].name.c_str(), name.c_str()) == 0) return int(i);
    return -1;
}

WorkbookSheet& Workbook::AddSheet(const std::string& name) {
    WorkbookSheet sheet;
    sheet.name = name;
    sheet.added = sheet.changed = true;
    sheet.bound = m_bounds.size();
    // The new index must be above those of all BOUNDSHEET records, charts included, and of sheets
    // added earlier. With three records the first added sheet gets 3 and the next 4, the order in
    // which Write emits their records.
    for (const WorkbookSheet& s : m_sheets)
        sheet.bound = std::max(sheet.bound, s.bound + 1);
    m_sheets.push_back(std::move(sheet));
    return m_sheets.back();
}

// New content is stored as text, and empty text clears the cell. The sheet counts as changed in
// either case, so Write rebuilds its cell table.
void Workbook::SetCell(WorkbookSheet& sheet, uint32_t row, uint16_t column,
                       const std::string& text) {
    // rows and rowRecords must grow together, since Write goes through rows and looks up
    // rowRecords with the same index.
    if (row >= sheet.rows.size()) {
        sheet.rows.resize(row + 1);
        sheet.rowRecords.resize(row + 1);
    }
    std::vector<WorkbookCell>& cells = sheet.rows[row];
    if (column >= cells.size()) cells.resize(column + 1);
    WorkbookCell& cell = cells[column];
    sheet.changed = true;
    // A dropped cell given its old text again gets its original record back, with its type and
    // format. A number 12.5 that was dropped and is set to "12.5" stays a number and does not
    // become a string.
    if (cell.origin != WorkbookCell::kNone && cell.dropped && cell.text == text) {
        cell.dropped = false;
        return;
    }
    cell = WorkbookCell{};
    if (text.empty()) return;
    cell.origin = WorkbookCell::kNew;
    cell.text = text;
}

// Starts from an empty workbook, so nothing of an earlier one remains. After a false result the
// object holds whatever was read up to the error.
bool Workbook::Read(const std::string& stream, std::string& error) {
    *this = Workbook();
    m_stream = stream;
    if (!ReadGlobals(error)) return false;
    for (WorkbookSheet& sheet : m_sheets)
        if (!ReadSheet(sheet, error)) return false;
    return true;
}

bool Workbook::ReadGlobals(std::string& error) {
    const std::string& s = m_stream;
    Walker w{s, 0, s.size()};
    if (!w.Next(error) || w.id != kBof || w.length < 4) {
        if (error.empty()) error = "no workbook record at the start of the stream";
        return false;
    }
    const uint16_t version = U16(s.data() + w.body);
    if (version != 0x0600 && version != 0x0500) {
        error = "not a BIFF5, BIFF7 or BIFF8 workbook";
        return false;
    }
    m_biff8 = version == 0x0600;
    bool ended = false;
    while (!ended && w.Next(error)) {
        const char* b = s.data() + w.body;
        switch (w.id) {
        case kFilePass:
            error = "the workbook is encrypted";
            return false;
        case kCodePage:
            // Applies to the 8-bit sheet names and cell texts decoded after it, as Text8 uses the
            // code page current at the time.
            if (w.length >= 2) m_codepage = U16(b);
            break;
        case kXf:
            ++m_xfCount;
            break;
        case kBoundSheet: {
            if (w.length < 7) {
                error = "a damaged sheet record";
                return false;
            }
            Bound bound;
            bound.recordAt = uint32_t(w.at - w.length - 4);
            bound.position = U32(b);
            bound.state = uint8_t(b[4]);
            bound.type = uint8_t(b[5]);
            const size_t count = uint8_t(b[6]);
            if (m_biff8) {
                // In BIFF8 a flags byte follows the character count, so a record of just seven
                // bytes passes the length test above and fails here.
                PieceReader r = OnePiece(s, w.body + 7, w.length - 7);
                uint8_t flags;
                std::u16string name;
                if (!r.Byte(flags) || !r.Chars(count, flags & 1, name)) {
                    error = "a damaged sheet record";
                    return false;
                }
                bound.name = Utf8(name);
            } else {
                if (7 + count > w.length) {
                    error = "a damaged sheet record";
                    return false;
                }
                bound.name = Text8(b + 7, count);
            }
            m_bounds.push_back(bound);
            break;
        }
        case kSst: {
            if (w.length < 8) {
                error = "a damaged string table";
                return false;
            }
            // The number of references to the table from cells, not of strings. Write corrects it
            // by what changed sheets lose and gain.
            m_sstTotal = U32(b);
            const uint32_t unique = U32(b + 4);
            PieceReader r;
            r.pieces.push_back({b + 8, w.length - 8});
            Walker more = w;
            // The id is looked at before Next is called, so the copy stops right behind the last
            // CONTINUE, and the main walk then resumes from there.
            while (more.at + 4 <= s.size() && U16(s.data() + more.at) == kContinue) {
                if (!more.Next(error)) return false;
                r.pieces.push_back({s.data() + more.body, more.length});
            }
            w.at = more.at;
            // The strings must be read in turn, as their lengths alone tell where the next begins.
            // A count too large for the data fails at the first string the pieces cannot supply.
            for (uint32_t i = 0; i < unique; ++i) {
                SstString entry;
                if (!ReadXlString(r, entry.chars, &entry.runs, &entry.ext)) {
                    error = "a damaged string table";
                    return false;
                }
                m_sst.push_back(std::move(entry));
            }
            break;
        }
        case kEof:
            ended = true;
            break;
        default:
            break;
        }
    }
    if (!error.empty()) return false;
    if (!ended) {
        error = "the workbook records end early";
        return false;
    }
    m_globalsEnd = uint32_t(w.at);
    // Runs parallel to m_sst, so one index serves both. A string is converted once here, however
    // many cells refer to it.
    m_sstText.reserve(m_sst.size());
    for (const SstString& entry : m_sst)
        m_sstText.push_back(Utf8(entry.chars));
    std::vector<uint32_t> positions;
    for (const Bound& bound : m_bounds) {
        if (bound.position < m_globalsEnd || bound.position + 4 > s.size() ||
            U16(s.data() + bound.position) != kBof) {
            error = "a sheet position is out of range";
            return false;
        }
        positions.push_back(bound.position);
    }
    std::sort(positions.begin(), positions.end());
    for (size_t i = 0; i < m_bounds.size(); ++i) {
        if (m_bounds[i].type != 0) continue; // charts, macros: kept as they are
        WorkbookSheet sheet;
        sheet.name = m_bounds[i].name;
        sheet.bound = i;
        sheet.start = m_bounds[i].position;
        // A sheet ends where the next one in the stream begins, of whatever type, so the positions
        // of charts take part and are sorted apart from the BOUNDSHEET order. With positions 500,
        // 900 and 1400, the sheet at 900 ends at 1400, and the one at 1400 ends with the stream.
        const auto next = std::upper_bound(positions.begin(), positions.end(), sheet.start);
        sheet.end = next == positions.end() ? uint32_t(s.size()) : *next;
        m_sheets.push_back(std::move(sheet));
    }
    return true;
}

bool Workbook::ReadSheet(WorkbookSheet& sheet, std::string& error) {
    const std::string& s = m_stream;
    Walker w{s, sheet.start, sheet.end};
    // Embedded charts have their own BOF and EOF inside the sheet. Records are taken only at depth
    // 1, so a chart's cells are not mixed with the sheet's.
    int depth = 0;
    // Makes the cell if it is missing. The reference holds until a later call lets the row or the
    // list of rows grow.
    auto place = [&](uint32_t row, uint16_t column) -> WorkbookCell& {
        if (row >= sheet.rows.size()) {
            sheet.rows.resize(row + 1);
            sheet.rowRecords.resize(row + 1);
        }
        std::vector<WorkbookCell>& cells = sheet.rows[row];
        if (column >= cells.size()) cells.resize(column + 1);
        return cells[column];
    };
    auto damaged = [&] {
        error = "a damaged cell in sheet " + sheet.name;
        return false;
    };
    // The last formula cell, kept while the records that belong to it go by. The pointer stays
    // valid because no cell is placed in that time; it is cleared before any further record is
    // handled.
    WorkbookCell* formula = nullptr;
    while (w.Next(error)) {
        const size_t recordAt = w.at - w.length - 4;
        const char* b = s.data() + w.body;
        const size_t n = w.length;
        if (w.id == kBof) {
            ++depth;
            continue;
        }
        if (w.id == kEof) {
            if (--depth <= 0) return true;
            continue;
        }
        if (depth != 1) continue;
        if (w.id == kFilePass) {
            error = "the workbook is encrypted";
            return false;
        }
        // What goes with a formula: its text result, shared and array formulas.
        if (formula && (w.id == kString || w.id == kShrFmla || w.id == kArray || w.id == kTable ||
                        w.id == kContinue)) {
            // Stretches the cell over the records that follow it, so that Write can copy all of
            // them in one go. A formula at 1000 taking 26 bytes with a STRING record of 12 after
            // it gets length 38.
            formula->length = uint32_t(w.at - formula->at);
            if (w.id == kString) {
                PieceReader r = OnePiece(s, w.body, n);
                if (m_biff8) {
                    // A copy looks ahead for the text. The CONTINUE records then come by in the
                    // main walk as well, where each lengthens the formula's span.
                    Walker more = w;
                    while (more.at + 4 <= sheet.end && U16(s.data() + more.at) == kContinue &&
                           more.Next(error))
                        r.pieces.push_back({s.data() + more.body, more.length});
                    std::u16string chars;
                    if (!ReadXlString(r, chars, nullptr, nullptr)) return damaged();
                    formula->text = Utf8(chars);
                } else {
                    if (n < 2 || 2 + size_t(U16(b)) > n) return damaged();
                    formula->text = Text8(b + 2, U16(b));
                }
            }
            continue;
        }
        formula = nullptr;
        if (w.id == kRow) {
            // Always 16 bytes: a longer one has swallowed the records after it.
            if (n != 16) {
                error = "a damaged row record in sheet " + sheet.name;
                return false;
            }
            const uint16_t row = U16(b);
            if (row >= sheet.rowRecords.size()) {
                sheet.rows.resize(row + 1);
                sheet.rowRecords.resize(row + 1);
            }
            // Stored one higher than the offset, so that 0 can mean a row without a ROW record.
            sheet.rowRecords[row] = uint32_t(recordAt + 1);
            continue;
        }
        if (!IsCellRecord(w.id)) continue;
        if (n < 6) return damaged();
        const uint16_t row = U16(b), column = U16(b + 2);
        if (w.id == kMulRk || w.id == kMulBlank) {
            // The six bytes outside the groups are the row, the first column and, at the end, the
            // last column. A MULRK body of 18 bytes therefore holds (18 - 6) / 6 = 2 cells, with
            // formats at 4 and 10 and values at 6 and 12.
            const size_t each = w.id == kMulRk ? 6 : 2;
            if (n < 6 || (n - 6) % each != 0) return damaged();
            const size_t count = (n - 6) / each;
            for (size_t k = 0; k < count; ++k) {
                if (column + k > 255) return damaged();
                WorkbookCell& cell = place(row, uint16_t(column + k));
                // Starts afresh, so when a cell occurs twice the later record wins.
                cell = WorkbookCell{};
                cell.xf = U16(b + 4 + k * each);
                if (w.id == kMulRk) {
                    cell.origin = WorkbookCell::kRk;
                    // For this origin at holds the RK value itself and not a stream offset. A cell
                    // of a MULRK has no record of its own to copy, so Write makes a single RK
                    // record from the value.
                    cell.at = U32(b + 6 + k * each);
                    cell.text = Shortest(RkValue(cell.at));
                } else {
                    cell.origin = WorkbookCell::kBlank;
                }
            }
            continue;
        }
        if (w.id == kShrFmla || w.id == kArray || w.id == kTable || w.id == kString) continue;
        if (column > 255) return damaged();
        WorkbookCell& cell = place(row, column);
        cell = WorkbookCell{};
        cell.origin = WorkbookCell::kRecords;
        cell.xf = U16(b + 4);
        cell.at = uint32_t(recordAt);
        cell.length = uint32_t(n + 4);
        switch (w.id) {
        case kLabelSst: {
            if (n < 10) return damaged();
            const uint32_t index = U32(b + 6);
            if (index >= m_sst.size()) {
                error = "a string index is out of range in sheet " + sheet.name;
                return false;
            }
            cell.text = m_sstText[index];
            // Counts this sheet's references to the string table, which Write takes off the total
            // before it writes the cells anew.
            ++sheet.labelSst;
            break;
        }
        case kLabel:
        case kRString: {
            if (n < 8) return damaged();
            if (m_biff8) {
                PieceReader r = OnePiece(s, w.body + 6, n - 6);
                uint16_t count;
                uint8_t flags;
                std::u16string chars;
                if (!r.U16v(count) || !r.Byte(flags) || !r.Chars(count, flags & 1, chars))
                    return damaged();
                cell.text = Utf8(chars);
            } else {
                const uint16_t count = U16(b + 6);
                if (8 + size_t(count) > n) return damaged();
                cell.text = Text8(b + 8, count);
            }
            break;
        }
        case kNumber: {
            if (n < 14) return damaged();
            double value;
            // The value may lie at any address, so it is copied and not read through a double
            // pointer. The bytes are taken in the machine's own order, which must be low byte
            // first.
            std::memcpy(&value, b + 6, 8);
            cell.text = Shortest(value);
            break;
        }
        case kRk:
            if (n < 10) return damaged();
            cell.text = Shortest(RkValue(U32(b + 6)));
            break;
        case kBoolErr:
            if (n < 8) return damaged();
            // The second byte tells an error code from a truth value.
            cell.text = b[7] ? ErrorText(uint8_t(b[6])) : (b[6] ? "TRUE" : "FALSE");
            break;
        case kBlank:
            break;
        case kFormula: {
            if (n < 20) return damaged();
            const char* result = b + 6;
            // 0xFFFF in the top two bytes marks a result that is not a number, with its kind in
            // the first byte. Any other value is an ordinary double.
            if (U16(result + 6) == 0xFFFF) {
                switch (uint8_t(result[0])) {
                case 1:
                    cell.text = result[2] ? "TRUE" : "FALSE";
                    break;
                case 2:
                    cell.text = ErrorText(uint8_t(result[2]));
                    break;
                default: // 0: a STRING follows; 3: empty
                    break;
                }
            } else {
                double value;
                std::memcpy(&value, result, 8);
                cell.text = Shortest(value);
            }
            // Remembered so that a STRING record behind it can supply the text.
            formula = &cell;
            break;
        }
        default:
            break;
        }
    }
    // Success returns from the EOF case above. The loop ends here either on a broken record, with
    // error already set, or because the sheet's bytes ran out before its EOF.
    if (!error.empty()) return false;
    error = "the records of sheet " + sheet.name + " end early";
    return false;
}

// Leaves the workbook as it is: cells keep their offsets into m_stream and not into the returned
// stream.
std::string Workbook::Write() const {
    const std::string& s = m_stream;
    // The string table: the old strings at their indexes, new ones after.
    std::vector<const std::u16string*> added;
    std::unordered_map<std::u16string, uint32_t> index;
    bool indexed = false;
    // Signed and wider than the field, because the count in the file may be smaller than the
    // references taken off it. The result is held at 0 or above when the table is written.
    int64_t total = m_sstTotal;
    auto sstIndex = [&](const std::string& text) {
        if (!indexed) {
            // Strings with formatting runs or phonetic data are left out, or a new cell with the
            // same characters would take on their formatting. Of equal strings the first index is
            // kept. The map is filled at the first new cell, so a write without one does not pay
            // for it.
            for (size_t i = 0; i < m_sst.size(); ++i)
                if (m_sst[i].runs.empty() && m_sst[i].ext.empty())
                    index.emplace(m_sst[i].chars, uint32_t(i));
            indexed = true;
        }
        std::u16string chars = Utf16(text);
        auto it = index.find(chars);
        if (it != index.end()) return it->second;
        // Old strings keep their indexes because copied LABELSST records still hold them. With 10
        // old strings and 2 added, the next gets 12.
        const uint32_t i = uint32_t(m_sst.size() + added.size());
        auto inserted = index.emplace(std::move(chars), i).first;
        // Points to the key inside the map. An unordered_map does not move its elements when it
        // grows, so the pointer holds until the table is written.
        added.push_back(&inserted->first);
        return i;
    };

    // New cells take the first cell format of a workbook program's sixteen, where there is one.
    const uint16_t defaultXf = uint16_t(m_xfCount > 15 ? 15 : m_xfCount ? m_xfCount - 1 : 0);
    // The cell table of a changed sheet: DIMENSIONS, then rows in blocks of 32, each its
    // ROW records and then its cells.
    auto cellTable = [&](const WorkbookSheet& sheet) {
        uint32_t firstRow = UINT32_MAX, lastRow = 0;
        uint16_t firstCol = UINT16_MAX, lastCol = 0;
        // For each row the first used column and one past the last: cells in columns 2 and 5 give
        // 2 and 6. UINT16_MAX marks a row without cells, which gets no ROW record.
        std::vector<std::pair<uint16_t, uint16_t>> spans(sheet.rows.size(), {UINT16_MAX, 0});
        for (size_t r = 0; r < sheet.rows.size(); ++r)
            for (size_t c = 0; c < sheet.rows[r].size(); ++c) {
                const WorkbookCell& cell = sheet.rows[r][c];
                if (cell.origin == WorkbookCell::kNone || cell.dropped) continue;
                firstRow = std::min(firstRow, uint32_t(r));
                lastRow = std::max(lastRow, uint32_t(r));
                firstCol = std::min(firstCol, uint16_t(c));
                lastCol = std::max(lastCol, uint16_t(c));
                spans[r].first = std::min(spans[r].first, uint16_t(c));
                spans[r].second = uint16_t(c + 1);
            }
        std::string out, body;
        if (firstRow == UINT32_MAX) {
            firstRow = lastRow = 0;
            firstCol = lastCol = 0;
            Put32(body, 0);
            Put32(body, 0);
            Put16(body, 0);
            Put16(body, 0);
        } else {
            // Last row and column are written one higher than their index: rows 3 to 7 appear as 3
            // and 8. A sheet without cells has zeros throughout.
            Put32(body, firstRow);
            Put32(body, lastRow + 1);
            Put16(body, firstCol);
            Put16(body, uint16_t(lastCol + 1));
        }
        Put16(body, 0);
        Record(out, kDimensions, body);
        for (size_t block = 0; block < sheet.rows.size(); block += 32) {
            const size_t end = std::min(sheet.rows.size(), block + 32);
            for (size_t r = block; r < end; ++r) {
                if (spans[r].first == UINT16_MAX) continue;
                std::string row;
                if (sheet.rowRecords[r]) {
                    // Four bytes of header and 16 of body, the one ROW size ReadSheet accepts.
                    // Starting from the old record keeps the row's other settings; the row number
                    // and column span are then set below.
                    row = s.substr(sheet.rowRecords[r] - 1, 20);
                } else {
                    Record(row, kRow, std::string(16, '\0'));
                    Set16(row, 10, 0x00FF);
                    Set32(row, 16, 0x000F0100);
                }
                // These offsets count from the record's header, so the row number, first in the
                // body, lies at 4.
                Set16(row, 4, uint16_t(r));
                Set16(row, 6, spans[r].first);
                Set16(row, 8, spans[r].second);
                out += row;
            }
            for (size_t r = block; r < end; ++r)
                for (size_t c = 0; c < sheet.rows[r].size(); ++c) {
                    const WorkbookCell& cell = sheet.rows[r][c];
                    if (cell.origin == WorkbookCell::kNone || cell.dropped) continue;
                    body.clear();
                    Put16(body, uint16_t(r));
                    Put16(body, uint16_t(c));
                    Put16(body, cell.xf);
                    switch (cell.origin) {
                    case WorkbookCell::kRecords:
                        // Takes the cell's record with everything that belongs to it, byte for
                        // byte, so formulas and number types survive.
                        out.append(s, cell.at, cell.length);
                        if (U16(s.data() + cell.at) == kLabelSst) ++total;
                        break;
                    case WorkbookCell::kRk:
                        Put32(body, cell.at);
                        Record(out, kRk, body);
                        break;
                    case WorkbookCell::kBlank:
                        Record(out, kBlank, body);
                        break;
                    default:
                        // New cells are written as strings, even when their text looks like a
                        // number.
                        Set16(body, 4, defaultXf);
                        Put32(body, sstIndex(cell.text));
                        Record(out, kLabelSst, body);
                        ++total;
                        break;
                    }
                }
        }
        return out;
    };

    // The sheets' new bytes, by BOUNDSHEET index.
    std::map<size_t, std::string> rewritten;
    for (const WorkbookSheet& sheet : m_sheets) {
        if (!sheet.changed) continue;
        // The sheet's old references come off here and cellTable adds one for each string cell it
        // writes. With a total of 20, a sheet of 5 string cells that drops one gives 20 - 5 + 4 =
        // 19.
        total -= sheet.labelSst;
        std::string out;
        if (sheet.added) {
            out = Bof(0x0010);
            out += cellTable(sheet);
            out += Window2(m_bounds.empty() && sheet.bound == 0);
            Record(out, kEof, "");
            rewritten[sheet.bound] = out;
            continue;
        }
        Walker w{s, sheet.start, sheet.end};
        std::string error;
        int depth = 0;
        bool placed = false, inTable = false;
        while (w.Next(error)) {
            const size_t recordAt = w.at - w.length - 4;
            if (w.id == kBof) ++depth;
            const bool top = depth == 1;
            // A CONTINUE goes with the record before it: dropped inside the cell table, kept after
            // anything else.
            if (top && (IsTableRecord(w.id) || (w.id == kContinue && inTable))) {
                // INDEX stands ahead of the sheet's settings, well before the cells, so it is
                // dropped without placing the table. The first other table record marks the place.
                if (!placed && w.id != kIndex) {
                    out += cellTable(sheet);
                    placed = true;
                }
                inTable = true;
                continue;
            }
            inTable = false;
            // A sheet that had no table records gets its table ahead of WINDOW2, or of EOF at the
            // latest.
            if (top && !placed && (w.id == kWindow2 || w.id == kEof)) {
                out += cellTable(sheet);
                placed = true;
            }
            out.append(s, recordAt, w.at - recordAt);
            if (w.id == kEof && --depth <= 0) break;
        }
        // What lay after the sheet's end stays.
        out.append(s, w.at, sheet.end - w.at);
        rewritten[sheet.bound] = out;
    }

    // The globals, the sheets' positions filled in below.
    std::string g;
    std::vector<size_t> boundAt; // where each BOUNDSHEET's position lies in g
    std::vector<std::string> newBounds;
    // m_sheets lists added sheets in the order of their bound, so these records line up with the
    // indexes AddSheet gave. The position is 0 until the sheets have been laid out.
    for (const WorkbookSheet& sheet : m_sheets)
        if (sheet.added) {
            std::string body;
            Put32(body, 0);
            body += char(0);
            body += char(0);
            body += BiffString8(Utf16(sheet.name));
            std::string rec;
            Record(rec, kBoundSheet, body);
            newBounds.push_back(rec);
        }
    const size_t boundCount = m_bounds.size() + newBounds.size();
    // Must run after the changed sheets are built, because total and added are complete only then,
    // and just once, as it appends to the globals.
    auto writeSst = [&] {
        SstWriter sst;
        sst.Header(uint32_t(std::max<int64_t>(total, 0)), uint32_t(m_sst.size() + added.size()));
        for (const SstString& entry : m_sst)
            sst.String(entry.chars, entry.runs, entry.ext);
        for (const std::u16string* chars : added)
            sst.String(*chars, {}, {});
        std::vector<size_t> bodyAt;
        for (size_t i = 0; i < sst.bodies.size(); ++i) {
            bodyAt.push_back(g.size() + 4);
            Record(g, i == 0 ? kSst : kContinue, sst.bodies[i]);
        }
        const size_t strings = sst.starts.size();
        // At least 8 strings share an entry, and more in large tables so that the entries stay at
        // 128 or fewer: 2000 strings give 2000 / 128 + 1 = 16 for each and 125 entries.
        const uint16_t perBucket = uint16_t(std::max<size_t>(8, strings / 128 + 1));
        std::string body;
        Put16(body, perBucket);
        for (size_t i = 0; i < strings; i += perBucket) {
            const auto [piece, offset] = sst.starts[i];
            // A position in the whole stream. An offset in g will do because the globals open the
            // output and nothing is put before them.
            Put32(body, uint32_t(bodyAt[piece] + offset));
            // Counted from the record's header: the first string, behind the eight bytes of
            // counts, has 12.
            Put16(body, uint16_t(offset + 4));
            Put16(body, 0);
        }
        Record(g, kExtSst, body);
    };
    {
        Walker w{s, 0, m_globalsEnd};
        std::string error;
        uint16_t previous = 0;
        size_t bounds = 0;
        bool sstDone = false, sheetsDone = false;
        while (w.Next(error)) {
            const size_t recordAt = w.at - w.length - 4;
            const uint16_t id = w.id;
            // These belong to the tables being replaced. previous is left alone here, so a whole
            // run of CONTINUE records is passed over and not just the first.
            if (id == kContinue && (previous == kSst || previous == kExtSst)) continue;
            previous = id;
            if (m_bounds.empty() && !sheetsDone && (id == kSst || id == kEof)) {
                // A workbook without sheets gets its first ones before its string table.
                for (const std::string& rec : newBounds) {
                    boundAt.push_back(g.size() + 4);
                    g += rec;
                }
                sheetsDone = true;
            }
            if (id == kSst) {
                writeSst();
                sstDone = true;
                continue;
            }
            if (id == kExtSst) continue;
            // A stream without a string table, such as one from New, gets it just before the
            // globals end.
            if (id == kEof && !sstDone) {
                writeSst();
                sstDone = true;
            }
            const size_t at = g.size();
            g.append(s, recordAt, w.at - recordAt);
            if (id == kBoundSheet) {
                boundAt.push_back(at + 4);
                // New records follow the last old one, so that the order of boundAt matches the
                // BOUNDSHEET indexes used when positions are filled in.
                if (++bounds == m_bounds.size())
                    for (const std::string& rec : newBounds) {
                        boundAt.push_back(g.size() + 4);
                        g += rec;
                    }
            }
            // 0x0401 marks the SUPBOOK that stands for this workbook itself. Its first word is the
            // number of sheets, which must include the added ones.
            if (id == kSupBook && w.length >= 4 && U16(s.data() + w.body + 2) == 0x0401)
                Set16(g, at + 4, uint16_t(boundCount));
        }
    }

    // The stream: globals, what lay between them and the first sheet, the sheets in their
    // old order, then the new ones.
    std::vector<std::pair<uint32_t, size_t>> order; // old position, BOUNDSHEET index
    for (size_t i = 0; i < m_bounds.size(); ++i)
        order.push_back({m_bounds[i].position, i});
    std::sort(order.begin(), order.end());
    std::string out = g;
    const uint32_t firstSheet = order.empty() ? uint32_t(s.size()) : order.front().first;
    // ReadGlobals has checked that no sheet starts before the globals end, so the length is not
    // negative. Without old sheets this takes the rest of the stream, which is nothing after New.
    out.append(s, m_globalsEnd, firstSheet - m_globalsEnd);
    std::vector<uint32_t> newPosition(boundCount);
    for (size_t k = 0; k < order.size(); ++k) {
        const auto [oldAt, bound] = order[k];
        const uint32_t oldEnd = k + 1 < order.size() ? order[k + 1].first : uint32_t(s.size());
        newPosition[bound] = uint32_t(out.size());
        auto it = rewritten.find(bound);
        if (it != rewritten.end()) {
            out += it->second;
            continue;
        }
        const size_t at = out.size();
        out.append(s, oldAt, oldEnd - oldAt);
        // An untouched sheet that moved: its INDEX holds stream positions.
        const int64_t delta = int64_t(at) - int64_t(oldAt);
        if (delta == 0) continue;
        Walker w{out, at, out.size()};
        std::string error;
        int depth = 0;
        while (w.Next(error)) {
            if (w.id == kBof) ++depth;
            if (w.id == kEof && --depth <= 0) break;
            if (depth == 1 && w.id == kIndex && w.length >= 16) {
                // After 12 bytes of other fields come stream positions of four bytes each. A sheet
                // moved from 5000 to 5200 has 200 added to them. The values are replaced in place,
                // so the size of out and the walk over it are not disturbed.
                for (size_t p = w.body + 12; p + 4 <= w.body + w.length; p += 4) {
                    // A zero in the first slot is not a position and stays zero.
                    if (p == w.body + 12 && U32(out.data() + p) == 0) continue;
                    Set32(out, p, uint32_t(int64_t(U32(out.data() + p)) + delta));
                }
            }
            // INDEX comes before DIMENSIONS and the cells, so the rest of the sheet need not be
            // walked.
            if (w.id == kDimensions || IsCellRecord(w.id)) break;
        }
    }
    // The map is ordered by index, so added sheets follow in the order of their BOUNDSHEET
    // records. Rewritten old sheets were placed in the loop above.
    for (const auto& [bound, bytes] : rewritten)
        if (bound >= m_bounds.size()) {
            newPosition[bound] = uint32_t(out.size());
            out += bytes;
        }
    // Possible only now that every sheet has its place. The offsets were taken in g, which is the
    // front of out, so they still hold.
    for (size_t i = 0; i < boundCount && i < boundAt.size(); ++i)
        Set32(out, boundAt[i], newPosition[i]);
    return out;
}

} // namespace rvk::odbc
