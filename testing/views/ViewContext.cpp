/*
 * Keeps the one installed ViewContext and hands out a stand-by when none is installed, so callers
 * get a reference without a null check.
 */
#include "ViewContext.h"

namespace rvk::views {
namespace {

class NoFrameContext : public ViewContext {
public:
    rvk::shell::MainFrameSettings* FrameSettings() override { return nullptr; }
    CLoader* Loader() override { return nullptr; }
    LoaderBins& Bins() override { return m_bins; }
    bool NoAutoloader() const override { return false; }
    std::string& ExpectedSignature() override { return m_signature; }
    void FrameCommand(unsigned) override {}
    void ActivateMainWindow() override {}
    rvk::framework::WindowHandle MainWindow() const override { return rvk::framework::kNoWindow; }
    void CloseDiscViewers(CRVKDoc&) override {}

private:
    LoaderBins m_bins;
    std::string m_signature;
};

ViewContext* g_context = nullptr;

} // namespace

ViewContext& GetViewContext() {
    // Created on the first call and kept for the whole run, so bins or a signature changed while
    // no context is installed are still there on the next call.
    static NoFrameContext none;
    return g_context ? *g_context : none;
}

ViewContext* SetViewContext(ViewContext* context) {
    ViewContext* previous = g_context;
    // The caller keeps ownership and must keep the context alive until another one, or null,
    // replaces it.
    g_context = context;
    return previous;
}

} // namespace rvk::views
