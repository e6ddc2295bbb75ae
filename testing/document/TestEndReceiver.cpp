/*
 * Passes the test end messages on to a view's window, first dropping one WM_TEST_DONE for each
 * late end expected.
 */
#include "TestEndReceiver.h"

#include "DocumentContext.h"
#include "MainViewLink.h"
#include "Messages.h"
#include "framework/Messages.h"

namespace rvk {
namespace fw = rvk::framework;

intptr_t TestEndReceiver::OnMessage(uint32_t msg, uintptr_t wParam, intptr_t lParam) {
    if (msg != WM_TEST_DONE && msg != WM_PASS_DONE) return 0;
    if (msg == WM_TEST_DONE && m_lateEnds > 0) {
        --m_lateEnds;
        return 0;
    }
    fw::WindowHandle view = msg == WM_TEST_DONE ? m_testDoneView : fw::kNoWindow;
    // WM_PASS_DONE always comes this way; if the main view has no window either, the result is 0.
    if (!fw::IsWindow(view)) view = MainViewWindow(GetDocumentContext().MainTestView());
    return fw::IsWindow(view) ? fw::SendMessage(view, msg, wParam, lParam) : 0;
}

} // namespace rvk
