// The framework's main-window pieces: the placement record, the menu model and its bar, and
// command routing with its greying of commands nobody handles.
#include <gtest/gtest.h>

#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QTimer>

#include "framework/CCmdUI.h"
#include "framework/CMDIFrameWnd.h"
#include "framework/CMenu.h"
#include "framework/CloseGuard.h"
#include "framework/MessagePump.h"
#include "framework/WindowPlacement.h"

namespace fw = rvk::framework;

namespace {

// Numbers are stored low byte first. 918 is 0x0396, so offset 36 holds 0x96 and offset 37 holds
// 0x03, while 105 fits in the single byte at 28.
TEST(WindowPlacementRecord, FortyFourLittleEndianBytes) {
    fw::WindowPlacement p;
    p.showCmd = fw::SW_SHOWMAXIMIZED;
    p.left = 105, p.top = 91, p.right = 918, p.bottom = 677;
    const std::vector<uint8_t> bytes = p.Serialize();
    ASSERT_EQ(bytes.size(), 44u);
    EXPECT_EQ(bytes[0], 44);
    EXPECT_EQ(bytes[8], 3);     // show command
    EXPECT_EQ(bytes[12], 0xFF); // no minimised position: -1
    EXPECT_EQ(bytes[28], 105);
    EXPECT_EQ(bytes[36], 918 & 0xFF);
    EXPECT_EQ(bytes[37], 918 >> 8);
    const auto back = fw::WindowPlacement::Parse(bytes);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->left, 105);
    EXPECT_EQ(back->bottom, 677);
    EXPECT_EQ(back->minX, -1);
    // Not a record: another size, or a length field that says otherwise.
    EXPECT_FALSE(fw::WindowPlacement::Parse(std::vector<uint8_t>(bytes.begin(), bytes.end() - 1)));
    std::vector<uint8_t> wrong = bytes;
    // The record is still 44 bytes long, so only a comparison with the length field can reject it.
    wrong[0] = 40;
    EXPECT_FALSE(fw::WindowPlacement::Parse(wrong));
}

// The record holds edges, not a size, so width and height are compared as differences: 420 - 20 is
// 400 and 330 - 30 is 300.
TEST(WindowPlacementRecord, AppliedToAWindowAndReadBack) {
    fw::CMDIFrameWnd frame;
    fw::WindowPlacement p;
    p.left = 20, p.top = 30, p.right = 420, p.bottom = 330;
    fw::SetWindowPlacement(frame, p);
    const fw::WindowPlacement now = fw::GetWindowPlacement(frame);
    EXPECT_EQ(now.left, 20);
    EXPECT_EQ(now.top, 30);
    EXPECT_EQ(now.right - now.left, 400);
    EXPECT_EQ(now.bottom - now.top, 300);
    EXPECT_EQ(now.showCmd, uint32_t(fw::SW_SHOWNORMAL));
}

TEST(WindowPlacementRecord, FittedToTheScreensItCovers) {
    // Two screens side by side; the fallback stands for the window's default geometry.
    const std::vector<fw::ScreenRect> screens = {{0, 0, 1024, 768}, {1024, 0, 1280, 1024}};
    const fw::ScreenRect fallback{105, 91, 813, 586};
    struct Case {
        const char* name;
        int32_t left, top, right, bottom;
        fw::ScreenRect expected;
    };
    // The inputs are edges, the expected values an origin and a size. The second screen spans 1024
    // to 2304. The window from 900 to 1700 has 124 columns on the first screen and 676 on the
    // second, so it moves to 1024 and keeps its 800 by 400. The one larger than the second screen
    // is cut to that screen's 1280 by 1024. A window that covers no screen, or has no width, gets
    // the fallback.
    const Case cases[] = {
        {"on the second screen", 1200, 100, 1800, 500, {1200, 100, 600, 400}},
        {"across both, mostly on the second", 900, 100, 1700, 500, {1024, 100, 800, 400}},
        {"below both", 0, 2000, 400, 2300, fallback},
        {"larger than the second", 1000, -50, 4000, 3000, {1024, 0, 1280, 1024}},
        {"zero wide", 10, 10, 10, 300, fallback},
    };
    for (const Case& c : cases) {
        fw::WindowPlacement p;
        // Starting minimised shows that fitting brings the window back as a normal one; only the
        // maximised state, checked last, survives.
        p.showCmd = fw::SW_SHOWMINIMIZED;
        p.left = c.left, p.top = c.top, p.right = c.right, p.bottom = c.bottom;
        const fw::WindowPlacement fitted = fw::FitToScreens(p, screens, fallback);
        EXPECT_EQ((fw::ScreenRect{fitted.left, fitted.top, fitted.right - fitted.left,
                                  fitted.bottom - fitted.top}),
                  c.expected)
            << c.name;
        EXPECT_EQ(fitted.showCmd, uint32_t(fw::SW_SHOWNORMAL)) << c.name;
    }
    fw::WindowPlacement maximised;
    maximised.showCmd = fw::SW_SHOWMAXIMIZED;
    EXPECT_EQ(fw::FitToScreens(maximised, screens, fallback).showCmd,
              uint32_t(fw::SW_SHOWMAXIMIZED));
}

TEST(MenuModel, GreyCheckAndDelete) {
    using fw::MenuItem;
    fw::CMenu menu({MenuItem::Popup("&File", {MenuItem::Command("&Open", 1), MenuItem::Separator(),
                                              MenuItem::Command("E&xit", 2)}),
                    MenuItem::Command("E&ject!", 3),
                    MenuItem::Popup("CAL", {MenuItem::Popup("CD", {MenuItem::Command("Z6", 4)})})});
    // The return value is the state before the call, hence MF_ENABLED while the item turns grey. A
    // position counts top-level items only, but a command id is also found inside nested popups,
    // as 4 is two levels down.
    EXPECT_EQ(menu.EnableMenuItem(0, fw::MF_BYPOSITION | fw::MF_GRAYED), fw::MF_ENABLED);
    EXPECT_TRUE(menu.GetItem(0)->grayed);
    EXPECT_EQ(menu.EnableMenuItem(3, fw::MF_BYCOMMAND | fw::MF_GRAYED), fw::MF_ENABLED);
    EXPECT_TRUE(menu.FindCommand(3)->grayed);
    EXPECT_EQ(menu.CheckMenuItem(4, fw::MF_CHECKED), fw::MF_UNCHECKED);
    EXPECT_TRUE(menu.FindCommand(4)->checked);
    EXPECT_EQ(menu.CheckMenuItem(99, fw::MF_CHECKED), fw::kMenuItemMissing);
    // Deleting a popup takes its whole subtree along, so command 4 can no longer be found.
    EXPECT_TRUE(menu.DeleteMenu(2, fw::MF_BYPOSITION));
    EXPECT_EQ(menu.GetMenuItemCount(), 2);
    EXPECT_EQ(menu.FindCommand(4), nullptr);
    EXPECT_FALSE(menu.DeleteMenu(5, fw::MF_BYPOSITION));
    // The same number 2 now means a command id: it removes the exit item inside the first popup,
    // leaving the open command and the separator.
    EXPECT_TRUE(menu.DeleteMenu(2, fw::MF_BYCOMMAND));
    EXPECT_EQ(menu.GetItem(0)->popup.size(), 2u);
}

// Command 10 has only a handler, 11 a handler and an update function, and 12 neither. The update
// function reads allowed by reference, so changing the variable changes the next answer without
// registering anything again.
TEST(CommandRouting, HandlersEnableUpdatesDecideAndTheBarFollows) {
    using fw::MenuItem;
    fw::CMDIFrameWnd frame;
    int ran = 0;
    bool allowed = false;
    frame.OnCommandId(10, [&] { ++ran; });
    frame.OnCommandId(11, [&] { ++ran; });
    frame.OnUpdateCommandId(11, [&](fw::CCmdUI& ui) {
        ui.Enable(allowed);
        ui.SetCheck(allowed);
    });
    frame.SetMenu(
        fw::CMenu({MenuItem::Popup("&Test", {MenuItem::Command("A", 10), MenuItem::Command("B", 11),
                                             MenuItem::Command("C", 12)}),
                   MenuItem::Command("E&ject!", 13)}));
    // A command with a handler is enabled; one nobody handles is greyed.
    EXPECT_TRUE(frame.IsCommandEnabled(10));
    EXPECT_FALSE(frame.IsCommandEnabled(11));
    EXPECT_FALSE(frame.IsCommandEnabled(12));
    allowed = true;
    EXPECT_TRUE(frame.IsCommandEnabled(11));
    EXPECT_TRUE(frame.IsCommandChecked(11));
    EXPECT_TRUE(frame.OnCmdMsg(10));
    EXPECT_FALSE(frame.OnCmdMsg(12));
    EXPECT_EQ(fw::SendMessage(frame.GetSafeHwnd(), fw::WM_COMMAND, 11), 1);
    // One run came from OnCmdMsg(10) and one from the WM_COMMAND message for 11; the unhandled 12
    // ran nothing.
    EXPECT_EQ(ran, 2);

    // The bar shows the menu; an opening popup asks the handlers.
    QMenuBar* bar = frame.menuBar();
    ASSERT_EQ(bar->actions().size(), 2);
    QMenu* popup = bar->actions()[0]->menu();
    ASSERT_NE(popup, nullptr);
    allowed = false;
    // Qt emits this signal just before a menu is shown, so emitting it by hand refreshes the items
    // without opening a window.
    emit popup->aboutToShow();
    EXPECT_TRUE(popup->actions()[0]->isEnabled());
    EXPECT_FALSE(popup->actions()[1]->isEnabled());
    EXPECT_FALSE(popup->actions()[2]->isEnabled());
    // A command on the bar follows its handlers when idle, and the menu's own grey wins.
    QAction* eject = bar->actions()[1];
    // This command sits directly on the bar and has no popup whose opening could refresh it, so
    // the idle update has to.
    frame.OnIdleUpdateCmdUI();
    EXPECT_FALSE(eject->isEnabled()); // nobody handles 13
    frame.OnCommandId(13, [] {});
    frame.OnIdleUpdateCmdUI();
    EXPECT_TRUE(eject->isEnabled());
    // Command 13 still has its handler here, so the grey can only come from the menu item's own
    // flag.
    frame.GetMenu()->EnableMenuItem(13, fw::MF_BYCOMMAND | fw::MF_GRAYED);
    frame.OnIdleUpdateCmdUI();
    EXPECT_FALSE(eject->isEnabled());
    EXPECT_FALSE(frame.IsCommandEnabled(13));
    // Greying a top-level item by position shows after DrawMenuBar.
    frame.GetMenu()->EnableMenuItem(0, fw::MF_BYPOSITION | fw::MF_GRAYED);
    frame.DrawMenuBar();
    EXPECT_FALSE(frame.menuBar()->actions()[0]->isEnabled());
}

// A frame that counts its closes and destroys itself on the first, as a main window does.
class ClosingFrame : public fw::CMDIFrameWnd {
public:
    // The counter is held by reference because it is read after the frame has been destroyed; it
    // must outlive the frame.
    explicit ClosingFrame(int& closes) : m_closes(closes) {}
    void OnClose() override {
        ++m_closes;
        // Deletion waits for the event loop, so the frame remains valid for the code that called
        // OnClose.
        deleteLater();
    }

private:
    int& m_closes;
};

TEST(CloseGuard, ACloseDuringAGuardedWaitWaitsForItsEnd) {
    struct Way {
        const char* name;
        std::function<void(fw::CMDIFrameWnd*)> close;
    };
    const Way ways[] = {
        {"close box", [](fw::CMDIFrameWnd* f) { f->close(); }},
        {"Exit command", [](fw::CMDIFrameWnd* f) { f->OnCmdMsg(fw::ID_APP_EXIT); }},
    };
    for (const Way& way : ways) {
        SCOPED_TRACE(way.name);
        int closes = 0;
        // A QPointer turns null when its object is destroyed, which lets the test see the deletion
        // without touching freed memory.
        QPointer<ClosingFrame> frame = new ClosingFrame(closes);
        {
            fw::CloseGuard guard;
            // The timer fires after 10 ms, inside the 100 ms of pumping, so the close request
            // arrives while the guard is held.
            QTimer::singleShot(10, frame, [&way, f = frame.data()] { way.close(f); });
            fw::WaitAndPumpMessages(100);
            EXPECT_EQ(closes, 0);
            EXPECT_FALSE(frame.isNull()); // still there for the operation that waited
            EXPECT_TRUE(fw::CloseGuard::Held());
        }
        EXPECT_FALSE(fw::CloseGuard::Held());
        // The postponed close needs messages pumped to arrive. The loop stops once the frame has
        // gone and gives up after 50 rounds of 10 ms.
        for (int i = 0; i < 50 && !frame.isNull(); ++i)
            fw::WaitAndPumpMessages(10);
        // Exactly one: the postponed request was neither lost nor carried out twice.
        EXPECT_EQ(closes, 1);
        EXPECT_TRUE(frame.isNull());
    }
    // Without a guard the close is carried out at once.
    int closes = 0;
    QPointer<ClosingFrame> frame = new ClosingFrame(closes);
    frame->OnCmdMsg(fw::ID_APP_EXIT);
    // Checked without pumping in between, so OnClose must have run inside OnCmdMsg.
    EXPECT_EQ(closes, 1);
}

} // namespace
