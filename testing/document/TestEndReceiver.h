#pragma once
// The one receiver of the test workers' end messages, owned by the document: the drive posts
// WM_TEST_DONE and WM_PASS_DONE here, and each is passed on to the test view that takes it now.
// A view closed while a test runs would otherwise take the end of the test with it, and the
// test would never end.
#include <cstdint>

#include "framework/MessageTarget.h"

namespace rvk {

class TestEndReceiver : public rvk::framework::MessageTarget {
public:
    // The window that takes WM_TEST_DONE; one that has closed falls back to the main test
    // view's, which also takes WM_PASS_DONE.
    void SetTestDoneView(rvk::framework::WindowHandle view) { m_testDoneView = view; }
    rvk::framework::WindowHandle TestDoneView() const { return m_testDoneView; }
    // Stop ended the test while its worker ran on: the worker's own WM_TEST_DONE, which comes
    // later, is dropped, so that it never ends the next test.
    void ExpectLateEnd() { ++m_lateEnds; }
    uint32_t LateEndsExpected() const { return m_lateEnds; }

    intptr_t OnMessage(uint32_t msg, uintptr_t wParam, intptr_t lParam) override;

private:
    rvk::framework::WindowHandle m_testDoneView{};
    uint32_t m_lateEnds = 0;
};

} // namespace rvk
