#pragma once
// Test files the program's own store wrote from tests on the emulator, kept under the build
// tree as seeds of the test-file reader's fuzz target (scripts/test adds them to its corpus).
// A test using it names the folder in RVK_FUZZ_SEEDS_DIR.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "CMainFrame.h"
#include "CRVKApp.h"
#include "CRVKDoc.h"
#include "FileBytes.h"
#include "TestFileReader.h"
#include "TestFileWriter.h"

// Stores the document by the program's save as <seeds>/test_file/<name>.rvk, with no logs
// appended; the file must read back unrefused and without notices, and store again to the
// same bytes.
inline void StoreFuzzSeed(CRVKDoc& doc, const std::string& name) {
    namespace files = rvk::files;
    const std::filesystem::path folder = std::filesystem::path(RVK_FUZZ_SEEDS_DIR) / "test_file";
    std::filesystem::create_directories(folder);
    const std::string path = (folder / (name + ".rvk")).string();
    if (theApp.m_pMainWnd) theApp.m_pMainWnd->Append = 0;
    ASSERT_TRUE(doc.OnSaveDocument(path)) << path;
    const std::string stored = rvk::test::ReadBytes(path);
    const std::vector<uint8_t> bytes(stored.begin(), stored.end());
    const files::TestFileRead read = files::ReadTestFile(bytes);
    ASSERT_EQ(read.Refused, files::Refusal::None) << path;
    EXPECT_TRUE(read.Notices.empty()) << path;
    EXPECT_EQ(files::WriteTestFile(*read.File), bytes) << path;
}
