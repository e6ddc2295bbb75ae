// A document's file: the archive over bytes, the whole-file open that never blocks and never
// reads a file past the bound, the atomic save that leaves the old file whole.
#include "TempFolder.h"
#include "framework/CArchive.h"
#include "framework/CDocument.h"
#include "framework/MessageBoxScript.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <sys/stat.h>
#include <unistd.h>

using namespace rvk::framework;

namespace {

// A document whose format is a function of the archive.
class FileDoc : public CDocument {
public:
    std::function<void(CArchive&)> format;
    void Serialize(CArchive& ar) override { format(ar); }
};

std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

class DocumentFileTest : public ::testing::Test {
protected:
    DocumentFileTest() { doc.m_bAutoDelete = false; }
    rvk::test::TempFolder folder{"rvk-docfile"};
    MessageBoxScript boxes;
    FileDoc doc;
};

} // namespace

TEST(Archive, WordsAreLittleEndianAndAShortWordFailsForGood) {
    CArchive out(CArchive::store, "/x/t.rvk");
    out.WriteU8(1);
    out.WriteU16(0x0302);
    out.WriteU32(0x07060504);
    out.WriteFloat(1.5f);
    EXPECT_EQ(out.Bytes(), (std::vector<uint8_t>{1, 2, 3, 4, 5, 6, 7, 0, 0, 0xC0, 0x3F}));
    EXPECT_EQ(out.GetFilePath(), "/x/t.rvk");

    CArchive in(CArchive::load, "/x/t.rvk", out.Bytes());
    EXPECT_EQ(in.ReadU8(), 1);
    EXPECT_EQ(in.ReadU16(), 0x0302);
    EXPECT_EQ(in.ReadU32(), 0x07060504u);
    uint8_t raw[8] = {};
    EXPECT_EQ(in.Read(raw, sizeof raw), 4u); // a raw read gives what is there
    EXPECT_FALSE(in.Failed());
    EXPECT_EQ(in.ReadU32(), 0u);
    EXPECT_EQ(in.GetError(), CArchive::endOfFile);
    in.Fail(CArchive::refused);
    EXPECT_EQ(in.GetError(), CArchive::endOfFile); // the first failure stays

    CArchive rest(CArchive::load, "t", {1, 2, 3});
    rest.ReadU8();
    EXPECT_EQ(rest.ReadRest().size(), 2u);
    EXPECT_EQ(rest.ReadU8(), 0);
    EXPECT_TRUE(rest.Failed());
}

TEST_F(DocumentFileTest, OpenReadsTheWholeFileOrFailsWithItsBox) {
    folder.AddFile("t.rvk", "abc");
    std::vector<uint8_t> seen;
    doc.format = [&](CArchive& ar) {
        EXPECT_EQ(ar.GetFilePath(), folder.File("t.rvk"));
        auto rest = ar.ReadRest();
        seen.assign(rest.begin(), rest.end());
    };
    doc.SetModifiedFlag(true);
    EXPECT_TRUE(doc.OnOpenDocument(folder.File("t.rvk")));
    EXPECT_EQ(seen, (std::vector<uint8_t>{'a', 'b', 'c'}));
    EXPECT_FALSE(doc.IsModified());
    EXPECT_EQ(boxes.Count(), 0u);

    // Neither a FIFO (it would block the open), a folder, a missing file nor one past the
    // bound reaches the format.
    ASSERT_EQ(::mkfifo(folder.File("fifo.rvk").c_str(), 0600), 0);
    folder.AddFolder("dir.rvk");
    { std::ofstream big(folder.File("big.rvk")); }
    ASSERT_EQ(::truncate(folder.File("big.rvk").c_str(), off_t(kMaxDocumentFile) + 1), 0);
    seen.clear();
    for (const char* name : {"fifo.rvk", "dir.rvk", "none.rvk", "big.rvk"}) {
        EXPECT_FALSE(doc.OnOpenDocument(folder.File(name))) << name;
        EXPECT_TRUE(seen.empty()) << name;
    }
    EXPECT_EQ(boxes.Texts(), std::vector<std::string>(4, "Failed to open document."));
}

TEST_F(DocumentFileTest, OpenFailsOnDataMissingOrARefusal) {
    folder.AddFile("t.rvk", "ab");
    doc.format = [](CArchive& ar) { ar.ReadU32(); };
    EXPECT_FALSE(doc.OnOpenDocument(folder.File("t.rvk")));
    EXPECT_EQ(boxes.Texts(), std::vector<std::string>{"Unexpected file format."});
    doc.format = [](CArchive& ar) { ar.Fail(CArchive::refused); };
    EXPECT_FALSE(doc.OnOpenDocument(folder.File("t.rvk")));
    EXPECT_EQ(boxes.Count(), 1u); // the document said why itself
    CDocument plain;
    plain.m_bAutoDelete = false;
    EXPECT_FALSE(plain.OnOpenDocument(folder.File("t.rvk")));
    EXPECT_FALSE(plain.OnSaveDocument(folder.File("t.rvk")));
    EXPECT_EQ(ReadFile(folder.File("t.rvk")), "ab");
}

TEST_F(DocumentFileTest, SaveReplacesTheFileWholeKeepingItsMode) {
    folder.AddFile("t.rvk", "old");
    ASSERT_EQ(::chmod(folder.File("t.rvk").c_str(), 0640), 0);
    doc.format = [](CArchive& ar) { ar.Write("new bytes", 9); };
    doc.SetModifiedFlag(true);
    EXPECT_TRUE(doc.OnSaveDocument(folder.File("t.rvk")));
    EXPECT_EQ(ReadFile(folder.File("t.rvk")), "new bytes");
    struct stat st {};
    ASSERT_EQ(::stat(folder.File("t.rvk").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u);
    EXPECT_FALSE(doc.IsModified());
    EXPECT_EQ(boxes.Count(), 0u);

    // A refused store writes nothing; a save that cannot be put in place leaves the old file.
    doc.SetModifiedFlag(true);
    doc.format = [](CArchive& ar) {
        ar.Write("half", 4);
        ar.Fail(CArchive::refused);
    };
    EXPECT_FALSE(doc.OnSaveDocument(folder.File("t.rvk")));
    EXPECT_EQ(ReadFile(folder.File("t.rvk")), "new bytes");
    EXPECT_TRUE(doc.IsModified());
    doc.format = [](CArchive& ar) { ar.Write("x", 1); };
    EXPECT_FALSE(doc.OnSaveDocument(folder.File("missing/t.rvk")));
    EXPECT_EQ(boxes.Texts(), std::vector<std::string>{"Failed to save document."});
    EXPECT_TRUE(doc.IsModified());
}

// A save as a new file never replaces what has the name (a file, a link to nothing, a folder)
// and says so without a box; a made file is whole and leaves nothing else in the folder.
TEST_F(DocumentFileTest, SaveAsANewFileNeverReplaces) {
    folder.AddFile("t.rvk", "old");
    folder.AddSymlink("link.rvk", folder.File("target"));
    folder.AddFolder("dir.rvk");
    doc.format = [](CArchive& ar) { ar.Write("new bytes", 9); };
    for (const char* name : {"t.rvk", "link.rvk", "dir.rvk"}) {
        SCOPED_TRACE(name);
        doc.SetModifiedFlag(true);
        bool taken = false;
        EXPECT_FALSE(doc.SaveNewDocument(folder.File(name), &taken));
        EXPECT_TRUE(taken);
        EXPECT_TRUE(doc.IsModified());
    }
    EXPECT_EQ(ReadFile(folder.File("t.rvk")), "old");
    EXPECT_FALSE(std::filesystem::exists(folder.File("target")));

    bool taken = true;
    EXPECT_FALSE(doc.SaveNewDocument(folder.File("missing/t.rvk"), &taken));
    EXPECT_FALSE(taken);
    EXPECT_EQ(boxes.Count(), 0u);

    EXPECT_TRUE(doc.SaveNewDocument(folder.File("n.rvk"), &taken));
    EXPECT_FALSE(taken);
    EXPECT_FALSE(doc.IsModified());
    EXPECT_EQ(ReadFile(folder.File("n.rvk")), "new bytes");
    size_t entries = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(folder.Path()))
        ++entries;
    EXPECT_EQ(entries, 4u);
    // An ordinary save after it replaces again.
    EXPECT_TRUE(doc.OnSaveDocument(folder.File("t.rvk")));
    EXPECT_EQ(ReadFile(folder.File("t.rvk")), "new bytes");
}
