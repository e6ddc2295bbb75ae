/*
 * Hosts the child frames in a QMdiArea and routes commands for the whole window. Menu items,
 * accelerators and WM_COMMAND end in OnCmdMsg, which offers an id to the active view before the
 * handlers registered here; UpdateCmdUI follows the same order to find a command's state. That
 * state is applied when a popup opens, after RunCommand and on a timer. The active child is
 * recorded only from the area's activation signal, and m_children decides which frames still
 * count.
 */
#include "framework/CMDIFrameWnd.h"
#include "framework/ShowCommand.h"

#include <QAction>
#include <QCloseEvent>
#include <QKeySequence>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QShortcut>
#include <QShowEvent>
#include <QTimer>
#include <algorithm>

#include "framework/Application.h"
#include "framework/CCmdUI.h"
#include "framework/CMDIChildWnd.h"
#include "framework/CRecentFileList.h"
#include "framework/CStatusBar.h"
#include "framework/CToolBar.h"
#include "framework/CView.h"
#include "framework/CloseGuard.h"

namespace rvk::framework {

IMPLEMENT_DYNCREATE(CMDIFrameWnd, CFrameWnd)

CMDIFrameWnd::CMDIFrameWnd() : m_mdiArea(new QMdiArea(this)) {
    setCentralWidget(m_mdiArea);
    QObject::connect(m_mdiArea, &QMdiArea::subWindowActivated, this,
                     [this](QMdiSubWindow* window) { OnSubWindowActivated(window); });
    // Only the first main frame registers; a later one leaves the pointer alone, and the
    // destructor clears it only for the frame it names.
    if (!CFrameWnd::GetMainFrame()) SetMainFrame(this);
    AddFrameworkCommands();
    m_idleTimer = new QTimer(this);
    // States are refreshed five times a second, which also picks up changes that no command
    // caused.
    m_idleTimer->setInterval(200);
    QObject::connect(m_idleTimer, &QTimer::timeout, this, [this] { OnIdleUpdateCmdUI(); });
    m_idleTimer->start();
}

// The loop ends because each DestroyWindow deletes the child, whose destructor calls RemoveChild
// and so shortens m_children.
CMDIFrameWnd::~CMDIFrameWnd() {
    // Children go while this frame is still whole: they unregister here and their views
    // may close documents that ask for frames.
    while (!m_children.empty())
        m_children.back()->DestroyWindow();
    // Takes back the callback that captured this frame, since the list may outlive it.
    SetRecentFileList(nullptr);
    if (CFrameWnd::GetMainFrame() == this) SetMainFrame(nullptr);
    if (m_bQuitOnDestroy) Application::Quit(0);
}

CMDIFrameWnd* CMDIFrameWnd::GetMainFrame() {
    // Only main frames register.
    return static_cast<CMDIFrameWnd*>(CFrameWnd::GetMainFrame());
}

bool CMDIFrameWnd::LoadFrame(CFrameWnd*, CCreateContext* context) {
    return OnCreateClient(context);
}

// The object is gone on return, so callers must not touch it afterwards.
void CMDIFrameWnd::DestroyWindow() {
    delete this;
}

void CMDIFrameWnd::ActivateFrame(int nCmdShow) {
    if (!ShowWithCommand(*this, nCmdShow)) return;
    raise();
    activateWindow();
}

void CMDIFrameWnd::SetWindowText(const std::string& text) {
    setWindowTitle(QString::fromStdString(text));
}

std::string CMDIFrameWnd::GetWindowText() const {
    return windowTitle().toStdString();
}

CMDIChildWnd* CMDIFrameWnd::MDIGetActive() const {
    return m_pActiveChild;
}

void CMDIFrameWnd::MDIActivate(CMDIChildWnd* child) {
    // m_pActiveChild is not set here: the area signals the change and OnSubWindowActivated records
    // it.
    if (child && ChildOf(child)) m_mdiArea->setActiveSubWindow(child);
}

// The main frame has no view of its own, so the active view and document are those of the active
// child.
CView* CMDIFrameWnd::GetActiveView() const {
    return m_pActiveChild ? m_pActiveChild->GetActiveView() : nullptr;
}

CDocument* CMDIFrameWnd::GetActiveDocument() const {
    return m_pActiveChild ? m_pActiveChild->GetActiveDocument() : nullptr;
}

// Views live in child frames only. Refusing here makes CreateView delete the view, so LoadFrame
// fails for a context that names a view class.
bool CMDIFrameWnd::AttachView(CView*) {
    return false;
}

void CMDIFrameWnd::AddChild(CMDIChildWnd* child) {
    // Registered before the area knows the window, so that an activation reported during
    // addSubWindow already finds it through ChildOf.
    m_children.push_back(child);
    m_mdiArea->addSubWindow(child);
}

void CMDIFrameWnd::RemoveChild(CMDIChildWnd* child) {
    const auto it = std::find(m_children.begin(), m_children.end(), child);
    if (it != m_children.end()) m_children.erase(it);
    // The child is in its destructor here, so it gets no OnMDIActivate; the next activation
    // reports a null deactivated frame.
    if (m_pActiveChild == child) {
        m_pActiveChild = nullptr;
        // The area activates the next child itself once this one is gone.
    }
}

// Compares addresses only and never looks into window, which may be half destroyed or null.
CMDIChildWnd* CMDIFrameWnd::ChildOf(QMdiSubWindow* window) const {
    // Only frames still registered count: the area reports windows that are being destroyed.
    for (CMDIChildWnd* child : m_children)
        if (static_cast<QMdiSubWindow*>(child) == window) return child;
    return nullptr;
}

void CMDIFrameWnd::OnSubWindowActivated(QMdiSubWindow* window) {
    CMDIChildWnd* activated = ChildOf(window);
    // The area may report the same window again, or none while none was active; neither is a
    // change.
    if (activated == m_pActiveChild) return;
    CMDIChildWnd* deactivated = m_pActiveChild;
    // Set before the callbacks, so that handlers asking for the active child get the new one.
    // Going from A to B, A is told (false, B, A) and then B (true, B, A).
    m_pActiveChild = activated;
    if (deactivated) deactivated->OnMDIActivate(false, activated, deactivated);
    if (activated) activated->OnMDIActivate(true, activated, deactivated);
}

// These are defaults: registering the same id again through OnCommandId or OnUpdateCommandId
// replaces them.
void CMDIFrameWnd::AddFrameworkCommands() {
    OnCommandId(ID_APP_EXIT, [this] { RequestClose(); });
    OnCommandId(ID_FILE_CLOSE, [this] {
        if (CMDIChildWnd* child = MDIGetActive()) child->RequestClose();
    });
    OnUpdateCommandId(ID_FILE_CLOSE, [this](CCmdUI& ui) { ui.Enable(MDIGetActive() != nullptr); });
    OnCommandId(ID_WINDOW_CASCADE, [this] { m_mdiArea->cascadeSubWindows(); });
    OnCommandId(ID_WINDOW_TILE_HORZ, [this] { m_mdiArea->tileSubWindows(); });
    OnCommandId(ID_WINDOW_ARRANGE, [this] { m_mdiArea->tileSubWindows(); });
    // The three arranging commands are enabled only while there is a child to arrange.
    for (unsigned id : {ID_WINDOW_CASCADE, ID_WINDOW_TILE_HORZ, ID_WINDOW_ARRANGE})
        OnUpdateCommandId(id, [this](CCmdUI& ui) { ui.Enable(!m_children.empty()); });
    OnCommandId(ID_VIEW_TOOLBAR, [this] {
        if (m_toolBar) m_toolBar->setVisible(!m_toolBar->isVisible());
    });
    OnUpdateCommandId(ID_VIEW_TOOLBAR, [this](CCmdUI& ui) {
        ui.Enable(m_toolBar != nullptr);
        // isHidden is used because isVisible is also false while the main window itself is not
        // shown, which would drop the check mark.
        ui.SetCheck(m_toolBar && !m_toolBar->isHidden() ? 1 : 0);
    });
    OnCommandId(ID_VIEW_STATUS_BAR, [this] {
        if (m_statusBarWidget) m_statusBarWidget->setVisible(!m_statusBarWidget->isVisible());
    });
    OnUpdateCommandId(ID_VIEW_STATUS_BAR, [this](CCmdUI& ui) {
        ui.Enable(m_statusBarWidget != nullptr);
        ui.SetCheck(m_statusBarWidget && !m_statusBarWidget->isHidden() ? 1 : 0);
    });
}

void CMDIFrameWnd::OnCommandId(unsigned id, CommandHandler handler) {
    m_commands[id] = std::move(handler);
}

void CMDIFrameWnd::OnUpdateCommandId(unsigned id, UpdateHandler handler) {
    m_updates[id] = std::move(handler);
}

bool CMDIFrameWnd::OnCmdMsg(unsigned id) {
    // The null second argument means "carry it out"; UpdateCmdUI makes the same call with a CCmdUI
    // to ask for the state. A view that returns true ends the search.
    if (CView* view = GetActiveView(); view && view->OnCmdMsg(id, nullptr)) return true;
    const auto it = m_commands.find(id);
    if (it == m_commands.end()) return false;
    // A copy: the handler may replace its own entry.
    const CommandHandler handler = it->second;
    handler();
    return true;
}

bool CMDIFrameWnd::RunCommand(unsigned id) {
    // The command may have destroyed this window (File/Exit): then nothing is updated.
    const QPointer<CMDIFrameWnd> alive(this);
    const bool handled = OnCmdMsg(id);
    if (alive) OnIdleUpdateCmdUI();
    return handled;
}

// Returns whether anyone knows the command, not whether it is enabled. An id with only a command
// handler returns true and leaves ui unset, which callers read as enabled.
bool CMDIFrameWnd::UpdateCmdUI(CCmdUI& ui) {
    if (CView* view = GetActiveView(); view && view->OnCmdMsg(ui.m_nID, &ui)) return true;
    if (const auto it = m_updates.find(ui.m_nID); it != m_updates.end()) {
        it->second(ui);
        return true;
    }
    return m_commands.count(ui.m_nID) != 0;
}

bool CMDIFrameWnd::IsCommandEnabled(unsigned id) {
    // A command greyed on the menu bar itself stays greyed whatever its handlers say.
    for (const MenuItem& item : m_menu.Items())
        if (!item.IsPopup() && !item.separator && item.id == id && item.grayed) return false;
    CCmdUI ui(id);
    const bool handled = UpdateCmdUI(ui);
    // A state set by a handler wins; otherwise being handled decides. A command with a handler but
    // no update handler is enabled, and an id nobody knows is greyed.
    return ui.m_enabled.value_or(handled);
}

bool CMDIFrameWnd::IsCommandChecked(unsigned id) {
    CCmdUI ui(id);
    UpdateCmdUI(ui);
    // A handler's check beats the mark stored in the menu, and any value but 0 counts as checked.
    if (ui.m_check) return *ui.m_check != 0;
    const MenuItem* item = m_menu.FindCommand(id);
    return item && item->checked;
}

void CMDIFrameWnd::SetMenu(CMenu menu) {
    m_menu = std::move(menu);
    DrawMenuBar();
}

void CMDIFrameWnd::FillMenu(QMenu* menu, const std::vector<MenuItem>& items) {
    for (const MenuItem& item : items) {
        if (item.separator) {
            menu->addSeparator();
        } else if (item.IsPopup()) {
            QMenu* popup = menu->addMenu(QString::fromStdString(item.text));
            FillMenu(popup, item.popup);
        } else {
            QAction* action = menu->addAction(QString::fromStdString(item.text));
            action->setData(item.id);
            // Copied for the lambda, because item refers into m_menu, whose contents SetMenu may
            // replace.
            const unsigned id = item.id;
            QObject::connect(action, &QAction::triggered, this, [this, id] { RunCommand(id); });
        }
    }
    // Nested popups are filled by the recursion, and each one connects its own update here, so
    // states are worked out only when it opens.
    QObject::connect(menu, &QMenu::aboutToShow, this, [this, menu] { UpdatePopup(menu); });
}

void CMDIFrameWnd::UpdatePopup(QMenu* menu) {
    // The items of an opening popup take their states from the update handlers.
    for (QAction* action : menu->actions()) {
        // Separators and submenu entries carry no command id.
        if (action->isSeparator() || action->menu()) continue;
        const unsigned id = action->data().toUInt();
        CCmdUI ui(id);
        const bool handled = UpdateCmdUI(ui);
        action->setEnabled(ui.m_enabled.value_or(handled));
        const MenuItem* item = m_menu.FindCommand(id);
        // Without a check from a handler, the mark stored in the menu is used.
        const bool checked = ui.m_check ? *ui.m_check != 0 : item && item->checked;
        // An action shows a mark only while it is checkable, so this comes first; plain commands
        // are made uncheckable again.
        action->setCheckable(ui.m_check.has_value() || (item && item->checked));
        action->setChecked(checked);
        if (ui.m_text) action->setText(QString::fromStdString(*ui.m_text));
    }
}

void CMDIFrameWnd::SetRecentFileList(CRecentFileList* list) {
    // The old list must stop calling this frame before it is forgotten. Passing the same list
    // again works, as its callback is set anew below.
    if (m_recentFiles) m_recentFiles->SetOnChanged({});
    m_recentFiles = list;
    if (!list) return;
    list->SetOnChanged([this] { DrawMenuBar(); });
    DrawMenuBar();
}

void CMDIFrameWnd::DrawMenuBar() {
    // Runs before the bar is rebuilt, so that what it changes in m_menu is drawn.
    if (m_recentFiles) m_recentFiles->UpdateMenu(m_menu);
    QMenuBar* bar = menuBar();
    // The bar is built anew from m_menu each time, so actions taken from it earlier must not be
    // kept.
    bar->clear();
    for (const MenuItem& item : m_menu.Items()) {
        if (item.separator) continue;
        if (item.IsPopup()) {
            QMenu* popup = bar->addMenu(QString::fromStdString(item.text));
            FillMenu(popup, item.popup);
            popup->menuAction()->setEnabled(!item.grayed);
        } else {
            // A command on the bar itself: greyed by the menu, or by its handlers when idle.
            QAction* action = bar->addAction(QString::fromStdString(item.text));
            action->setData(item.id);
            action->setEnabled(IsCommandEnabled(item.id));
            // A copy again, since the menu's items may be gone when the action fires.
            const unsigned id = item.id;
            QObject::connect(action, &QAction::triggered, this, [this, id] { RunCommand(id); });
        }
    }
}

// Binds a key sequence to a command while this window is active, for example "Ctrl+W" to
// ID_FILE_CLOSE.
void CMDIFrameWnd::AddAccelerator(const std::string& keys, unsigned id) {
    auto* shortcut = new QShortcut(QKeySequence(QString::fromStdString(keys)), this);
    shortcut->setContext(Qt::WindowShortcut);
    QObject::connect(shortcut, &QShortcut::activated, this, [this, id] {
        // A shortcut does not pass through a menu action, so the greyed state is checked here.
        // Going straight to OnCmdMsg, it leaves the refresh of states to the timer.
        if (IsCommandEnabled(id)) OnCmdMsg(id);
    });
}

void CMDIFrameWnd::SetToolBar(CToolBar* toolBar) {
    // Null only makes the frame forget the bar, which also disables ID_VIEW_TOOLBAR.
    m_toolBar = toolBar;
    if (toolBar) addToolBar(Qt::TopToolBarArea, toolBar);
}

void CMDIFrameWnd::SetStatusBarWidget(CStatusBar* statusBar) {
    m_statusBarWidget = statusBar;
    if (statusBar) setStatusBar(statusBar);
}

// Refreshes what is on screen all the time: commands on the bar itself, tool buttons and status
// panes. Popups are left to UpdatePopup.
void CMDIFrameWnd::OnIdleUpdateCmdUI() {
    for (QAction* action : menuBar()->actions())
        if (!action->menu() && !action->isSeparator())
            action->setEnabled(IsCommandEnabled(action->data().toUInt()));
    if (m_toolBar) {
        for (unsigned id : m_toolBar->ButtonIds()) {
            if (id == 0) continue;
            QAction* action = m_toolBar->ButtonAction(id);
            CCmdUI ui(id);
            const bool handled = UpdateCmdUI(ui);
            action->setEnabled(ui.m_enabled.value_or(handled));
            // Without a check from a handler, the button keeps the check state it had.
            if (ui.m_check) {
                action->setCheckable(true);
                action->setChecked(*ui.m_check != 0);
            }
        }
    }
    if (m_statusBarWidget) {
        // Panes keep their state unless a handler sets it: documents write texts directly.
        for (int i = 0; i < m_statusBarWidget->GetCount(); ++i) {
            const unsigned id = m_statusBarWidget->GetItemID(i);
            if (id == ID_SEPARATOR) continue;
            CCmdUI ui(id);
            // A pane nobody handles is left alone, unlike a button, which would be greyed.
            if (!UpdateCmdUI(ui)) continue;
            // Starts from the current style and changes just the SBPS_DISABLED bit, and that only
            // when a handler set m_enabled.
            unsigned style = m_statusBarWidget->GetPaneStyle(i);
            if (ui.m_enabled)
                style = *ui.m_enabled ? style & ~SBPS_DISABLED : style | SBPS_DISABLED;
            m_statusBarWidget->SetPaneStyle(i, style);
            if (ui.m_text) m_statusBarWidget->SetPaneText(i, *ui.m_text);
        }
    }
}

void CMDIFrameWnd::RequestClose() {
    // The close may have to wait for a CloseGuard; if the window is destroyed meanwhile, the
    // pointer is null and nothing runs.
    QPointer<CMDIFrameWnd> self(this);
    CloseGuard::CloseWhenFree([self] {
        if (self) self->OnClose();
    });
}

void CMDIFrameWnd::OnClose() {
    DestroyWindow();
}

intptr_t CMDIFrameWnd::OnMessage(uint32_t msg, uintptr_t wParam, intptr_t lParam) {
    // The id is the low 16 bits of wParam: 0x10064 runs command 0x64, which is 100. The result is
    // 1 when the command was handled, else 0.
    if (msg == WM_COMMAND) return RunCommand(static_cast<unsigned>(wParam & 0xFFFF)) ? 1 : 0;
    return CFrameWnd::OnMessage(msg, wParam, lParam);
}

void CMDIFrameWnd::showEvent(QShowEvent* event) {
    // The base handles the event first; then children maximised before this window was shown are
    // maximised again. Those already maximised are skipped.
    QMainWindow::showEvent(event);
    for (CMDIChildWnd* child : m_children)
        if (child->m_bShownMaximized && !child->isMaximized()) child->showMaximized();
}

void CMDIFrameWnd::closeEvent(QCloseEvent* event) {
    // Qt must not close the window by itself; it stays until OnClose destroys it.
    event->ignore();
    // Runs after the event has been handled, since OnClose deletes this object. With this as
    // context, the call is dropped if the window goes first.
    QTimer::singleShot(0, this, [this] { RequestClose(); });
}

} // namespace rvk::framework
