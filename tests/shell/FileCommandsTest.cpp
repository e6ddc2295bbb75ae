// The file commands of the started program against the emulator: Save As and Open through
// the dialogs, the recent files, File/New, and the closing of the current test before a file
// opens, with the tray at the emulator.
#include <QApplication>
#include <QCoreApplication>
#include <QLabel>
#include <QTest>

#include <atomic>
#include <filesystem>
#include <map>
#include <thread>

#include "CDVDDoc.h"
#include "CRVKDoc.h"
#include "CommandIds.h"
#include "DialogDriver.h"
#include "MediaMode.h"
#include "Resources.h"
#include "StartupFixture.h"
#include "TestThreadBlock.h"
#include "YrnFileWriter.h"
#include "framework/CDocTemplate.h"
#include "framework/CRecentFileList.h"
#include "framework/FileDialogScript.h"
#include "framework/MessagePump.h"
#include "framework/ShellRegistration.h"
#include "framework/SingleInstance.h"
#include "framework/UrlOpener.h"

namespace fw = rvk::framework;

namespace {

// Starts the program against the one-analyzer emulator bench for each test, so a test begins with
// the main window up and a current document present. Tests send menu commands to the frame with
// OnCmdMsg. The message boxes and file dialogs these raise are answered from queued scripts, so
// the answers must be queued before the command is sent.
class FileCommandsTest : public StartupFixture {
protected:
    void SetUp() override {
        StartupFixture::SetUp();
        g_testThreadBlock.Abort = 0;
        ASSERT_TRUE(Start(kOneAnalyzer));
        ASSERT_NE(theApp.CurrentDocument, nullptr);
        frame = Frame();
    }
    // A saved test file of the current document, the document then left as it was.
    std::string SavedTest(const std::string& name) {
        // The disc id stays "DEMO" in the live document too, so a test can recognise the same text
        // after loading the file back.
        CRVKDoc* doc = theApp.CurrentDocument;
        doc->DiscId = "DEMO";
        const std::string path = Dir() + "/" + name;
        EXPECT_TRUE(doc->OnSaveDocument(path));
        return path;
    }
    // Asks the emulator for the tray state up to 100 times with 20 ms of message pumping between,
    // about two seconds in all. Pumping rather than sleeping lets the program's own work go on
    // during the wait.
    bool TrayOpens() {
        for (int i = 0; i < 100; ++i) {
            if (emulator->Ctl({"tray", "D", "show"}).find("tray=open") != std::string::npos)
                return true;
            fw::WaitAndPumpMessages(20);
        }
        return false;
    }

    CMainFrame* frame = nullptr;
    fw::FileDialogScript dialogs;
};

} // namespace

TEST_F(FileCommandsTest, SaveAsAndOpenThroughTheDialogsAndTheRecentFiles) {
    CRVKDoc* doc = theApp.CurrentDocument;
    doc->DiscId = "DEMO";
    // The flag is raised so that the check after Save As shows the save clearing it.
    doc->SetModifiedFlag(true);
    const std::string path = Dir() + "/t1.rvk";
    dialogs.Choose(path);
    frame->OnCmdMsg(ID_FILE_SAVE_AS);
    ASSERT_EQ(dialogs.Requests().size(), 1u);
    EXPECT_FALSE(dialogs.Requests()[0].open);
    EXPECT_EQ(dialogs.Requests()[0].defaultExtension, "rvk");
    EXPECT_TRUE(std::filesystem::exists(path));
    EXPECT_FALSE(doc->IsModified());
    fw::CRecentFileList* recent = theApp.GetRecentFileList();
    ASSERT_GE(recent->GetCount(), 1);
    EXPECT_EQ((*recent)[0], path);

    // File/Open of the same test with its extension in capitals: routed as a test file, the
    // loader refuses the name; in small letters it opens.
    std::filesystem::copy_file(path, Dir() + "/T2.RVK");
    dialogs.Choose(Dir() + "/T2.RVK");
    frame->OnCmdMsg(ID_FILE_OPEN);
    EXPECT_EQ(boxes.Texts(), std::vector<std::string>{"Wrong File Type"});
    // Requests are kept for the whole test: index 0 was the Save As above, so index 1 is this
    // first File/Open.
    EXPECT_EQ(dialogs.Requests()[1].filters,
              (std::vector<std::pair<std::string, std::string>>{{"Test Data (*.RVK)", "*.RVK"},
                                                                {"All Files(*.*)", "*.*"}}));
    dialogs.Choose(path);
    frame->OnCmdMsg(ID_FILE_OPEN);
    ASSERT_NE(theApp.CurrentDocument, nullptr);
    EXPECT_EQ(theApp.CurrentDocument->LoadedFromFile, 1u);
    EXPECT_EQ(theApp.CurrentDocument->DiscId, "DEMO");

    // A recent file that no longer opens leaves the list.
    const std::string gone = Dir() + "/gone.rvk";
    // Add puts the name at the front of the list, which makes it the file that ID_FILE_MRU_FILE1
    // opens. Once it has failed and been dropped, the saved test moves back to index 0.
    recent->Add(gone);
    frame->OnCmdMsg(ID_FILE_MRU_FILE1);
    EXPECT_EQ(boxes.Texts().back(), "Failed to open document.");
    EXPECT_EQ((*recent)[0], path);
    for (int i = 0; i < recent->GetCount(); ++i)
        EXPECT_NE((*recent)[i], gone);

    // Cancel in File/Open leaves a fresh, empty test in place of the closed one; a text file
    // closes the test and opens nothing.
    dialogs.Cancel();
    frame->OnCmdMsg(ID_FILE_OPEN);
    ASSERT_NE(theApp.CurrentDocument, nullptr);
    EXPECT_EQ(theApp.CurrentDocument->LoadedFromFile, 0u);
    std::ofstream(Dir() + "/notes.txt") << "x";
    dialogs.Choose(Dir() + "/notes.txt");
    frame->OnCmdMsg(ID_FILE_OPEN);
    EXPECT_EQ(theApp.CurrentDocument, nullptr);
    // A DVD test opens as one, in DVD mode.
    const auto yrn = rvk::files::WriteYrnFile(rvk::files::YrnFile{});
    // Binary mode and an explicit length keep the bytes exactly as the writer made them, zeros
    // included.
    std::ofstream(Dir() + "/t.yrn", std::ios::binary)
        .write(reinterpret_cast<const char*>(yrn->data()), std::streamsize(yrn->size()));
    dialogs.Choose(Dir() + "/t.yrn");
    frame->OnCmdMsg(ID_FILE_OPEN);
    EXPECT_NE(dynamic_cast<CDVDDoc*>(theApp.CurrentDocument), nullptr);
    EXPECT_EQ(MediaMode, kMediaDvd);
    // The mode is a global that outlives this test, so it is put back to CD for the tests that
    // follow.
    MediaMode = kMediaCd;
}

TEST_F(FileCommandsTest, ClosingStepsByCommandStateAndSaveAs) {
    enum Command { Open, Recent };
    enum Answer { NotModified, No, SaveAsDone, SaveAsCancelled };
    // Each row gives the command, the TestState it meets, how the save question is answered, and
    // then what must follow: refused as busy, tray opened, document closed. State 2 refuses Open
    // but lets Recent through with the tray opening. A cancelled Save As keeps the document in
    // both state 0 and state 1, yet in state 1 the tray still opens.
    const struct {
        Command command;
        uint32_t state;
        Answer answer;
        bool busy, tray, closed;
    } cases[] = {
        {Open, 0, NotModified, false, false, true},
        {Open, 1, No, false, true, true},
        {Open, 2, NotModified, true, false, false},
        {Open, 1, SaveAsDone, false, true, true},
        {Open, 0, SaveAsCancelled, false, false, false},
        {Recent, 2, NotModified, false, true, true},
        {Recent, 16, SaveAsDone, false, true, true},
        {Recent, 1, SaveAsCancelled, false, true, false},
        {Recent, 0x20, NotModified, true, false, false},
        {Recent, 0x4000, No, true, false, false},
    };
    const std::string file = SavedTest("t1.rvk");
    int k = 0;
    for (const auto& c : cases) {
        const std::string what = "case " + std::to_string(k++);
        // An earlier case may have left the tray open, which would make this case's tray check
        // pass or fail for the wrong reason.
        emulator->Ctl({"tray", "D", "close"});
        if (!theApp.CurrentDocument) theApp.MainViewTemplate->OpenDocumentFile(nullptr);
        CRVKDoc* doc = theApp.CurrentDocument;
        ASSERT_NE(doc, nullptr) << what;
        // Added again for each case because a Save As in an earlier one puts its own file at the
        // front, and ID_FILE_MRU_FILE1 takes the first entry.
        theApp.GetRecentFileList()->Add(file);
        // The modified flag is what brings up the save question, so it is set for all answers but
        // NotModified.
        doc->SetModifiedFlag(c.answer != NotModified);
        // A refused command asks nothing.
        if (!c.busy) {
            if (c.answer != NotModified) boxes.Answer(c.answer == No ? fw::IDNO : fw::IDYES);
            // Dialog answers are used in the order they are queued. For Open with SaveAsDone the
            // Save As name must come first and the file to open second. A cancelled save never
            // gets as far as the Open dialog, so no file is queued for it.
            if (c.answer == SaveAsDone) dialogs.Choose(Dir() + "/saved " + what + ".rvk");
            if (c.answer == SaveAsCancelled) dialogs.Cancel();
            if (c.command == Open && c.closed) dialogs.Choose(file);
        }
        // The box log grows across the cases, so the count before the command marks where this
        // case's texts begin. With 3 boxes logged earlier, the comparison starts at index 3.
        const size_t before = boxes.Count();
        const uint32_t state = c.state;
        doc->TestState = state;
        frame->OnCmdMsg(c.command == Open ? ID_FILE_OPEN : ID_FILE_MRU_FILE1);
        const std::vector<std::string> texts = boxes.Texts();
        const std::vector<std::string> shown(texts.begin() + long(before), texts.end());
        std::vector<std::string> expected;
        // The two texts exclude each other: the last row is both modified and busy, and expects
        // "Drive Busy!" alone.
        if (c.busy) expected.push_back("Drive Busy!");
        if (c.answer != NotModified && !c.busy) expected.push_back("Save Data?");
        EXPECT_EQ(shown, expected) << what;
        EXPECT_EQ(theApp.CurrentDocument != doc, c.closed) << what;
        if (!c.closed) {
            EXPECT_EQ(doc->TestState, state) << what;
            // A kept document is used again by the next case, or reaches the teardown after the
            // last one, so it must not still carry a busy state.
            doc->TestState = 0;
        } else {
            EXPECT_EQ(theApp.CurrentDocument->LoadedFromFile, 1u) << what;
        }
        if (c.answer == SaveAsDone)
            EXPECT_TRUE(std::filesystem::exists(Dir() + "/saved " + what + ".rvk")) << what;
        if (c.tray) EXPECT_TRUE(TrayOpens()) << what;
        // Looked at once, straight after the command, as there is no change to wait for.
        if (!c.tray)
            EXPECT_EQ(emulator->Ctl({"tray", "D", "show"}).find("tray=open"), std::string::npos)
                << what;
    }
}

TEST_F(FileCommandsTest, FileNewRefusesARunningOperationAndAsksToSaveFirst) {
    CRVKDoc* doc = theApp.CurrentDocument;
    doc->DiscId = "DEMO";
    doc->TestState = 0x20;
    frame->OnCmdMsg(ID_FILE_NEW);
    ASSERT_EQ(boxes.Count(), 1u);
    EXPECT_EQ(boxes.Boxes()[0].text, "Drive Busy!");
    // The mask leaves just the icon bits of the box type, so the buttons do not affect the
    // comparison.
    EXPECT_EQ(boxes.Boxes()[0].type & fw::MB_ICONMASK, fw::MB_ICONSTOP);
    EXPECT_EQ(doc->DiscId, "DEMO");

    // State 1 does not count as running here, unlike 0x20 above, so the command goes on to the
    // save question.
    doc->TestState = 1;
    doc->SetModifiedFlag(true);
    boxes.Answer(fw::IDCANCEL);
    frame->OnCmdMsg(ID_FILE_NEW);
    EXPECT_EQ(doc->DiscId, "DEMO"); // Cancel keeps the test
    boxes.Answer(fw::IDNO);
    frame->OnCmdMsg(ID_FILE_NEW);
    EXPECT_EQ(theApp.CurrentDocument, doc); // the same document, emptied
    EXPECT_EQ(doc->DiscId, "");
    EXPECT_FALSE(doc->IsModified());
}

TEST_F(FileCommandsTest, ShellOpenCommandOpensTheFileAndOtherFormsChangeNothing) {
    const std::string file = SavedTest("t1.rvk");
    CRVKDoc* doc = theApp.CurrentDocument;
    // The refused forms are, in turn, the command in capitals, the name without quotes, the
    // command cut off after the name, and the command without its square brackets.
    for (const std::string other : {"[OPEN(\"" + file + "\")]", "[open(" + file + ")]",
                                    "[open(\"" + file, "open(\"" + file + "\")"}) {
        EXPECT_FALSE(theApp.OnDDECommand(other)) << other;
        EXPECT_EQ(theApp.CurrentDocument, doc) << other;
    }
    // The window, minimised meanwhile, comes back for the file.
    frame->showMinimized();
    EXPECT_TRUE(theApp.OnDDECommand("[open(\"" + file + "\")]"));
    EXPECT_FALSE(frame->isMinimized());
    ASSERT_NE(theApp.CurrentDocument, nullptr);
    EXPECT_NE(theApp.CurrentDocument, doc);
    EXPECT_EQ(theApp.CurrentDocument->LoadedFromFile, 1u);
    EXPECT_EQ(boxes.Count(), 0u);
}

TEST_F(FileCommandsTest, ASecondStartHandsItsFileToTheRunningProgram) {
    const std::string file = SavedTest("t1.rvk");
    CRVKDoc* doc = theApp.CurrentDocument;
    // The object is made just to work out the socket path under which the running program listens.
    const std::string socket = fw::SingleInstance(CMainFrame::WindowClassName()).SocketPath();
    // A name the command cannot carry is not handed over.
    EXPECT_FALSE(CRVKApp::HandOverFile({Dir() + "/t\"1.rvk"}, socket));
    EXPECT_FALSE(CRVKApp::HandOverFile({}, socket));
    std::atomic<bool> done{false}, taken{false};
    // The second start runs on its own thread because this one has to pump messages for the
    // running program to answer it. The result is stored before done is set, so the loop cannot
    // end ahead of it.
    std::thread second([&] {
        taken = CRVKApp::HandOverFile({file}, socket);
        done = true;
    });
    for (int i = 0; i < 300 && !done; ++i)
        fw::WaitAndPumpMessages(10);
    second.join();
    EXPECT_TRUE(taken);
    // Run from the main loop, once no pumped wait is open.
    for (int i = 0; i < 100 && theApp.CurrentDocument == doc; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        QCoreApplication::processEvents();
    }
    ASSERT_NE(theApp.CurrentDocument, nullptr);
    EXPECT_EQ(theApp.CurrentDocument->LoadedFromFile, 1u);
    EXPECT_EQ(theApp.CurrentDocument->FilePath, file);
}

TEST_F(FileCommandsTest, HelpOpensTheProgramsOwnPagesOrNamesTheMissingOne) {
    // The bin folder is swapped for share/doc, followed by a folder with the program's own name.
    EXPECT_EQ(CRVKApp::HelpIndexPath("/opt/rvk/bin/rvk2"), "/opt/rvk/share/doc/rvk2/index.html");
    std::vector<std::string> opened;
    // The replacement records the address instead of starting a browser. It refers to a local
    // vector, so the previous opener must be back before the test returns.
    const fw::UrlOpenerFunction previous = fw::SetUrlOpener([&](const std::string& url) {
        opened.push_back(url);
        return true;
    });
    const std::string page = CRVKApp::HelpIndexPath(fw::ShellRegistration::CurrentProgramPath());
    // A page left from elsewhere would hide the missing-file case; removing one that does not
    // exist is no error.
    std::filesystem::remove(page);
    frame->OnCmdMsg(ID_HELP_CONTENTS);
    EXPECT_EQ(boxes.Texts(), std::vector<std::string>{"The help file " + page + " is missing."});
    EXPECT_EQ(boxes.Boxes()[0].type & fw::MB_ICONMASK, fw::MB_ICONSTOP);
    EXPECT_TRUE(opened.empty());
    std::filesystem::create_directories(std::filesystem::path(page).parent_path());
    std::ofstream(page) << "<html></html>";
    frame->OnCmdMsg(ID_HELP_CONTENTS);
    EXPECT_EQ(opened, std::vector<std::string>{"file://" + page});
    // Removed again because it lies beside the test program, outside the test's own folder.
    std::filesystem::remove(page);
    fw::SetUrlOpener(previous);
}

TEST_F(FileCommandsTest, AboutShowsTheVersionTheAnalyzerAndALink) {
    std::vector<std::string> opened;
    const fw::UrlOpenerFunction previous = fw::SetUrlOpener([&](const std::string& url) {
        opened.push_back(url);
        return true;
    });
    DialogDriver driver;
    QImage shot;
    std::map<std::string, std::string> texts;
    QColor link;
    // The handler is registered before the command, since it has to run while the dialog is up. It
    // copies what the checks need into locals, as the widgets may be gone once accept has closed
    // the dialog.
    const auto ran = driver.WhenShown("CAboutDlg", [&](QDialog& d) {
        texts["title"] = d.windowTitle().toStdString();
        // Texts are stored by object name, so a check below can pick out a label whatever its
        // position.
        for (QLabel* label : d.findChildren<QLabel*>())
            texts[label->objectName().toStdString()] = label->text().toStdString();
        auto* url = d.findChild<QLabel*>("Link");
        link = url->palette().color(QPalette::WindowText);
        EXPECT_TRUE(url->font().underline());
        EXPECT_EQ(url->cursor().shape(), Qt::PointingHandCursor);
        QTest::mouseClick(url, Qt::LeftButton);
        shot = d.grab().toImage();
        d.accept();
    });
    frame->OnCmdMsg(ID_APP_ABOUT);
    // Without this, a dialog that never appeared would show up merely as empty texts and an empty
    // picture.
    ASSERT_TRUE(*ran);
    EXPECT_EQ(texts["title"], "About RVK");
    EXPECT_EQ(texts["Version"], "Version 2.4.3");
    EXPECT_EQ(texts["Notice"], "Copyright \u00a9 Varnet Systems");
    EXPECT_EQ(texts["SerialNumber"], std::string("S/N: ") + kAnalyzerSerial);
    EXPECT_EQ(link, QColor(0, 0, 200));
    EXPECT_EQ(opened, std::vector<std::string>{rvk::res::kMakerWebSite});
    // The pictures' white shows the dialog's own colour; their drawing shows theirs.
    const QColor face = QApplication::palette().color(QPalette::Button);
    // Each point is written as the picture's corner in the dialog plus an offset inside it: 190 +
    // 48, 9 + 38 is point (48, 38) of the picture at (190, 9), which is pixel (238, 47) of the
    // grab.
    EXPECT_EQ(shot.pixelColor(190 + 1, 9 + 1), face);   // a white corner of bitmap 197
    EXPECT_EQ(shot.pixelColor(190 + 48, 9 + 48), face); // its white centre
    EXPECT_EQ(shot.pixelColor(190 + 48, 9 + 38), QColor(160, 160, 170));
    EXPECT_EQ(shot.pixelColor(155 + 10, 130 + 38), QColor(0, 0, 200)); // bitmap 172's bar
    fw::SetUrlOpener(previous);
}
