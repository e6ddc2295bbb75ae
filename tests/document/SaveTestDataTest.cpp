// The test file's save at the end of a test: the question, the name (generated, the disc's
// volume identifier, the operator's value) and the data folder it always lands in, never
// replacing a file already there.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <regex>

#include "CRVKDoc.h"
#include "FakeDocumentContext.h"
#include "MediaMode.h"
#include "TempFolder.h"
#include "TestThreadBlock.h"
#include "framework/MessageBoxScript.h"

namespace fs = std::filesystem;
namespace fw = rvk::framework;

namespace {

// Reads the whole file in binary, so line ends and zero bytes come back as stored. A file that
// cannot be opened gives an empty string, which then fails the comparison in the test.
std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// Runs a real document against a fake program and a documents folder inside a temporary one. A
// test sets the switches on program and the volume text in the descriptor, calls SaveTestData,
// then checks the files on disk, the boxes shown and what the document says of itself. MediaMode,
// the Abort flag and XDG_DOCUMENTS_DIR belong to the process, so TearDown has to put them back for
// the next test.
class SaveTestDataTest : public ::testing::Test {
protected:
    void SetUp() override {
        const char* old = std::getenv("XDG_DOCUMENTS_DIR");
        m_hadDocuments = old != nullptr;
        // Copied into a string before setenv is called, because setenv may invalidate the pointer
        // that getenv returned.
        if (old) m_oldDocuments = old;
        setenv("XDG_DOCUMENTS_DIR", documents.c_str(), 1);
        // The save does not make this folder itself and fails without it, so it has to be here
        // before a test begins.
        fs::create_directories(data);
        std::strcpy(program.driveTitle, "Drive D:");
        MediaMode = kMediaCd;
        // doc is a member of the fixture, so closing it in TearDown must not delete it.
        doc.m_bAutoDelete = false;
        if (!doc.VolumeDescriptors[1])
            doc.VolumeDescriptors[1] = std::make_unique<AlignedBuffer>(2048);
    }
    void TearDown() override {
        doc.OnCloseDocument();
        MediaMode = kMediaCd;
        g_testThreadBlock.Abort = 0;
        if (m_hadDocuments)
            setenv("XDG_DOCUMENTS_DIR", m_oldDocuments.c_str(), 1);
        else
            unsetenv("XDG_DOCUMENTS_DIR");
    }

    // The volume identifier field (bytes 40 to 71) and what follows it.
    void SetVolume(const std::string& bytes) {
        // Cleared to the end of the 2048 bytes, so that no text of an earlier, longer case is left
        // behind a shorter one.
        std::memset(doc.VolumeDescriptors[1]->m_pData + 40, 0, 2048 - 40);
        // The copy is not cut at the field's 32 bytes: a test can run text past byte 71 on
        // purpose. The caller keeps it within the 2008 bytes that follow byte 40.
        std::memcpy(doc.VolumeDescriptors[1]->m_pData + 40, bytes.data(), bytes.size());
    }

    // Every file under the temporary folder, relative to it.
    std::vector<std::string> AllFiles() const {
        std::vector<std::string> files;
        for (const auto& entry : fs::recursive_directory_iterator(root.Path()))
            if (!entry.is_directory()) files.push_back(fs::relative(entry.path(), root.Path()));
        // Directory iteration has no fixed order; sorting makes the list comparable with an
        // expected one.
        std::sort(files.begin(), files.end());
        return files;
    }

    // Declared first because documents and data are built from its path, and members are
    // constructed in the order they are declared. doc comes last, so it is destroyed before the
    // program and the boxes.
    rvk::test::TempFolder root{"rvk-save"};
    const std::string documents = root.File("docs");
    const std::string data = documents + "/RVK Data";
    FakeDocumentContext program;
    fw::MessageBoxScript boxes;
    CRVKDoc doc;

private:
    // Tells a variable that was unset from one that was set to an empty string, so TearDown
    // restores the right one of the two.
    bool m_hadDocuments = false;
    std::string m_oldDocuments;
};

// The digits cannot be known beforehand, so only the shape is checked. regex_match wants the whole
// name: RVK_12345678_123456.rvk passes, the same name with a "_2" suffix does not.
const std::regex kGenerated("RVK_[0-9]{8}_[0-9]{6}\\.rvk");
// A marker compared by address, not by its characters: a case must name this constant itself,
// since a literal with the same text need not be equal to it.
const char* const kGeneratedName = "<generated>";

struct SaveCase {
    const char* name;
    bool automated, prompt, enterUser, switchV;
    const char* value0;
    std::string volume;
    int answer;           // to the question, when one is asked
    const char* question; // null: none asked
    const char* file;     // in the data folder; null: none saved
    int saveAs;           // Save As sent
    const char* title;    // the document's title after; null: not looked at
};

TEST_F(SaveTestDataTest, TheCasesOfTheQuestionAndTheName) {
    // Six letters and 26 blanks fill the 32 bytes of the field, so the name has to be cut at its
    // trailing blanks to give "MYDISC.rvk".
    const std::string myDisc = std::string("MYDISC") + std::string(26, ' ');
    const SaveCase cases[] = {
        {"No to the question", false, true, false, false, "", "", fw::IDNO,
         "Drive D: Finished\r\nSave Data?", nullptr, 0, nullptr},
        {"Yes: Save As", false, true, false, false, "", "", fw::IDYES,
         "Drive D: Finished\r\nSave Data?", nullptr, 1, nullptr},
        {"automated: never asks, generated even with EnterUser", true, true, true, false, "LOT7",
         "", 0, nullptr, kGeneratedName, 0, nullptr},
        {"automated with V", true, true, false, true, "", myDisc, 0, nullptr, "MYDISC.rvk", 0,
         nullptr},
        {"V: the identifier, blanks cut", false, false, false, true, "", myDisc, 0, nullptr,
         "MYDISC.rvk", 0, "MYDISC"},
        {"V on an audio disc", false, false, false, true, "", "", 0, nullptr, kGeneratedName, 0,
         nullptr},
        {"V: blanks only", false, false, false, true, "", std::string(32, ' '), 0, nullptr,
         kGeneratedName, 0, nullptr},
        {"no V: generated", false, false, false, false, "", myDisc, 0, nullptr, kGeneratedName, 0,
         nullptr},
        {"EnterUser, no prompt", false, false, true, true, "LOT7", myDisc, 0, nullptr, "LOT7.rvk",
         0, "LOT7"},
        {"EnterUser, empty VALUE0", false, false, true, false, "", "", 0, nullptr, ".rvk", 0,
         nullptr},
        {"EnterUser with the prompt: titled, Save As", false, true, true, false, "LOT7", "",
         fw::IDYES, "Drive D: Finished\r\nSave Data?", nullptr, 1, "LOT7"},
    };
    for (const SaveCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Several cases end in the same name. Without an empty folder the second "MYDISC.rvk"
        // would get a suffix, and the count of one saved file would be wrong.
        fs::remove_all(data);
        fs::create_directories(data);
        fw::MessageBoxScript script;
        // An answer is queued only where a question is expected. A question asked in another case
        // shows up in the texts and fails there.
        if (c.question) script.Answer(c.answer);
        program.automated = c.automated;
        program.AutoSavePromptOn = c.prompt;
        program.EnterUser = c.enterUser;
        program.switchV = c.switchV;
        program.UserValues[0] = c.value0;
        program.saveAsSent = 0;
        SetVolume(c.volume);
        // Set before each save, so that a cleared flag afterwards can only come from the save of
        // this case.
        doc.SetModifiedFlag(true);
        // True also for No and for Save As, where no file is written: declining to save does not
        // count as a failure.
        EXPECT_TRUE(doc.SaveTestData());
        std::vector<std::string> texts = script.Texts();
        if (c.question) {
            // Ends the whole test and not just this case, as the next lines index the first box.
            ASSERT_EQ(texts.size(), 1u);
            EXPECT_EQ(texts[0], c.question);
            EXPECT_EQ(script.Boxes()[0].type,
                      fw::MB_YESNO | fw::MB_ICONQUESTION | fw::MB_SYSTEMMODAL);
        } else {
            EXPECT_TRUE(texts.empty());
        }
        EXPECT_EQ(program.saveAsSent, c.saveAs);
        std::vector<std::string> saved;
        for (const auto& entry : fs::directory_iterator(data))
            saved.push_back(entry.path().filename());
        if (!c.file) {
            EXPECT_TRUE(saved.empty());
            // On the way to Save As the path already carries a generated name, even in the
            // EnterUser case, where only the title becomes "LOT7".
            if (c.saveAs) {
                EXPECT_TRUE(
                    std::regex_match(fs::path(doc.FilePath).filename().string(), kGenerated))
                    << doc.FilePath;
            }
        } else {
            ASSERT_EQ(saved.size(), 1u);
            if (c.file == kGeneratedName)
                EXPECT_TRUE(std::regex_match(saved[0], kGenerated)) << saved[0];
            else
                EXPECT_EQ(saved[0], c.file);
            EXPECT_EQ(doc.FilePath, data + "/" + saved[0]);
            EXPECT_FALSE(doc.IsModified());
            // A second document opens what was written, which shows that the file is a complete
            // test and not just a name in the folder.
            CRVKDoc back;
            back.m_bAutoDelete = false;
            EXPECT_TRUE(back.OnOpenDocument(doc.FilePath));
            back.OnCloseDocument();
        }
        if (c.title) {
            EXPECT_EQ(doc.GetTitle(), c.title);
        }
    }
}

TEST_F(SaveTestDataTest, AStoppedTestAsksAboutAbortedDataAndADvdIsAYrnFile) {
    program.AutoSavePromptOn = true;
    g_testThreadBlock.Abort = 1;
    boxes.Answer(fw::IDNO);
    EXPECT_TRUE(doc.SaveTestData());
    EXPECT_EQ(boxes.Texts(), std::vector<std::string>{"Drive D: Aborted\r\nSave Data?"});

    MediaMode = kMediaDvd;
    program.AutoSavePromptOn = false;
    // Abort is still 1 here: with the prompt off, a stopped test is saved like a finished one. The
    // single file found below also shows that the No before it left nothing behind.
    EXPECT_TRUE(doc.SaveTestData());
    const std::vector<std::string> files = AllFiles();
    ASSERT_EQ(files.size(), 1u);
    // Fifteen characters are the eight digits, the underscore and the six digits of a generated
    // name.
    EXPECT_TRUE(std::regex_match(files[0], std::regex("docs/RVK Data/RVK_[0-9_]{15}\\.yrn")))
        << files[0];
}

// Texts of the disc and of the operator that would name another folder, or no file at all,
// stay one name in the data folder.
TEST_F(SaveTestDataTest, HostileNamesStayInTheDataFolder) {
    struct Hostile {
        bool fromVolume;
        std::string text;
        std::string file;
    };
    // 54 bytes in all: the 32 letters fill the field up to byte 71, and the path lies in bytes 72
    // to 93, which must not reach the name.
    const std::string tail72 = std::string(32, 'A') + "../../../../etc/passwd";
    // Each refused character becomes one underscore, so lengths are kept: "../../escape" has six
    // of them before "escape". The operator's text is cut at 64 characters, as the case of 200
    // letters shows.
    const Hostile cases[] = {
        {true, "..", "__.rvk"},
        {true, "../../escape", "______escape.rvk"},
        {true, "/tmp/x", "_tmp_x.rvk"},
        {true, "a\\b", "a_b.rvk"},
        {true, "\x01\x1b[2J\x7f\xff", "___2J__.rvk"},
        // The field ends at byte 71 even without a zero byte.
        {true, tail72, std::string(32, 'A') + ".rvk"},
        {false, "..", "__.rvk"},
        {false, "../../x", "______x.rvk"},
        {false, "/abs/path", "_abs_path.rvk"},
        {false, "C:\\Data\\x", "C__Data_x.rvk"},
        {false, "line\r\nfeed\t", "line__feed_.rvk"},
        {false, std::string(200, 'v'), std::string(64, 'v') + ".rvk"},
        {false, ".", "_.rvk"},
    };
    for (const Hostile& c : cases) {
        SCOPED_TRACE(c.file);
        fs::remove_all(data);
        fs::create_directories(data);
        program.switchV = c.fromVolume;
        // Just one source is on in each case, so the name can only come from the text under test.
        program.EnterUser = !c.fromVolume;
        program.UserValues[0] = c.fromVolume ? "" : c.text;
        SetVolume(c.fromVolume ? c.text : "");
        EXPECT_TRUE(doc.SaveTestData());
        // Comparing the list of the whole temporary tree finds a file that landed beside the data
        // folder as well as one missing from it.
        EXPECT_EQ(AllFiles(), std::vector<std::string>{"docs/RVK Data/" + c.file});
    }
    EXPECT_TRUE(boxes.Texts().empty());
}

// A name in use (a file, a link to nothing, a folder) is never replaced: the next free
// suffix is taken; past "_999" nothing is saved.
TEST_F(SaveTestDataTest, ATakenNameGetsTheNextSuffixAndNothingIsReplaced) {
    program.switchV = true;
    SetVolume("MYDISC");
    const std::string old = data + "/MYDISC.rvk";
    std::ofstream(old, std::ios::binary) << "an earlier test";
    // The link's target does not exist, so a check that follows links would call this name free,
    // and writing to it would create "elsewhere".
    fs::create_symlink(root.File("elsewhere"), data + "/MYDISC_2.rvk");
    fs::create_directory(data + "/MYDISC_3.rvk");
    EXPECT_TRUE(doc.SaveTestData());
    EXPECT_EQ(ReadFile(old), "an earlier test");
    EXPECT_FALSE(fs::exists(root.File("elsewhere")));
    // The plain name, "_2" and "_3" are taken by a file, a link and a folder, which leaves "_4" as
    // the first free one.
    EXPECT_EQ(doc.FilePath, data + "/MYDISC_4.rvk");
    EXPECT_GT(fs::file_size(doc.FilePath), 1000u);

    for (int n = 5; n <= 999; ++n)
        std::ofstream(data + "/MYDISC_" + std::to_string(n) + ".rvk") << n;
    EXPECT_FALSE(doc.SaveTestData());
    EXPECT_EQ(boxes.Texts(), std::vector<std::string>{"Cannot Create File"});
    EXPECT_EQ(boxes.Boxes()[0].type, fw::MB_ICONSTOP | fw::MB_SYSTEMMODAL);
    // The failed save leaves the path of the last good one in place.
    EXPECT_EQ(doc.FilePath, data + "/MYDISC_4.rvk");
    EXPECT_EQ(ReadFile(data + "/MYDISC_999.rvk"), "999");
    // The plain name and the suffixes 2 to 999 make 1 + 998 = 999 entries; there is no "_1", and
    // the failed save added nothing.
    EXPECT_EQ(std::distance(fs::directory_iterator(data), fs::directory_iterator()), 999);
}

// RVK and RVK2 ending their tests in the same second make two files.
TEST_F(SaveTestDataTest, BothProgramsInOneSecondMakeTwoFiles) {
    program.automated = true;
    program.instance = 1;
    ASSERT_TRUE(doc.SaveTestData());
    const std::string first = doc.FilePath;
    // Only the instance changes between the two saves. It selects the prefix, RVK or RVK2, so the
    // names differ even when their digits are the same.
    program.instance = 2;
    ASSERT_TRUE(doc.SaveTestData());
    const std::string second = doc.FilePath;
    EXPECT_NE(first, second);
    EXPECT_TRUE(std::regex_match(fs::path(first).filename().string(), kGenerated)) << first;
    EXPECT_TRUE(std::regex_match(fs::path(second).filename().string(),
                                 std::regex("RVK2_[0-9]{8}_[0-9]{6}\\.rvk")))
        << second;
    EXPECT_TRUE(fs::exists(first));
    EXPECT_TRUE(fs::exists(second));
}

// "RVK Data" is not made: without it nothing is saved; the documents folder itself is.
TEST_F(SaveTestDataTest, WithoutTheDataFolderNothingIsSaved) {
    fs::remove_all(documents);
    // A marker value: finding it unchanged after the save shows that a failure does not touch the
    // path.
    doc.FilePath = "before";
    doc.SetModifiedFlag(true);
    EXPECT_FALSE(doc.SaveTestData());
    EXPECT_EQ(boxes.Texts(), std::vector<std::string>{"Cannot Create File"});
    EXPECT_TRUE(fs::is_directory(documents));
    EXPECT_TRUE(AllFiles().empty());
    EXPECT_EQ(doc.FilePath, "before");
    // The data still counts as unsaved after the failure.
    EXPECT_TRUE(doc.IsModified());
}

} // namespace
