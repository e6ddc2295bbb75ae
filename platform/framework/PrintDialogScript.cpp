/*
 * Answers print dialogs from a queue: Show takes the next reply, records the request, then either
 * draws the preview's pages or copies an OK reply into the request. The constructor installs the
 * script and the destructor puts the previous presenter back, so nested scripts must end in
 * reverse order.
 */
#include "framework/PrintDialogScript.h"

#include "framework/MessageBox.h"

namespace rvk::framework {

namespace {

std::unique_ptr<CRecordingDC> PaperLike(const PrintTarget& target) {
    auto paper = CRecordingDC::Paper();
    const int w = paper.GetDeviceCaps(HORZRES);
    const int h = paper.GetDeviceCaps(VERTRES);
    const bool landscape = target.orientation == DMORIENT_LANDSCAPE;
    return std::make_unique<CRecordingDC>(true, landscape ? h : w, landscape ? w : h,
                                          paper.GetDeviceCaps(LOGPIXELSX));
}

} // namespace

PrintDialogScript::PrintDialogScript() : m_previous(SetPrintDialogPresenter(this)) {}

PrintDialogScript::~PrintDialogScript() {
    SetPrintDialogPresenter(m_previous);
}

int PrintDialogScript::Show(PrintDialogRequest& request) {
    Reply reply{IDCANCEL, 0, 0, std::nullopt};
    if (!m_replies.empty()) {
        reply = m_replies.front();
        m_replies.pop_front();
    }
    // Recorded before the reply is applied, so the log keeps the target as offered.
    m_shown.push_back({request.kind, request.minPage, request.maxPage, request.target, reply.id});
    if (request.kind == PrintDialogRequest::Kind::Preview) {
        m_pages.clear();
        // Kept as a member because the caller may still use this DC after Show returns.
        m_begin = PaperLike(request.target);
        if (request.begin) request.begin(*m_begin);
        for (unsigned page = request.minPage; page <= request.maxPage && request.drawPage; ++page) {
            auto dc = PaperLike(request.target);
            if (!request.drawPage(*dc, page)) break;
            m_pages.push_back(std::move(dc));
        }
        return reply.id;
    }
    if (reply.id == IDOK) {
        request.fromPage = reply.fromPage;
        request.toPage = reply.toPage;
        if (reply.target) request.target = *reply.target;
    }
    return reply.id;
}

} // namespace rvk::framework
