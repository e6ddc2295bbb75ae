#pragma once
// The main frame of a multiple-document program: a main window whose client area holds the
// child frames (CMDIChildWnd). The first one created is the main frame that document
// templates open their frames in.
#include <QMainWindow>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "framework/CFrameWnd.h"
#include "framework/CMenu.h"
#include "framework/Messages.h"

class QMdiArea;
class QMdiSubWindow;
class QMenu;
class QCloseEvent;
class QShowEvent;
class QTimer;

namespace rvk::framework {

class CCmdUI;
class CMDIChildWnd;
class CRecentFileList;
class CStatusBar;
class CToolBar;

// The framework's own commands, handled by every main frame.
inline constexpr unsigned ID_FILE_CLOSE = 57602;
inline constexpr unsigned ID_APP_EXIT = 57665;
inline constexpr unsigned ID_WINDOW_NEW = 57648;
inline constexpr unsigned ID_WINDOW_ARRANGE = 57649;
inline constexpr unsigned ID_WINDOW_CASCADE = 57650;
inline constexpr unsigned ID_WINDOW_TILE_HORZ = 57651;
inline constexpr unsigned ID_VIEW_TOOLBAR = 59392;
inline constexpr unsigned ID_VIEW_STATUS_BAR = 59393;

class CMDIFrameWnd : public QMainWindow, public CFrameWnd {
    DECLARE_DYNCREATE(CMDIFrameWnd)
public:
    CMDIFrameWnd();
    // Destroys the child frames first (their documents close as their last views go).
    ~CMDIFrameWnd() override;

    // The main frame, or null.
    static CMDIFrameWnd* GetMainFrame();

    bool LoadFrame(CFrameWnd* parent, CCreateContext* context) override;
    void DestroyWindow() override;
    void ActivateFrame(int nCmdShow = -1) override;
    void SetWindowText(const std::string& text) override;
    std::string GetWindowText() const override;

    // The active child frame, or null.
    CMDIChildWnd* MDIGetActive() const;
    void MDIActivate(CMDIChildWnd* child);
    // The active child's active view and its document.
    CView* GetActiveView() const override;
    CDocument* GetActiveDocument() const override;
    const std::vector<CMDIChildWnd*>& GetChildFrames() const { return m_children; }

    QMdiArea* GetMdiArea() const { return m_mdiArea; }

    // Commands. A command goes to the active view first, then to the frame's own table; an
    // update asks the same targets for the command's state. A command nobody handles is
    // greyed wherever it appears.
    using CommandHandler = std::function<void()>;
    using UpdateHandler = std::function<void(CCmdUI&)>;
    void OnCommandId(unsigned id, CommandHandler handler);
    void OnUpdateCommandId(unsigned id, UpdateHandler handler);
    // Carries out the command; false when no target handles it.
    virtual bool OnCmdMsg(unsigned id);
    // Carries out the command as a menu item, button or WM_COMMAND does, then the idle
    // update unless the command destroyed the window.
    bool RunCommand(unsigned id);
    // Fills ui from the handlers; false when no target handles the command.
    virtual bool UpdateCmdUI(CCmdUI& ui);
    // The state a menu item or button of the command shows now; a command greyed on the menu
    // bar itself stays greyed.
    bool IsCommandEnabled(unsigned id);
    bool IsCommandChecked(unsigned id);

    // The menu bar, built from the menu; changes to the menu show after DrawMenuBar.
    void SetMenu(CMenu menu);
    CMenu* GetMenu() { return &m_menu; }
    const CMenu* GetMenu() const { return &m_menu; }
    void DrawMenuBar();
    // The recent-file list the File menu shows; the menu follows its changes. Null: none.
    void SetRecentFileList(CRecentFileList* list);
    // A key combination ("Ctrl+A") that sends the command.
    void AddAccelerator(const std::string& keys, unsigned id);

    // The frame's toolbar and status bar (owned by the window once set).
    void SetToolBar(CToolBar* toolBar);
    CToolBar* GetToolBar() const { return m_toolBar; }
    void SetStatusBarWidget(CStatusBar* statusBar);
    CStatusBar* GetStatusBarWidget() const { return m_statusBarWidget; }
    // Runs the update handlers of the toolbar buttons and the status-bar panes, as the
    // framework does when the program is idle (every 200 ms and after each command).
    virtual void OnIdleUpdateCmdUI();

    // The window was asked to close (its close box, ID_APP_EXIT). The default destroys it.
    virtual void OnClose();
    // A close asked for by the close box or a command: OnClose now, or once the operations
    // that hold a CloseGuard have ended.
    void RequestClose();
    // The program ends when this window is destroyed.
    bool m_bQuitOnDestroy = false;

protected:
    bool AttachView(CView* view) override;
    intptr_t OnMessage(uint32_t msg, uintptr_t wParam, intptr_t lParam) override;
    // The close box runs OnClose once the event has been handled, never inside it.
    void closeEvent(QCloseEvent* event) override;
    // Child frames maximised while this window was hidden take the whole area now.
    void showEvent(QShowEvent* event) override;

private:
    friend class CMDIChildWnd;
    void AddChild(CMDIChildWnd* child);
    void RemoveChild(CMDIChildWnd* child);
    CMDIChildWnd* ChildOf(QMdiSubWindow* window) const;
    void OnSubWindowActivated(QMdiSubWindow* window);

    void AddFrameworkCommands();
    void FillMenu(QMenu* menu, const std::vector<MenuItem>& items);
    void UpdatePopup(QMenu* menu);

    QMdiArea* m_mdiArea;
    std::vector<CMDIChildWnd*> m_children;
    CMDIChildWnd* m_pActiveChild = nullptr;
    std::map<unsigned, CommandHandler> m_commands;
    std::map<unsigned, UpdateHandler> m_updates;
    CMenu m_menu;
    CRecentFileList* m_recentFiles = nullptr;
    CToolBar* m_toolBar = nullptr;
    CStatusBar* m_statusBarWidget = nullptr;
    QTimer* m_idleTimer = nullptr;
};

} // namespace rvk::framework
