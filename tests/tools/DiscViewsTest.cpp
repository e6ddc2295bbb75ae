// The table of contents, CD-Text and volume descriptor views on documents: their texts on
// screen, their printouts as PDF files read back with poppler-utils, and the CD-Text export
// into a workbook gnumeric made, read back by xlrd and ssconvert.
#include <gtest/gtest.h>

#include "ChildProcess.h"

#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>

#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <memory>
#include <string>

#include "CRVKDoc.h"
#include "CTOCView.h"
#include "CTextView.h"
#include "CVTOCView.h"
#include "CommandIds.h"
#include "FakeDocumentContext.h"
#include "FakeViewContext.h"
#include "MediaMode.h"
#include "PdfTools.h"
#include "TempFolder.h"
#include "ViewHint.h"
#include "framework/CListCtrl.h"
#include "framework/LockedFile.h"
#include "framework/MessageBoxScript.h"
#include "framework/PrintDialogScript.h"
#include "framework/TextFormat.h"

namespace fw = rvk::framework;
using fw::Format;

namespace {

// Every word of the file lies on its page.
void ExpectWithinPages(const std::string& file) {
    // Only the lower edge is checked, and against one height, that of the info for the whole file,
    // so text running off the bottom of a page is what fails here.
    const rvk::test::PdfInfo info = rvk::test::ReadPdfInfo(file);
    for (const rvk::test::PdfWord& word : rvk::test::PdfWords(file))
        EXPECT_LE(word.yMax, info.height) << word.text << " on page " << word.page;
}

// The search resumes one character after each hit, so overlapping matches count too, and a word
// inside a longer label counts as well: "Title:" is also found in "Album Title:". Callers subtract
// or use fixed-width numbers to keep the counts exact.
size_t Count(const std::string& text, const std::string& word) {
    size_t n = 0;
    for (size_t at = text.find(word); at != std::string::npos; at = text.find(word, at + 1))
        ++n;
    return n;
}

// A shell command's output (stdout and stderr).
std::string Output(const std::string& command) {
    // The shell is needed for the quotes and redirections in the callers' commands. The exit
    // status is dropped, so a failed command shows only through its output, which is empty when
    // the caller sends stderr to /dev/null.
    return rvk::test::RunChild({"/bin/sh", "-c", command}).output;
}

class DiscViews : public testing::Test {
protected:
    void SetUp() override {
        // Dates are printed in local time, so the zone is fixed before any view formats one; tzset
        // makes the C library take up the new value.
        setenv("TZ", "UTC", 1);
        tzset();
        // MediaMode is a global that the views read, so it is set before any view opens, and
        // TearDown sets it back for the tests that follow.
        MediaMode = kMediaCd;
        doc = std::make_unique<CRVKDoc>();
        // The unique_ptr owns the document, so it must not delete itself when TearDown takes away
        // its last view.
        doc->m_bAutoDelete = false;
        doc->DiscInfo.DiscPresent = 1;
        doc->FilePath = "/discs/t.rvk";
        doc->DiscId = "DISC-ID";
    }
    void TearDown() override {
        // The views leave the document while both still exist. The widgets themselves are deleted
        // later, with the fixture's members, and by then the document holds no pointer to them.
        for (fw::CView* v : views)
            doc->RemoveView(v);
        MediaMode = kMediaCd;
    }
    // Makes a view the way the program's frame would: attach it first, then run the initial
    // update, which needs the document. The view is kept twice, as a QWidget for deletion and as a
    // CView for RemoveView, and the reference stays valid until the fixture is destroyed. Changes
    // to the document or MediaMode must come before the call if the new view is to open with them.
    template <typename View> View& Open() {
        auto* view = new View;
        owned.emplace_back(view);
        views.push_back(view);
        doc->AddView(view);
        view->OnInitialUpdate();
        return *view;
    }
    // Tracks 1..n in sessions of the given sizes, audio, each with its own ISRC in row 0.
    void Tracks(std::initializer_list<int> perSession) {
        // Track numbers run on across sessions while the session index starts at 0. For {3} the
        // tracks start at 150, 1150 and 2150 and the lead-out is at 3150. For {25, 20} the second
        // session holds tracks 26 to 45.
        DiscInfoBlock& info = doc->DiscInfo;
        info.DiscKind = kDiscKindAudio;
        info.DiscType = 1;
        int t = 1, s = 0;
        uint32_t start = 150;
        for (int count : perSession) {
            SessionEntry& e = doc->SessionTable[s];
            e.FirstTrack = uint8_t(t);
            for (int i = 0; i < count; ++i, ++t) {
                // The row is the session counted from 0 and the column is the track number on the
                // whole disc, so track 26 of {25, 20} is at [1][26]. The Session field counts from
                // 1.
                TrackEntry& track = doc->TrackTable[s][t];
                track.Start = start;
                track.Length = 1000;
                track.Session = uint8_t(s + 1);
                start += 1000;
                doc->TrackTable[0][t].SetIsrc(Format("USRVK04%05d", t).c_str());
            }
            e.LastTrack = uint8_t(t - 1);
            doc->TrackTable[s][kLeadOutEntry].Start = start;
            // Each session overwrites the count, so the last lead-out stays as the size of the
            // disc.
            info.SectorCount = start;
            // A gap lies between one session's lead-out and the next session's first track: with
            // {25, 20} the lead-out at 25150 puts track 26 at 36550.
            start += 11400;
            ++s;
        }
        info.TrackCount = uint8_t(t - 1);
        info.AudioTracks = info.TrackCount;
        info.FirstTrack = 1;
        info.Sessions = info.SessionCount = uint8_t(s);
    }
    // Prints the view through the print dialog's answer into one PDF file.
    std::string Print(fw::CView& view) {
        fw::PrintTarget target;
        target.pdfFile = out.File("print.pdf");
        // The name is the same for each print, so an old file is removed first; otherwise a print
        // that wrote nothing could pass on the earlier pages.
        std::remove(target.pdfFile.c_str());
        // The answer has to be waiting before OnFilePrint, because the scripted dialog takes it in
        // place of a user.
        dialogs.Answer({fw::IDOK, 0, 0, target});
        view.OnFilePrint();
        return target.pdfFile;
    }

    // Members are destroyed in reverse order, so the fakes and scripts declared first outlive the
    // document, and the document outlives the widgets in owned.
    FakeDocumentContext program;
    FakeViewContext frame;
    fw::MessageBoxScript boxes;
    fw::PrintDialogScript dialogs;
    rvk::test::TempFolder out{"rvk-discview"};
    std::unique_ptr<CRVKDoc> doc;
    std::vector<std::unique_ptr<QWidget>> owned;
    std::vector<fw::CView*> views;
};

} // namespace

TEST_F(DiscViews, TocOpensInTheDiscsUnitsAndSwitches) {
    Tracks({3});
    CTOCView& view = Open<CTOCView>();
    EXPECT_TRUE(view.m_msf->isChecked());
    // The field shows the lead-out at sector 3150. At 75 sectors a second that is 42 seconds
    // exactly; in the same way 150 gives 00:02:00 and the length 1000 gives 13 seconds and 25
    // frames.
    EXPECT_EQ(view.findChild<QLineEdit*>("1060")->text(), "00:42:00");
    const QString msf = view.m_text->toPlainText();
    EXPECT_TRUE(msf.startsWith("\t01\t01\t00:02:00\t00:13:25\taudio\tNo\tNo\tUS-RVK-04-00001\n"))
        << msf.toStdString();
    // The switch rewrites both the text and the field from the same document, with numbers padded
    // to eight characters.
    view.m_sectors->click();
    EXPECT_TRUE(view.m_text->toPlainText().startsWith("\t01\t01\t150     \t1000    \taudio"));
    EXPECT_EQ(view.findChild<QLineEdit*>("1060")->text(), "3150");

    // A data disc opens in sectors; in DVD mode the units are hidden and ISRC is off.
    doc->DiscInfo.DiscKind = kDiscKindData;
    CTOCView& data = Open<CTOCView>();
    EXPECT_TRUE(data.m_sectors->isChecked());
    MediaMode = kMediaDvd;
    CTOCView& dvd = Open<CTOCView>();
    // The view is never shown here, so isVisible would be false for its children in either case;
    // isHidden tells whether the button was hidden explicitly.
    EXPECT_TRUE(dvd.m_msf->isHidden());
    EXPECT_FALSE(dvd.m_isrcButton->isEnabled());

    doc->DiscInfo.DiscPresent = 0;
    MediaMode = kMediaCd;
    EXPECT_EQ(Open<CTOCView>().m_text->toPlainText(), "No Disc");
}

TEST_F(DiscViews, IsrcRefusalsAndTheCdTextCommand) {
    Tracks({3});
    CTOCView& view = Open<CTOCView>();
    // The disc still has three audio tracks at this point, so the first box can come only from the
    // state. State 1 then lets the second call go on to the track count, which is 0.
    doc->TestState = 32;
    view.OnIsrc();
    doc->TestState = 1;
    doc->DiscInfo.AudioTracks = 0;
    view.OnIsrc();
    EXPECT_EQ(boxes.Texts(), (std::vector<std::string>{"Drive Busy!", "No Audio Tracks"}));
    // The search made the document busy until its next poll.
    EXPECT_EQ(doc->TestState, 0x400u);
    // The button does no work of its own: it sends a command to the frame, and the fake frame
    // records it.
    view.findChild<QPushButton*>("1222")->click();
    EXPECT_EQ(frame.commands, (std::vector<unsigned>{ID_VIEW_CDTEXT}));
}

TEST_F(DiscViews, EditCommandsGoThroughTheFocusedControl) {
    Tracks({2});
    CTOCView& view = Open<CTOCView>();
    CTextView& list = Open<CTextView>();
    // A control gets the keyboard focus only in a shown, active window, and the edit commands
    // depend on that focus.
    view.show();
    QApplication::setActiveWindow(&view);
    view.m_text->setFocus();
    view.m_text->selectAll();
    // The clipboard is shared by the whole process, so it is emptied before each copy to keep
    // older text from passing the check.
    QApplication::clipboard()->clear();
    EXPECT_TRUE(view.OnCmdMsg(ID_EDIT_COPY, nullptr));
    EXPECT_TRUE(QApplication::clipboard()->text().startsWith("\t01\t01\t"));
    // Cut and Paste through the box; Copy in the CD-Text view copies nothing while its list
    // has no focus.
    EXPECT_TRUE(view.OnCmdMsg(ID_EDIT_CUT, nullptr));
    EXPECT_TRUE(view.m_text->toPlainText().isEmpty());
    EXPECT_TRUE(view.OnCmdMsg(ID_EDIT_PASTE, nullptr));
    EXPECT_TRUE(view.m_text->toPlainText().startsWith("\t01\t01\t"));
    // Row 1 is track 2. It is selected, but the focus is still in the other view's box, so the
    // first copy must leave the clipboard empty. Once the list has the focus, the same selection
    // gives the number and six empty columns, as this document has no CD-Text.
    list.m_list->topLevelItem(1)->setSelected(true);
    QApplication::clipboard()->clear();
    list.OnEditCopy();
    EXPECT_TRUE(QApplication::clipboard()->text().isEmpty());
    list.show();
    QApplication::setActiveWindow(&list);
    list.m_list->setFocus();
    EXPECT_TRUE(list.OnCmdMsg(ID_EDIT_COPY, nullptr));
    EXPECT_EQ(QApplication::clipboard()->text().toStdString(), "2\t\t\t\t\t\t\r\n");
}

TEST_F(DiscViews, TocOfFortyFiveTracksInTwoSessionsPrintsEachRowOnce) {
    Tracks({25, 20});
    CTOCView& view = Open<CTOCView>();
    const std::string file = Print(view);
    const rvk::test::PdfInfo info = rvk::test::ReadPdfInfo(file);
    ASSERT_TRUE(info.ok) << file;
    EXPECT_GE(info.pages, 2);
    const std::string text = rvk::test::PdfText(file);
    // The five-digit numbers have a fixed width, so no code is the beginning of another and a
    // count of 1 means that the row was neither lost nor repeated at a page or session break.
    for (int t = 1; t <= 45; ++t)
        EXPECT_EQ(Count(text, Format("US-RVK-04-%05d", t)), 1u) << "track " << t;
    EXPECT_EQ(Count(text, "Leadout:"), 2u);
    ExpectWithinPages(file);
    // The heading is expected once on each page, and the footer of the last page must carry the
    // page count as its number.
    EXPECT_EQ(Count(text, "Disc Table of Contents"), size_t(info.pages));
    EXPECT_NE(text.find(Format("Pg. %d", info.pages)), std::string::npos);
    EXPECT_NE(text.find("TABLE OF CONTENTS"), std::string::npos);
    EXPECT_TRUE(boxes.Texts().empty());
}

namespace {

void FillCdText(CRVKDoc& doc) {
    // Index 0 holds the album's own texts and tracks start at 1. The accented letters are single
    // Latin-1 bytes here, which the views and the export must turn into the two-byte UTF-8 forms
    // the tests look for.
    doc.CdTextTitle[0] = "Album \xE9t\xE9";
    doc.CdTextPerformer[0] = "The Band";
    for (int t = 1; t < kCdTextTracks; ++t) {
        doc.CdTextTitle[size_t(t)] = Format("Title %02d", t);
        doc.CdTextPerformer[size_t(t)] = Format("Artist %02d", t);
    }
    doc.CdTextComposer[3] = "Comp";
    // This replaces "Title 02" from the loop with quotes, brackets and separators, which have to
    // come through the export unchanged. Tests that count titles must allow for the missing "Title
    // 02".
    doc.CdTextTitle[2] = "' ] \" \",;.?\"";
}

} // namespace

TEST_F(DiscViews, CdTextListsTracksAndCopiesTheSelectedRows) {
    Tracks({3});
    FillCdText(*doc);
    CTextView& view = Open<CTextView>();
    EXPECT_EQ(view.m_album->text(), QString::fromUtf8("Album \xC3\xA9t\xC3\xA9"));
    ASSERT_EQ(view.m_list->GetItemCount(), 3);
    EXPECT_EQ(view.m_list->GetItemText(2, 4), "Comp");
    EXPECT_EQ(view.m_printedLines, 3 + 6 + 1);
    // Rows 0 and 2 are tracks 1 and 3. The copied text skips the row between them, separates seven
    // columns with tabs and ends each row with CR LF.
    view.m_list->topLevelItem(0)->setSelected(true);
    view.m_list->topLevelItem(2)->setSelected(true);
    EXPECT_EQ(view.m_list->SelectedText(),
              "1\tTitle 01\tArtist 01\t\t\t\t\r\n3\tTitle 03\tArtist 03\t\tComp\t\t\r\n");
    // Copy works only with the list focused.
    QApplication::clipboard()->clear();
    view.OnEditCopy();
    EXPECT_TRUE(QApplication::clipboard()->text().isEmpty());
}

TEST_F(DiscViews, NinetyNineCdTextTracksPrintEachTrackOnce) {
    Tracks({50, 49});
    FillCdText(*doc);
    CTextView& view = Open<CTextView>();
    ASSERT_EQ(view.m_list->GetItemCount(), 99);
    EXPECT_EQ(view.m_list->GetItemText(98, 1), ""); // past the document's 99 entries
    const std::string file = Print(view);
    const rvk::test::PdfInfo info = rvk::test::ReadPdfInfo(file);
    ASSERT_TRUE(info.ok);
    const std::string text = rvk::test::PdfText(file);
    // Titles exist for tracks 1 to 98 only, and track 2 has the one made of punctuation, so its
    // usual title must not appear at all.
    for (int t = 1; t <= 98; ++t)
        EXPECT_EQ(Count(text, Format("Title %02d", t)), t == 2 ? 0u : 1u) << "track " << t;
    // "Title:" is also part of "Album Title:", so those hits are taken off. The 99 left are one
    // label for each track, including track 99, which has no title.
    EXPECT_EQ(Count(text, "Title:") - Count(text, "Album Title:"), 99u);
    EXPECT_EQ(Count(text, "Pg. "), size_t(info.pages));
    EXPECT_GE(info.pages, 3);
    EXPECT_TRUE(view.m_lastPageDone);
    ExpectWithinPages(file);
}

TEST_F(DiscViews, VolumeDescriptorsOnScreenAndOnTwoPages) {
    doc->DiscInfo.DiscKind = kDiscKindData;
    doc->DiscInfo.DiscType = 2;
    doc->DiscInfo.SectorCount = 1000;
    doc->DiscInfo.BlockSize = 2048;
    doc->DiscInfo.TestTime = 1789056000; // September 10, 2026 16:00 UTC
    // The sector is cleared and then given only what a primary descriptor needs: type 1, the CD001
    // mark, the version, a volume name at 40 and a root directory record at 156, 34 bytes long
    // with a one-byte name.
    uint8_t* pvd = doc->VolumeDescriptors[1]->m_pData;
    std::memset(pvd, 0, 2048);
    pvd[0] = 1;
    std::memcpy(pvd + 1, "CD001", 5);
    pvd[6] = 1;
    std::memcpy(pvd + 40, "VOLUME", 6);
    pvd[156] = 34;
    pvd[156 + 32] = 1;
    // Type 0xFF ends the set of descriptors, so the disc has a primary one and no secondary.
    doc->VolumeDescriptors[2]->m_pData[0] = 0xFF;
    CVTOCView& view = Open<CVTOCView>();
    EXPECT_TRUE(view.m_text->toPlainText().startsWith("Primary Volume Descriptor:\n\nIdentifier:"));
    view.m_secondary->click();
    EXPECT_EQ(view.m_text->toPlainText(), "This disc has no secondary Volume Descriptor");
    // The primary descriptor is put back on screen before the print, whose pages cover both kinds.
    view.m_primary->click();

    const std::string file = Print(view);
    ASSERT_EQ(rvk::test::ReadPdfInfo(file).pages, 2);
    const std::string first = rvk::test::PdfText(file, 1), second = rvk::test::PdfText(file, 2);
    // The whole date (pdftotext shows its two blanks as one).
    EXPECT_NE(first.find("Test Date: September 10, 2026 16:00"), std::string::npos) << first;
    EXPECT_NE(first.find("VOLUME"), std::string::npos);
    EXPECT_NE(first.find("Page 1"), std::string::npos);
    EXPECT_NE(second.find("Primary Volume Descriptor (cont'd):"), std::string::npos);
    EXPECT_NE(second.find("This Disc has no Supplementary Volume Descriptor"), std::string::npos);

    // A time that is no local date prints the bare label.
    EXPECT_EQ(rvk::discview::TestDateText(INT64_MAX), "Test Date: ");
    EXPECT_EQ(rvk::discview::TestDateText(1789056000), "Test Date: September 10, 2026  16:00");

    // An audio disc has none.
    doc->DiscInfo.DiscKind = kDiscKindAudio;
    // The open view does not follow the change of disc kind by itself, so the text is built again
    // by hand.
    view.ShowDescriptor();
    EXPECT_EQ(view.m_text->toPlainText(), "Audio Disc does not have a Volume Descriptor");
}

// --- The export -----------------------------------------------------------------------------

namespace {

class CdTextExport : public DiscViews {
protected:
    void SetUp() override {
        DiscViews::SetUp();
        // The export looks for its workbook under the documents folder, so that folder is moved
        // into the temporary one. The "RVK Data" folder must exist before ssconvert can write
        // there.
        setenv("XDG_DOCUMENTS_DIR", out.Path().c_str(), 1);
        mkdir((out.Path() + "/RVK Data").c_str(), 0700);
        workbook = out.Path() + "/RVK Data/CDText.xls";
        Tracks({3, 2});
        FillCdText(*doc);
    }
    void TearDown() override {
        unsetenv("XDG_DOCUMENTS_DIR");
        DiscViews::TearDown();
    }
    // An empty sheet "CDText", as gnumeric writes it.
    void MakeWorkbook() {
        const std::string sheet = out.File("CDText.gnumeric");
        // The stream is a temporary that closes at the end of this statement, so the file is
        // complete on disk before ssconvert reads it.
        std::ofstream(sheet)
            << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
               "<gnm:Workbook xmlns:gnm=\"http://www.gnumeric.org/v10.dtd\">"
               "<gnm:SheetNameIndex><gnm:SheetName>CDText</gnm:SheetName></gnm:SheetNameIndex>"
               "<gnm:Sheets><gnm:Sheet><gnm:Name>CDText</gnm:Name><gnm:MaxCol>-1</gnm:MaxCol>"
               "<gnm:MaxRow>-1</gnm:MaxRow><gnm:Cells/></gnm:Sheet></gnm:Sheets></gnm:Workbook>\n";
        Output("ssconvert '" + sheet + "' '" + workbook + "' 2>/dev/null");
    }
    // The output is empty when the workbook does not exist, which lets a test check that
    // MakeWorkbook worked.
    std::string Sha1() { return Output("sha1sum '" + workbook + "' 2>/dev/null"); }

    std::string workbook;
};

} // namespace

TEST_F(CdTextExport, TwoExportsAppendUnderOneHeader) {
    MakeWorkbook();
    CTextView& view = Open<CTextView>();
    EXPECT_TRUE(view.ExportSpreadsheet());
    EXPECT_TRUE(view.ExportSpreadsheet());
    EXPECT_TRUE(boxes.Texts().empty()) << boxes.Texts()[0];
    // xlrd: each row's cells joined by '|'.
    const std::string rows =
        Output("/usr/bin/python3 -c \"import sys, xlrd\n"
               "s = xlrd.open_workbook(sys.argv[1]).sheet_by_name('CDText')\n"
               "for r in range(s.nrows):\n"
               "    sys.stdout.buffer.write(('|'.join(str(v) for v in s.row_values(r)) + '\\n')"
               ".encode('utf-8'))\" '" +
               workbook + "'");
    const std::string album = "Album|Album \xC3\xA9t\xC3\xA9|The Band||||\n";
    // The disc has five tracks in two sessions; the rows expected are those of the first session,
    // tracks 1 to 3.
    const std::string tracks = "1|Title 01|Artist 01||||\n"
                               "2|' ] \" \",;.?\"|Artist 02||||\n"
                               "3|Title 03|Artist 03||Comp||\n";
    EXPECT_EQ(rows, "Trk|Title|Artist|Genre|Composer|Songwriter|Aranger\n" + album + tracks +
                        album + tracks);
    // ssconvert reads the same rows.
    const std::string csv =
        Output("ssconvert -T Gnumeric_stf:stf_csv '" + workbook + "' fd://1 2>/dev/null");
    EXPECT_EQ(Count(csv, "Trk,Title"), 1u) << csv;
    EXPECT_EQ(Count(csv, "Title 03"), 2u);
    EXPECT_EQ(Count(csv, "\xC3\xA9t\xC3\xA9"), 2u);
}

TEST_F(CdTextExport, AMissingReadOnlyOrLockedWorkbookIsLeftAsItIs) {
    const std::string kBox = "Cannot open spreadsheet - may be in use";
    {
        CTextView& view = Open<CTextView>();
        EXPECT_FALSE(view.ExportSpreadsheet());
        struct stat st {};
        EXPECT_NE(stat(workbook.c_str(), &st), 0); // never created
    }
    MakeWorkbook();
    const std::string before = Sha1();
    ASSERT_FALSE(before.empty());
    chmod(workbook.c_str(), 0444);
    EXPECT_FALSE(Open<CTextView>().ExportSpreadsheet());
    // Write permission returns before the next case, so the third refusal is due to the lock
    // alone. The lock ends with its block, before the workbook is hashed again.
    chmod(workbook.c_str(), 0644);
    {
        fw::LockedFile other;
        ASSERT_TRUE(other.Open(workbook, false));
        EXPECT_FALSE(Open<CTextView>().ExportSpreadsheet());
    }
    EXPECT_EQ(boxes.Texts(), (std::vector<std::string>{kBox, kBox, kBox}));
    EXPECT_EQ(Sha1(), before);
}
