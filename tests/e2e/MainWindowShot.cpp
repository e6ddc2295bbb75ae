// The real main window on an X server (run under xvfb-run with a 1024x768 screen): start-up in
// this process against the emulator, then a grab of the whole screen, saved as an artifact and
// checked for the window, its menu, toolbar and status bar.
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QImage>
#include <QMenuBar>
#include <QPixmap>
#include <QScreen>
#include <QStatusBar>
#include <QToolBar>
#include <QWindow>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>

#include "Benches.h"
#include "CMainFrame.h"
#include "CRVKApp.h"
#include "CRVKStatusBar.h"
#include "EmulatorProcess.h"
#include "framework/MessageBoxScript.h"
#include "framework/WidgetApplication.h"

#ifndef RVK_ARTIFACTS_DIR
#error "RVK_ARTIFACTS_DIR names the folder the screenshot goes to"
#endif

namespace {

namespace fs = std::filesystem;

std::string g_dir;

void PumpFor(int ms) {
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
}

bool PumpUntil(const std::function<bool()>& done, int ms) {
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > ms) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return true;
}

int DistinctColours(const QImage& image) {
    std::set<QRgb> colours;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            colours.insert(image.pixel(x, y) & 0xFFFFFFu);
    return int(colours.size());
}

// The part of the screen a widget covers.
QImage Region(const QImage& screen, const QWidget* widget) {
    return screen.copy(QRect(widget->mapToGlobal(QPoint(0, 0)), widget->size()));
}

TEST(MainWindowShot, MenuToolbarAndStatusBarOnScreen) {
    ASSERT_EQ(QGuiApplication::platformName(), "xcb");
    QScreen* screen = QGuiApplication::primaryScreen();
    ASSERT_NE(screen, nullptr);
    ASSERT_EQ(screen->geometry(), QRect(0, 0, 1024, 768)) << "run under a 1024x768 screen";

    rvk::emulator::EmulatorProcess emulator(rvk::test::benches::kOneAnalyzer);
    ASSERT_TRUE(emulator.Started()) << emulator.StartError();
    rvk::framework::MessageBoxScript boxes;
    InstanceNumber = 1;
    theApp.SetArguments({});
    ASSERT_TRUE(theApp.InitInstance());
    EXPECT_EQ(boxes.Count(), 0u) << boxes.Texts().front();

    CMainFrame* frame = theApp.m_pMainWnd;
    ASSERT_NE(frame, nullptr);
    ASSERT_TRUE(PumpUntil(
        [&] { return frame->windowHandle() && frame->windowHandle()->isExposed(); }, 5000));
    PumpFor(500);

    const QImage shot = screen->grabWindow(0).toImage();
    fs::create_directories(RVK_ARTIFACTS_DIR);
    const std::string path = std::string(RVK_ARTIFACTS_DIR) + "/main-window.png";
    ASSERT_TRUE(shot.save(QString::fromStdString(path), "PNG")) << path;
    ASSERT_EQ(shot.size(), QSize(1024, 768));

    // Centred on the screen at 813 x 586. Without a window manager there are no decorations:
    // this is the widget's own geometry, which is also where it lands on the screen.
    EXPECT_EQ(frame->geometry(), QRect(105, 91, 813, 586));
    EXPECT_EQ(frame->mapToGlobal(QPoint(0, 0)), QPoint(105, 91));

    QMenuBar* bar = frame->menuBar();
    QStringList texts;
    for (QAction* action : bar->actions())
        texts << action->text();
    EXPECT_EQ(texts, (QStringList{"&File", "&Edit", "&View", "&Test", "&Chart...",
                                  "&Preferences...", "E&ject!", "&Window", "&Help"}));
    EXPECT_TRUE(bar->isVisible());
    QStatusBar* status = frame->statusBar();
    ASSERT_NE(status, nullptr);
    EXPECT_EQ(status, static_cast<QStatusBar*>(frame->GetRVKStatusBar()));
    EXPECT_TRUE(status->isVisible());
    const QList<QToolBar*> toolBars = frame->findChildren<QToolBar*>();
    ASSERT_FALSE(toolBars.empty());
    EXPECT_TRUE(toolBars.front()->isVisible());

    // Something real was drawn: the screen as a whole, and each bar where it stands.
    EXPECT_GE(DistinctColours(shot), 8);
    EXPECT_GE(DistinctColours(shot.copy(QRect(105, 91, 813, 586))), 8);
    EXPECT_GE(DistinctColours(Region(shot, bar)), 2) << "menu bar blank";
    EXPECT_GE(DistinctColours(Region(shot, toolBars.front())), 4) << "toolbar blank";
    EXPECT_GE(DistinctColours(Region(shot, status)), 2) << "status bar blank";

    theApp.ExitInstance();
}

} // namespace

// The X platform's D-Bus connection keeps a buffer until the process ends, and its connection
// thread can still be ending when the process does, leaving its thread data (allocated inside
// the toolkit's core library) behind; the leak checker of the sanitizer build is told they are
// not ours. Only this program runs on the X platform: the offscreen runs of the same code keep
// the full check.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libdbus-1.so\nleak:libQt6DBus.so\nleak:libQt6Core.so\n";
}

int main(int argc, char** argv) {
    // The screen of xvfb-run, and a world of this run's own for the program's files.
    setenv("QT_QPA_PLATFORM", "xcb", 1);
    char pattern[] = "/tmp/rvk-shot-XXXXXX";
    if (!mkdtemp(pattern)) return 2;
    g_dir = pattern;
    for (const char* sub : {"run", "profile", "data"})
        fs::create_directory(g_dir + "/" + sub);
    fs::permissions(g_dir + "/run", fs::perms::owner_all, fs::perm_options::replace);
    setenv("XDG_RUNTIME_DIR", (g_dir + "/run").c_str(), 1);
    setenv("RVK_PROFILE_DIR", (g_dir + "/profile").c_str(), 1);
    setenv("XDG_DATA_HOME", (g_dir + "/data").c_str(), 1);
    std::ofstream(g_dir + "/profile/RVK.ini")
        << "[OPTIONS]\nRVKPort=1\n[DRIVE]\nRVKSerialNo=A12345-0001\n";

    testing::InitGoogleTest(&argc, argv);
    int result;
    {
        rvk::framework::WidgetApplication app(argc, argv);
        result = RUN_ALL_TESTS();
    }
    std::error_code ec;
    fs::remove_all(g_dir, ec);
    return result;
}
