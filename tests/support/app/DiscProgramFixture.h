#pragma once
// The program started against the emulator with a disc of the test's own description in the
// analyzer, read as a newly loaded disc, and a main test view, so that the document's timers
// run as they do in the program.
#include <fstream>
#include <memory>
#include <string>

#include "Benches.h"
#include "CRVKDoc.h"
#include "CRVKMainView.h"
#include "StartupFixture.h"

class DiscProgramFixture : public StartupFixture {
protected:
    void TearDown() override {
        theApp.MainTestView = nullptr;
        view.reset();
        StartupFixture::TearDown();
        doc = nullptr; // gone with the program
    }

    // read: the disc is read as a newly loaded one and must then be ready. more: further bench
    // lines (a module, ...).
    void StartWith(const std::string& description, bool read = true, const std::string& more = {}) {
        using namespace rvk::test::benches;
        discPath = Dir() + "/disc.disc";
        std::ofstream(discPath) << description;
        ASSERT_TRUE(Start(kAdapter + Analyzer("0:0", "letter=D disc=" + discPath) +
                          PlainDrive("0:1", 'E') + more));
        doc = theApp.CurrentDocument;
        ASSERT_NE(doc, nullptr);
        view = std::make_unique<CRVKMainView>();
        theApp.MainTestView = view.get();
        if (!read) return;
        doc->ReadDiscInfo();
        ASSERT_EQ(doc->TestState, 1u);
    }

    std::string discPath;
    CRVKDoc* doc = nullptr;
    std::unique_ptr<CRVKMainView> view;
};
