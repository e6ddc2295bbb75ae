/*
 * Helpers for child frames: one tests a view against a class looked up by name, the other shortens
 * a title.
 */
#include "FrameTitle.h"

#include "framework/CRuntimeClass.h"
#include "framework/CView.h"

namespace rvk::shell {

bool IsViewOf(const rvk::framework::CView* view, const char* className) {
    const rvk::framework::CRuntimeClass* c = rvk::framework::CRuntimeClass::FromName(className);
    return view && c && view->IsKindOf(c);
}

std::string ShortFrameTitle(const std::string& title) {
    // Without a '.', find gives npos and substr keeps the whole title.
    std::string result = title.substr(0, title.find('.'));
    // "Drive E::2" names the same drive as "Drive E:".
    if (const auto colon = title.find(':'); colon != std::string::npos && colon + 1 < result.size())
        result.resize(colon + 1);
    if (result.size() > 16) result.resize(16);
    return result;
}

} // namespace rvk::shell
