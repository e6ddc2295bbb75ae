/*
 * Checks the framework's message box by two routes: scripted, where a MessageBoxScript on the
 * stack supplies the answers and keeps a record of the boxes, and real, where a modal QMessageBox
 * runs its own loop. Scripted answers are queued before the boxes are asked for and read back
 * through Boxes() afterwards. When a worker asks for a box, the main thread has to pump, since the
 * box is presented there while the worker waits. The Qt test takes the presenter away while it
 * runs and puts the previous one back.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>

#include <atomic>
#include <thread>

#include "FrameworkFixture.h"
#include "framework/MessageBox.h"
#include "framework/MessageBoxScript.h"
#include "framework/Timers.h"
#include "framework/WorkerThread.h"

using namespace rvk::framework;

namespace {

using MessageBoxTest = FrameworkTest;

TEST_F(MessageBoxTest, ScriptAnswersInOrderAndRecordsEveryBox) {
    MessageBoxScript script;
    script.Answer(IDCANCEL);
    script.Answer(IDRETRY);
    EXPECT_EQ(MessageBox("Too many clocks or timers!", "RVK", MB_OKCANCEL | MB_ICONEXCLAMATION),
              IDCANCEL);
    EXPECT_EQ(MessageBox("Drive Init Failed!", "RVK", MB_RETRYCANCEL | MB_ICONSTOP), IDRETRY);
    // Past the script: the default button of the box.
    EXPECT_EQ(MessageBox("Serial Port Error;\r\n Check Setup", "", MB_OK | MB_SYSTEMMODAL), IDOK);

    const auto boxes = script.Boxes();
    ASSERT_EQ(boxes.size(), 3u);
    EXPECT_EQ(boxes[0].text, "Too many clocks or timers!");
    EXPECT_EQ(boxes[0].caption, "RVK");
    EXPECT_EQ(boxes[0].type, MB_OKCANCEL | MB_ICONEXCLAMATION);
    // MB_ICONSTOP and MB_ICONERROR are two names for one icon value, so the masked type of the
    // second box matches although it was asked for under the other name.
    EXPECT_EQ(boxes[1].type & MB_ICONMASK, MB_ICONERROR);
    EXPECT_EQ(boxes[2].text, "Serial Port Error;\r\n Check Setup");
    // MB_OK is zero, so MB_OK | MB_SYSTEMMODAL leaves nothing but the modality flag to compare.
    EXPECT_EQ(boxes[2].type, MB_SYSTEMMODAL);
    EXPECT_EQ(boxes[2].answer, IDOK);
    for (const auto& box : boxes)
        EXPECT_EQ(box.thread, std::this_thread::get_id());
}

TEST_F(MessageBoxTest, DefaultButtonFollowsTheTypeAndDefaultFlag) {
    struct Case {
        uint32_t type;
        int expected;
    } cases[] = {
        {MB_OK, IDOK},
        {MB_OKCANCEL | MB_DEFBUTTON2, IDCANCEL},
        {MB_YESNO | MB_ICONQUESTION, IDYES},
        {MB_YESNO | MB_DEFBUTTON2, IDNO},
        {MB_YESNOCANCEL | MB_DEFBUTTON3, IDCANCEL},
        {MB_ABORTRETRYIGNORE | MB_DEFBUTTON2, IDRETRY},
        {MB_RETRYCANCEL, IDRETRY},
        {MB_YESNO | MB_DEFBUTTON3, IDYES}, // no third button: the first
    };
    for (const auto& c : cases)
        EXPECT_EQ(DefaultButton(c.type), c.expected) << std::hex << c.type;
}

TEST_F(MessageBoxTest, WorkersBoxIsShownByTheUiThreadAndBlocksOnlyTheWorker) {
    MessageBoxScript script;
    // Holding the answer back for 500 against a timer period of 50 leaves room for about ten
    // ticks; the check at the end asks for two, so a busy machine still passes.
    script.Answer(IDOK, 500);
    std::atomic<int> uiTicks{0}, ticksBefore{-1}, ticksAfter{-1};
    const uintptr_t timer = SetTimer(50, [&](uintptr_t) { ++uiTicks; });
    std::atomic<bool> returned{false};
    std::thread::id workerId;
    auto worker = WorkerThread::Start([&] {
        workerId = std::this_thread::get_id();
        ticksBefore = uiTicks.load();
        const int answer = MessageBox("Rx Error: 9F1B", "RVK", MB_OK | MB_ICONEXCLAMATION);
        ticksAfter = uiTicks.load();
        returned = true;
        return static_cast<uint32_t>(answer);
    });
    ASSERT_TRUE(worker);
    // The worker cannot finish unless this thread pumps: its MessageBox call waits for the box to
    // be answered here.
    ASSERT_TRUE(PumpUntil([&] { return !worker->IsRunning(); }));
    KillTimer(timer);

    EXPECT_TRUE(returned);
    EXPECT_EQ(worker->GetExitCode(), static_cast<uint32_t>(IDOK));
    const auto box = script.Boxes().at(0);
    EXPECT_EQ(box.text, "Rx Error: 9F1B");
    EXPECT_EQ(box.thread, std::this_thread::get_id());
    EXPECT_NE(box.thread, workerId);
    EXPECT_GE(ticksAfter - ticksBefore, 2); // the UI's timers ran while the worker waited
}

// The program's own box: a modal QMessageBox with the type's buttons and icon; its answer is
// the button pressed. A timer presses it, as an operator would, from inside its loop.
TEST_F(MessageBoxTest, QtBoxOffersTheTypesButtonsAndReturnsThePressedOne) {
    // Without a presenter MessageBox opens a real QMessageBox. The previous presenter is kept so
    // that later tests get it back.
    MessageBoxPresenter* previous = SetMessageBoxPresenter(nullptr);
    QString seenText, seenTitle;
    QMessageBox::Icon seenIcon = QMessageBox::NoIcon;
    int buttonCount = 0;
    // The timer has to exist before MessageBox is called, because that call does not return until
    // a button is pressed.
    const uintptr_t timer = SetTimer(50, [&](uintptr_t) {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        // A tick that comes before the box is up finds no modal widget and leaves the work to the
        // next one.
        if (box == nullptr) return;
        // The box is read before the click, since the click ends it and the pointer must not be
        // used afterwards.
        seenText = box->text();
        seenTitle = box->windowTitle();
        seenIcon = box->icon();
        buttonCount = static_cast<int>(box->buttons().size());
        box->button(QMessageBox::No)->click();
    });
    const int answer = MessageBox("Clear Data?", "RVK", MB_YESNO | MB_ICONQUESTION);
    KillTimer(timer);
    SetMessageBoxPresenter(previous);

    EXPECT_EQ(answer, IDNO);
    EXPECT_EQ(seenText.toStdString(), "Clear Data?");
    EXPECT_EQ(seenTitle.toStdString(), "RVK");
    EXPECT_EQ(seenIcon, QMessageBox::Question);
    EXPECT_EQ(buttonCount, 2);
}

} // namespace
